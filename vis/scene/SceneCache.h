#pragma once

#include "core/resource/Cache.h"

#include <cstddef>

namespace tamov {

class Logger;
class ResourceProcessor;
class Scene;
class TextureCache;

/// The scenario's scenes by file name: tiles, placed models and the shared objects they instance.
/// Render thread only; clear or destroy it before its resource processor, with the GL context
/// current (scenes delete their GL buffers).
class SceneCache : public Cache {
public:
    /// textureCache: not owned, where the scenes' materials take their textures (may be null: no
    /// textures). processor: not owned, loads the scene files.
    SceneCache(TextureCache* textureCache, ResourceProcessor* processor, Logger& log);
    ~SceneCache() override;

    TextureCache* getTextureCache() const { return m_textureCache; }
    /// The scene of that file, created (and its loading queued) on first request and stamped as
    /// used in this frame. Never null.
    Scene* request(const char* name);

protected:
    CachedItem* produce(const char* name) override;

private:
    friend class Scene;

    TextureCache* m_textureCache;
    // Bounds of one outermost append, shared by the scenes it reaches through instances: a few small
    // files that instance each other many times over would otherwise fill the list without end.
    unsigned int m_appendDepth = 0;
    std::size_t m_appendWorkLeft = 0;
    bool m_appendTruncated = false;
};

} // namespace tamov
