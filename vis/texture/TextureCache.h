#pragma once

#include "core/resource/Cache.h"
#include "vis/render/GlCapabilities.h"
#include "vis/texture/Texture.h"

namespace tamov {

class Logger;
class ResourceProcessor;

/// The scenario's textures by file name, made for one GL context. Render thread only; destroy it (or
/// clear it) before its resource processor.
class TextureCache : public Cache {
public:
    /// Takes the capabilities in force on the thread (GlCapabilities::Current) as its context's.
    TextureCache(ResourceProcessor* processor, Logger& log);
    ~TextureCache() override;

    /// The texture of that file, created (and its loading queued) on first request. Never null.
    Texture* request(const char* name);
    /// As request, stamped so that no reduce evicts it (until someone stamps it with a frame).
    Texture* requestPinned(const char* name);

    const GlCapabilities& capabilities() const { return m_capabilities; }
    /// For the textures made from now on.
    void setCapabilities(const GlCapabilities& capabilities) { m_capabilities = capabilities; }

protected:
    CachedItem* produce(const char* name) override;

private:
    GlCapabilities m_capabilities = GlCapabilities::Current();
};

} // namespace tamov
