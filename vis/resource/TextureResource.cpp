#include "vis/resource/TextureResource.h"

#include "core/resource/Resource.h"
#include "vis/texture/PreparedTexture.h"

#include <algorithm>

namespace tamov {

TextureResource::TextureResource(const char* name, const GlCapabilities& capabilities, bool decodeDds, bool rgbOnly)
    : RenderResource(name), m_capabilities(capabilities), m_decodeDds(decodeDds), m_rgbOnly(rgbOnly)
{
}

TextureResource::~TextureResource() = default;

void TextureResource::process()
{
    if (state() != Loaded)
        return;
    // Only what the render thread would otherwise decode itself is worth doing here; a file that is
    // not DXT or does not parse goes to the render thread as it came, which reports it.
    if (m_decodeDds && !m_capabilities.s3tc) {
        // Only this thread lets go of the raw resource, so its bytes stay while decoding runs
        // without the lock, which the render thread's size queries take.
        unsigned int size = 0;
        const void* data = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            data = m_res ? m_res->getData(size) : nullptr;
        }
        TextureImage image;
        auto prepared = std::make_unique<PreparedTexture>();
        if (data && DdsDecoder::Decode(data, size, m_rgbOnly, image) &&
            prepared->prepare(image, m_capabilities) == PreparedTexture::Status::Ready && prepared->decoded()) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_prepared = std::move(prepared);
            releaseRes();
        }
    }
    setState(Ready);
}

std::unique_ptr<PreparedTexture> TextureResource::takePrepared()
{
    if (state() != Ready)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    return std::move(m_prepared);
}

unsigned int TextureResource::resSize() const
{
    const unsigned long long raw = RenderResource::resSize();
    std::lock_guard<std::mutex> lock(m_lock);
    const unsigned long long held = raw + (m_prepared ? m_prepared->heldBytes() : 0);
    return static_cast<unsigned int>(std::min<unsigned long long>(held, 0xFFFFFFFFu));
}

void* TextureResource::getData(unsigned int& size)
{
    size = 0;
    if (state() != Ready)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_res)
        return nullptr;
    void* data = m_res->getData(size);
    if (!data)
        size = 0;
    return data;
}

} // namespace tamov
