#pragma once

#include "core/base/Logger.h"

#include <EGL/egl.h>

namespace tamov::egl {

/// An OpenGL ES 2.0 context drawing into an off-screen EGL pixel buffer, set up as the plug-in sets
/// up its window: RGBA 8/8/8/8 with depth 24 and stencil 8, multisampled when the driver offers it.
/// Without a display it uses Mesa's surfaceless platform. Several may live in one process; the
/// shared EGL display stays initialised until the last of them is gone.
/// Thread: the one thread that creates it; it must also draw with it and destroy it.
class EglPbufferContext {
public:
    enum class Sampling {
        Preferred, // 16, 8, 4 then 2 samples, else the non-multisampled configuration
        None,      // the non-multisampled configuration only
    };

    /// The surface size used for a window without area (and when the asked size cannot be made).
    static constexpr int FallbackWidth = 640;
    static constexpr int FallbackHeight = 480;

    /// Opens the display, chooses the configuration, creates the context and a width x height surface
    /// and makes them current. Failures, here and later, are reported to log (which must outlive the
    /// context); check isValid().
    EglPbufferContext(int width, int height, Sampling sampling = Sampling::Preferred, Logger& log = Logger::Standard());
    ~EglPbufferContext();
    EglPbufferContext(const EglPbufferContext&) = delete;
    EglPbufferContext& operator=(const EglPbufferContext&) = delete;

    /// A context exists (it may lack a surface after a failed resize).
    bool hasContext() const { return m_context != EGL_NO_CONTEXT; }
    /// A context and a surface exist: frames can be drawn.
    bool isValid() const { return hasContext() && m_surface != EGL_NO_SURFACE; }

    /// Replaces the surface and makes it current with a full viewport. A width or height below 1
    /// gives FallbackWidth x FallbackHeight. A size the configuration cannot hold also falls back
    /// to that size and returns false; false too when not even that surface can be made.
    bool resize(int width, int height);

    bool makeCurrent();
    /// Unbinds this context from the calling thread, when it is the current one.
    void releaseCurrent();
    /// Has no effect on the image of a pixel buffer; kept so frames run as on a window.
    bool swap();

    /// Size of the current surface; 0 x 0 without one.
    int width() const { return m_width; }
    int height() const { return m_height; }
    /// EGL_SAMPLES of the chosen configuration (0 when not multisampled), -1 without configuration.
    int samples() const;

    EGLDisplay display() const { return m_display; }
    EGLConfig config() const { return m_config; }
    EGLContext context() const { return m_context; }
    EGLSurface surface() const { return m_surface; }

private:
    bool chooseConfig(Sampling sampling);
    bool createSurface(int width, int height);
    void destroySurface();

    Logger& m_log;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
    int m_width = 0;
    int m_height = 0;
};

} // namespace tamov::egl
