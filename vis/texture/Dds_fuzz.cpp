// The DDS decoder on arbitrary bytes, up to the point where the texture would call GL: every byte
// that an upload would hand to GL is read, so the sanitizer sees any plan that points past the data;
// also as prepared for a phone's context, where DXT is decoded on the CPU.

#include "vis/render/GlCapabilities.h"
#include "vis/texture/DdsDecoder.h"
#include "vis/texture/PreparedTexture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the first and last byte of every upload; traps on an empty one.
unsigned int touchUploads(const tamov::TextureImage& image, const std::vector<tamov::TextureLevel>& uploads)
{
    unsigned int sum = 0;
    for (const tamov::TextureLevel& u : uploads) {
        if (u.width == 0 || u.height == 0 || u.size == 0)
            __builtin_trap();
        sum += image.pixels[u.offset] + image.pixels[u.offset + u.size - 1];
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // An exact-size copy, so that reading one byte past the end is caught.
    std::vector<unsigned char> bytes(data, data + size);
    for (bool rgbOnly : {false, true}) {
        tamov::TextureImage image;
        if (!tamov::DdsDecoder::Decode(bytes.data(), static_cast<unsigned int>(size), rgbOnly, image))
            continue;
        std::vector<tamov::TextureLevel> uploads;
        if (!tamov::DdsDecoder::PlanLevels(image, uploads))
            continue;
        unsigned int sum = touchUploads(image, uploads);
        tamov::GlCapabilities phone;
        phone.s3tc = phone.npotMipmaps = false;
        phone.maxTextureSize = phone.maxCubeMapSize = 256;
        tamov::PreparedTexture prepared;
        if (prepared.prepare(image, phone) == tamov::PreparedTexture::Status::Ready)
            sum += touchUploads(prepared.image(), prepared.uploads());
        volatile unsigned int sink = sum;
        (void)sink;
    }
    return 0;
}
