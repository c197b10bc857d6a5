#include "vis/texture/TextureCache.h"

namespace tamov {

TextureCache::TextureCache(ResourceProcessor* processor) : Cache(processor) {}

TextureCache::~TextureCache() = default;

Texture* TextureCache::request(const char* name)
{
    return static_cast<Texture*>(requestImpl(name));
}

CachedItem* TextureCache::produce(const char* name)
{
    return new Texture(name, this);
}

} // namespace tamov
