/*
 * Parses the fixed 128-byte DDS header into a TextureImage, then turns that record into per-face,
 * per-level uploads whose byte ranges are checked against the pixel data. Decode reads only header
 * words and points pixels just past the header without checking its length against the levels, so
 * PlanLevels must run before any upload reads pixel bytes.
 */
#include "vis/texture/DdsDecoder.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace tamov {

namespace {

// Offsets into the file (magic included); every field is a little-endian 32-bit word.
enum : unsigned int {
    HeightOffset = 12,
    WidthOffset = 16,
    MipMapCountOffset = 28,
    PixelFormatFlagsOffset = 80,
    FourCCOffset = 84,
    RgbBitCountOffset = 88,
    RedMaskOffset = 92,
    GreenMaskOffset = 96,
    BlueMaskOffset = 100,
    AlphaMaskOffset = 104,
    Caps2Offset = 112,
};

constexpr unsigned int FourCCFlag = 0x4;
constexpr unsigned int RgbFlag = 0x40;
constexpr unsigned int CubeMapBits = 0xFE00;

unsigned int word(const unsigned char* p, unsigned int offset)
{
    return unsigned(p[offset]) | unsigned(p[offset + 1]) << 8 | unsigned(p[offset + 2]) << 16 |
           unsigned(p[offset + 3]) << 24;
}

bool isFourCC(const unsigned char* p, const char* code)
{
    return std::memcmp(p + FourCCOffset, code, 4) == 0;
}

} // namespace

bool DdsDecoder::Decode(const void* data, unsigned int size, bool rgbOnly, TextureImage& image)
{
    image = TextureImage();
    // This one size check covers every later word read: the highest field, Caps2Offset, ends at
    // byte 116, inside the 128 header bytes.
    if (!data || size < HeaderSize)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);

    const unsigned int flags = word(p, PixelFormatFlagsOffset);
    if (flags & FourCCFlag) {
        if (isFourCC(p, "DXT1"))
            image.format = rgbOnly ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        else if (isFourCC(p, "DXT3"))
            image.format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        else if (isFourCC(p, "DXT5"))
            image.format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        else
            return false;
        image.compressed = true;
        // DXT1 stores 8 bytes per 4 x 4 block (4 bits a pixel); DXT3 and DXT5 store 16 (8 bits).
        image.bitsPerPixel = image.format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ||
                                     image.format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT
                                 ? 4
                                 : 8;
        image.blockEdge = 4;
    } else {
        // The masks must give bytes in R, G, B, A order, since the data is handed on as GL_RGBA
        // unchanged.
        if (!(flags & RgbFlag) || word(p, RgbBitCountOffset) != 32 || word(p, RedMaskOffset) != 0x000000FF ||
            word(p, GreenMaskOffset) != 0x0000FF00 || word(p, BlueMaskOffset) != 0x00FF0000 ||
            word(p, AlphaMaskOffset) != 0xFF000000)
            return false;
        image.format = GL_RGBA;
        image.compressed = false;
        image.bitsPerPixel = 32;
        image.blockEdge = 1;
    }

    image.width = word(p, WidthOffset);
    image.height = word(p, HeightOffset);
    const unsigned int mipMapCount = word(p, MipMapCountOffset);
    // A count of 0 (the field left unset) and 1 both mean a single stored level.
    image.levels = mipMapCount > 1 ? mipMapCount : 1;
    image.cube = (word(p, Caps2Offset) & CubeMapBits) != 0;
    image.pixels = p + HeaderSize;
    image.pixelBytes = size - HeaderSize;

    if (image.width == 0 || image.height == 0 || image.width > MaxEdge || image.height > MaxEdge)
        return false;
    // GL takes square cube faces only.
    if (image.cube && image.width != image.height)
        return false;
    return true;
}

unsigned long long DdsDecoder::LevelSize(unsigned int w, unsigned int h, unsigned int bitsPerPixel,
                                         unsigned int blockEdge)
{
    // A blockEdge of 0 is treated as 1 so the rounding never divides by zero. Example: 6 x 6 DXT1
    // rounds to 8 x 8, 64 * 4 / 8 = 32 bytes.
    const unsigned long long edge = blockEdge ? blockEdge : 1;
    const unsigned long long bw = (std::max(w, 1u) + edge - 1) / edge * edge;
    const unsigned long long bh = (std::max(h, 1u) + edge - 1) / edge * edge;
    return bw * bh * bitsPerPixel / 8;
}

bool DdsDecoder::PlanLevels(const TextureImage& image, std::vector<TextureLevel>& uploads)
{
    uploads.clear();
    // The image need not come from Decode, so its limits are checked again; they keep LevelSize
    // far below overflow.
    if (image.width == 0 || image.height == 0 || image.width > MaxEdge || image.height > MaxEdge ||
        image.bitsPerPixel == 0 || image.bitsPerPixel > 128 || (image.pixelBytes && !image.pixels))
        return false;

    const unsigned int faces = image.cube ? 6 : 1;
    const unsigned int stored = std::max(image.levels, 1u);
    unsigned long long position = 0;
    for (unsigned int face = 0; face < faces; ++face) {
        unsigned int w = image.width;
        unsigned int h = image.height;
        unsigned long long lastStored = position;
        // Runs until both edges reach 0, clamping each to 1 for the size: 8 x 2 gives 8 x 2, 4 x
        // 1, 2 x 1, 1 x 1. A header claiming more levels than the chain has cannot move position
        // past the chain.
        for (unsigned int level = 0; w != 0 || h != 0; ++level, w /= 2, h /= 2) {
            const unsigned long long bytes = LevelSize(w, h, image.bitsPerPixel, image.blockEdge);
            const bool isStored = level < stored;
            const unsigned long long from = isStored ? position : lastStored;
            // A level can round down to 0 bytes, for example 1 x 1 at 4 bits with blockEdge 1;
            // that is refused rather than uploaded empty.
            if (bytes == 0 || from + bytes > image.pixelBytes) {
                uploads.clear();
                return false;
            }
            // The casts cannot truncate, since from + bytes was just checked against the unsigned
            // int pixelBytes.
            uploads.push_back(TextureLevel{face, level, std::max(w, 1u), std::max(h, 1u),
                                           static_cast<unsigned int>(from), static_cast<unsigned int>(bytes)});
            if (isStored) {
                lastStored = position;
                position += bytes;
            }
            // With one stored level, only level 0 of each face is planned.
            if (stored == 1)
                break;
        }
    }
    return true;
}

} // namespace tamov
