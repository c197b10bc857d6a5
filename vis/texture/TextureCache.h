#pragma once

#include "core/resource/Cache.h"
#include "vis/texture/Texture.h"

namespace tamov {

class Logger;
class ResourceProcessor;

/// The scenario's textures by file name. Render thread only; destroy it (or clear it) before its
/// resource processor.
class TextureCache : public Cache {
public:
    TextureCache(ResourceProcessor* processor, Logger& log);
    ~TextureCache() override;

    /// The texture of that file, created (and its loading queued) on first request. Never null.
    Texture* request(const char* name);
    /// As request, stamped so that no reduce evicts it (until someone stamps it with a frame).
    Texture* requestPinned(const char* name);

protected:
    CachedItem* produce(const char* name) override;
};

} // namespace tamov
