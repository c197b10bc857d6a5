#pragma once

#include "core/base/Logger.h"
#include "plugin/host/GraphicsContext.h"

#include <EGL/egl.h>

namespace tamov::host {

/// The graphics of a viewer in a page: Emscripten's EGL with a window surface on the module's
/// canvas (Module.canvas), which is what the page shows: it presents directly, and readBack
/// answers false. The configuration is chosen as natively (RGBA8, depth 24,
/// stencil 8; 16, 8, 4, 2 samples, then none); multisampling only as webWantsMultisampling decides. Emscripten's EGL has one context per module, hence
/// one viewer per module. Main thread only.
class WebGraphicsContext : public GraphicsContext {
public:
    /// Reports to log, the viewer's, which must outlive the context.
    explicit WebGraphicsContext(Logger& log) : m_log(log) {}
    ~WebGraphicsContext() override;

    static GraphicsContextFactory Factory();

    bool create(Multisampling multisampling) override;
    bool resize(std::uint32_t width, std::uint32_t height) override;
    bool makeCurrent() override;
    void bindSurface() override;
    bool swap() override;
    bool presentsDirectly() const override;
    bool readBack(std::uint8_t* out, std::size_t outBytes) override;
    void logErrors(const char* where) override;
    void release() override;

private:
    bool chooseConfig(Multisampling multisampling);

    Logger& m_log;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
};

} // namespace tamov::host
