/*
 * Sets up and runs a viewer's OpenGL ES 2.0 drawing through EGL on the module's canvas. create
 * makes the display, the configuration, the context and the window surface in that order, and
 * stops at the first failure with a logged EGL error. resize then sizes the canvas and makes the
 * context current; makeCurrent, bindSurface and swap act only while m_width is nonzero. release is
 * run first by create and again by the destructor. It tears everything down and zeroes the size,
 * so whatever a failed create made is cleaned up by the next create or by destruction.
 */
#include "plugin/host/web/WebGraphicsContext.h"

#include "core/base/Logger.h"
#include "egl/EglConfigChoice.h"
#include "plugin/host/egl/SurfaceGl.h"
#include "plugin/host/web/WebAntialiasing.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>

#include <cstdio>

namespace tamov::host {

namespace {

void logFailure(Logger& log, const char* what)
{
    char text[160];
    // eglGetError is read here, right after the failing call, because EGL keeps only its most
    // recent error; snprintf cuts any message longer than the 160-byte buffer.
    std::snprintf(text, sizeof text, "EGL set-up failed: %s (EGL error 0x%04x)\n", what,
                  static_cast<unsigned>(eglGetError()));
    log.error(text);
}

// The browser's limit for a canvas's drawing buffer is far below this; larger sizes are refused
// before they reach the page.
constexpr std::uint32_t MaxCanvasExtent = 16384;

} // namespace

WebGraphicsContext::~WebGraphicsContext()
{
    release();
}

GraphicsContextFactory WebGraphicsContext::Factory()
{
    return [](Logger& log) { return std::make_unique<WebGraphicsContext>(log); };
}

bool WebGraphicsContext::create(Multisampling multisampling)
{
    // Starting from release lets create run again on a live object without keeping the old
    // display, context or surface.
    release();
    m_display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) {
        logFailure(m_log, "no display");
        m_display = EGL_NO_DISPLAY;
        return false;
    }
    if (!chooseConfig(multisampling))
        return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, contextAttributes);
    if (m_context == EGL_NO_CONTEXT) {
        logFailure(m_log, "no OpenGL ES 2.0 context on the canvas");
        return false;
    }
    m_surface = eglCreateWindowSurface(m_display, m_config, 0, nullptr);
    if (m_surface == EGL_NO_SURFACE) {
        logFailure(m_log, "no window surface on the canvas");
        return false;
    }
    return true;
}

bool WebGraphicsContext::chooseConfig(Multisampling multisampling)
{
    // Multisampling as preferred, unless the page or the machine's capability says otherwise.
    const bool multisampled = multisampling == Multisampling::Preferred && webWantsMultisampling();
    switch (egl::chooseViewerConfig(m_display, EGL_WINDOW_BIT, 0, multisampled, m_config)) {
    case egl::EglConfigChoice::Chosen: return true;
    case egl::EglConfigChoice::CallFailed: logFailure(m_log, "choosing a configuration"); break;
    case egl::EglConfigChoice::NoneMatched: logFailure(m_log, "no RGBA8 D24S8 configuration"); break;
    }
    // Cleared so that a failed choice leaves no configuration behind.
    m_config = nullptr;
    return false;
}

bool WebGraphicsContext::resize(std::uint32_t width, std::uint32_t height)
{
    // The size is cleared first so that, on any refusal below, makeCurrent, bindSurface and swap
    // do nothing; resize(20000, 600), for example, returns false and leaves the size at 0 by 0.
    m_width = 0;
    m_height = 0;
    if (m_surface == EGL_NO_SURFACE || width < 1 || height < 1 || width > MaxCanvasExtent || height > MaxCanvasExtent)
        return false;
    // The drawing buffer is the canvas's own: its size is the canvas's width and height.
    // clang-format off
    EM_ASM({ Module['canvas'].width = $0; Module['canvas'].height = $1; }, width, height);
    // clang-format on
    m_width = width;
    m_height = height;
    // makeCurrent refuses while m_width is 0, so the size is stored before the call and cleared
    // again if the context cannot be made current.
    if (!makeCurrent()) {
        m_width = 0;
        m_height = 0;
        return false;
    }
    // The viewport covers the whole new buffer, for example 0, 0, 800, 600 after resize(800, 600).
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    return true;
}

bool WebGraphicsContext::makeCurrent()
{
    if (m_context == EGL_NO_CONTEXT || m_surface == EGL_NO_SURFACE || m_width == 0)
        return false;
    if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) {
        logFailure(m_log, "cannot make the context current");
        return false;
    }
    return true;
}

void WebGraphicsContext::bindSurface()
{
    if (m_width > 0)
        bindSurfaceFramebuffer(m_width, m_height);
}

bool WebGraphicsContext::swap()
{
    // The browser presents the canvas when the frame's task ends; eglSwapBuffers only reports.
    return m_width > 0 && eglSwapBuffers(m_display, m_surface);
}

bool WebGraphicsContext::presentsDirectly() const
{
    return true;
}

bool WebGraphicsContext::readBack(std::uint8_t*, std::size_t)
{
    return false;
}

void WebGraphicsContext::logErrors(const char* where)
{
    if (m_context != EGL_NO_CONTEXT)
        logGlErrors(where, m_log);
}

void WebGraphicsContext::release()
{
    // Without a display nothing was made, so a second release does nothing.
    if (m_display == EGL_NO_DISPLAY)
        return;
    // The context is unbound before its surface and context are destroyed.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_surface != EGL_NO_SURFACE)
        eglDestroySurface(m_display, m_surface);
    if (m_context != EGL_NO_CONTEXT)
        eglDestroyContext(m_display, m_context);
    eglTerminate(m_display);
    m_display = EGL_NO_DISPLAY;
    m_config = nullptr;
    m_context = EGL_NO_CONTEXT;
    m_surface = EGL_NO_SURFACE;
    m_width = 0;
    m_height = 0;
}

} // namespace tamov::host
