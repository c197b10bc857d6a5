/*
 * Specialises the generic cache to scenes: produce builds each item as a Scene bound to this cache
 * and its log, which lets request cast requestImpl's result back to Scene.
 */
#include "vis/scene/SceneCache.h"

#include "vis/scene/Scene.h"

namespace tamov {

SceneCache::SceneCache(TextureCache* textureCache, ResourceProcessor* processor, Logger& log)
    : Cache(processor, log), m_textureCache(textureCache)
{
}

SceneCache::~SceneCache() = default;

Scene* SceneCache::request(const char* name)
{
    return static_cast<Scene*>(requestImpl(name));
}

CachedItem* SceneCache::produce(const char* name)
{
    return new Scene(name, this, log());
}

} // namespace tamov
