#include "vis/texture/TextureCache.h"

namespace tamov {

TextureCache::TextureCache(ResourceProcessor* processor, Logger& log) : Cache(processor, log)
{
}

TextureCache::~TextureCache() = default;

Texture* TextureCache::request(const char* name)
{
    return static_cast<Texture*>(requestImpl(name));
}

Texture* TextureCache::requestPinned(const char* name)
{
    Texture* texture = request(name);
    texture->setReqFrame(Cache::Pinned);
    return texture;
}

CachedItem* TextureCache::produce(const char* name)
{
    // The water shader's marker is a material name, not a file: asking the queue for it would
    // only fail, and keep a request open for as long as the water is drawn.
    if (Texture::IsWaterShaderName(name))
        return new Texture(name, nullptr, log());
    return new Texture(name, this, log());
}

} // namespace tamov
