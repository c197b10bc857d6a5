/*
 * Gives each EglPbufferContext an OpenGL ES 2.0 context on a pixel-buffer surface, over an EGL
 * display shared by the whole process. initialiseShared and terminateShared keep a per-display
 * user count under one mutex, so eglInitialize runs only for the first user and eglTerminate only
 * for the last. The constructor goes display, configuration, context, surface, stopping at the
 * first failure with later handles left empty; the destructor, hasContext and isValid rely on
 * those empty values. resize and createSurface replace the surface and keep m_width and m_height
 * in step with it.
 */
#include "egl/EglPbufferContext.h"

#include "core/base/Logger.h"
#include "egl/EglConfigChoice.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace tamov::egl {

namespace {

void logFailure(Logger& log, const char* what)
{
    log.error("EGL set-up failed: ");
    log.error(what);
    log.error("\n");
}

// Appends the error in hex, so error 12289 is logged as 0x3001; the message is cut to fit 160
// characters.
void logFailure(Logger& log, const char* what, EGLint error)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04x)", what, static_cast<unsigned>(error));
    logFailure(log, text);
}

// EGL hands every caller the same display and eglTerminate ends it for all of them, so one context
// going away must not terminate the display under another one.
std::mutex& displayLock()
{
    static std::mutex lock;
    return lock;
}

std::map<EGLDisplay, int>& displayUsers()
{
    static std::map<EGLDisplay, int> users;
    return users;
}

bool initialiseShared(EGLDisplay display)
{
    if (display == EGL_NO_DISPLAY)
        return false;
    std::lock_guard<std::mutex> lock(displayLock());
    // operator[] adds a zero count for a display seen for the first time.
    int& users = displayUsers()[display];
    if (users == 0 && !eglInitialize(display, nullptr, nullptr)) {
        // The entry added above is removed again so a display that failed to initialise leaves no
        // count behind.
        displayUsers().erase(display);
        return false;
    }
    ++users;
    return true;
}

void terminateShared(EGLDisplay display)
{
    std::lock_guard<std::mutex> lock(displayLock());
    auto it = displayUsers().find(display);
    // With two users the first destruction only takes the count from 2 to 1; the second reaches 0
    // and terminates.
    if (it == displayUsers().end() || --it->second > 0)
        return;
    displayUsers().erase(it);
    eglTerminate(display);
}

// Machines without a window system only offer Mesa's surfaceless platform; the default display is
// for everything else.
EGLDisplay openSharedDisplay()
{
    // The extension entry point is looked up at run time and is null when the implementation lacks
    // it.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // A surfaceless display that cannot be initialised drops through to the default display.
        if (initialiseShared(display))
            return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (initialiseShared(display))
        return display;
    return EGL_NO_DISPLAY;
}

} // namespace

EglPbufferContext::EglPbufferContext(int width, int height, Sampling sampling, Logger& log) : m_log(log)
{
    m_display = openSharedDisplay();
    if (m_display == EGL_NO_DISPLAY) {
        logFailure(m_log, "no display", eglGetError());
        // m_display stays EGL_NO_DISPLAY on this path, which makes the destructor do nothing.
        return;
    }
    if (!chooseConfig(sampling))
        return;
    // The bound API is per thread and decides which kind of context eglCreateContext makes next.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, contextAttributes);
    if (m_context == EGL_NO_CONTEXT) {
        logFailure(m_log, "no OpenGL ES 2.0 context", eglGetError());
        return;
    }
    // The result is not kept; a failed surface shows as isValid() being false.
    resize(width, height);
}

EglPbufferContext::~EglPbufferContext()
{
    if (m_display == EGL_NO_DISPLAY)
        return;
    // Unbinding comes before the surface and context are destroyed, and the display is given up
    // only after both.
    releaseCurrent();
    destroySurface();
    if (m_context != EGL_NO_CONTEXT)
        eglDestroyContext(m_display, m_context);
    terminateShared(m_display);
}

bool EglPbufferContext::chooseConfig(Sampling sampling)
{
    // The renderable type keeps configurations that cannot hold an ES 2.0 context out.
    switch (
        chooseViewerConfig(m_display, EGL_PBUFFER_BIT, EGL_OPENGL_ES2_BIT, sampling == Sampling::Preferred, m_config)) {
    case EglConfigChoice::Chosen: return true;
    case EglConfigChoice::CallFailed: logFailure(m_log, "choosing a configuration", eglGetError()); break;
    case EglConfigChoice::NoneMatched: logFailure(m_log, "no RGBA8 D24S8 pixel-buffer configuration"); break;
    }
    // A null configuration makes samples() return -1.
    m_config = nullptr;
    return false;
}

bool EglPbufferContext::resize(int width, int height)
{
    if (!hasContext())
        return false;
    // So (0, 300) and (-4, -3) both become 640 x 480.
    if (width < 1 || height < 1) {
        width = FallbackWidth;
        height = FallbackHeight;
    }
    destroySurface();
    if (createSurface(width, height))
        return true;
    // A failed fallback attempt leaves a context with no surface, so hasContext() is true while
    // isValid() is false.
    if (width != FallbackWidth || height != FallbackHeight)
        createSurface(FallbackWidth, FallbackHeight);
    return false;
}

bool EglPbufferContext::createSurface(int width, int height)
{
    // Mesa creates pixel buffers far beyond what it can draw into (and then fails on allocation),
    // so the configuration's limits are checked here.
    EGLint maxWidth = 0, maxHeight = 0, maxPixels = 0;
    eglGetConfigAttrib(m_display, m_config, EGL_MAX_PBUFFER_WIDTH, &maxWidth);
    eglGetConfigAttrib(m_display, m_config, EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
    eglGetConfigAttrib(m_display, m_config, EGL_MAX_PBUFFER_PIXELS, &maxPixels);
    // A limit of 0 counts as no limit; the product is taken in long long because 100000 x 100000
    // overflows int.
    const bool tooLarge = (maxWidth > 0 && width > maxWidth) || (maxHeight > 0 && height > maxHeight) ||
                          (maxPixels > 0 && static_cast<long long>(width) * height > maxPixels);
    if (tooLarge) {
        logFailure(m_log, "pixel buffer larger than the configuration allows");
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_surface = eglCreatePbufferSurface(m_display, m_config, surfaceAttributes);
    if (m_surface == EGL_NO_SURFACE) {
        logFailure(m_log, "no pixel-buffer surface", eglGetError());
        return false;
    }
    // Making the surface current right away lets glViewport below apply to this context.
    if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) {
        logFailure(m_log, "cannot make the context current", eglGetError());
        // No half-made state is left: the surface is dropped and the size fields return to 0.
        destroySurface();
        return false;
    }
    m_width = width;
    m_height = height;
    glViewport(0, 0, width, height);
    return true;
}

void EglPbufferContext::destroySurface()
{
    if (m_surface == EGL_NO_SURFACE)
        return;
    // Destroying a surface that is still current only defers its end: unbind it first.
    if (eglGetCurrentSurface(EGL_DRAW) == m_surface)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(m_display, m_surface);
    m_surface = EGL_NO_SURFACE;
    m_width = 0;
    m_height = 0;
}

bool EglPbufferContext::makeCurrent()
{
    // Without a surface there is nothing to bind, so this fails without calling EGL.
    if (!isValid())
        return false;
    if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context)) {
        logFailure(m_log, "cannot make the context current", eglGetError());
        return false;
    }
    return true;
}

void EglPbufferContext::releaseCurrent()
{
    if (hasContext() && eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglPbufferContext::swap()
{
    // False without a surface, or when eglSwapBuffers itself fails.
    return isValid() && eglSwapBuffers(m_display, m_surface);
}

int EglPbufferContext::samples() const
{
    EGLint samples = -1;
    // A failed query also gives -1, not the value left in samples.
    if (m_config == nullptr || !eglGetConfigAttrib(m_display, m_config, EGL_SAMPLES, &samples))
        return -1;
    return samples;
}

} // namespace tamov::egl
