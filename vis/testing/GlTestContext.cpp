#include "GlTestContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace tamov::testing {

namespace {

struct EglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    int width = 0;
    int height = 0;
    bool failed = false;
};

EglState& state()
{
    static EglState s;
    return s;
}

// There is no display on the test machines: the surfaceless platform is the one that works.
EGLDisplay openDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY)
            return d;
    }
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

bool initialise(EglState& s)
{
    s.display = openDisplay();
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, nullptr, nullptr)) {
        std::fprintf(stderr, "GL tests: no EGL display (0x%x)\n", eglGetError());
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_SAMPLES, 0, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(s.display, attributes, &s.config, 1, &count) || count < 1) {
        std::fprintf(stderr, "GL tests: no RGBA8 D24S8 pixel-buffer configuration (0x%x)\n", eglGetError());
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    s.context = eglCreateContext(s.display, s.config, EGL_NO_CONTEXT, contextAttributes);
    if (s.context == EGL_NO_CONTEXT) {
        std::fprintf(stderr, "GL tests: no ES 2.0 context (0x%x)\n", eglGetError());
        return false;
    }
    return true;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& p)
{
    return out << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

bool GlTestContext::makeCurrent(int width, int height)
{
    EglState& s = state();
    if (s.failed)
        return false;
    if (s.context == EGL_NO_CONTEXT && !initialise(s)) {
        s.failed = true;
        return false;
    }
    if (s.surface == EGL_NO_SURFACE || s.width != width || s.height != height) {
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (s.surface != EGL_NO_SURFACE)
            eglDestroySurface(s.display, s.surface);
        const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        s.surface = eglCreatePbufferSurface(s.display, s.config, surfaceAttributes);
        if (s.surface == EGL_NO_SURFACE) {
            std::fprintf(stderr, "GL tests: no %d x %d pixel buffer (0x%x)\n", width, height, eglGetError());
            return false;
        }
        s.width = width;
        s.height = height;
    }
    if (!eglMakeCurrent(s.display, s.surface, s.surface, s.context)) {
        std::fprintf(stderr, "GL tests: cannot make the context current (0x%x)\n", eglGetError());
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

int GlTestContext::width() { return state().width; }
int GlTestContext::height() { return state().height; }

std::vector<Rgba> GlTestContext::readPixels()
{
    const EglState& s = state();
    std::vector<Rgba> pixels(static_cast<size_t>(s.width) * s.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgba GlTestContext::readPixel(int x, int y)
{
    Rgba p;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

bool GlTestContext::hasExtension(const char* name)
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name)) {
        const bool startsWord = p == all || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

void GlTest::SetUp()
{
    ASSERT_TRUE(GlTestContext::makeCurrent(m_width, m_height)) << "no OpenGL ES 2.0 context";
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlTest::TearDown()
{
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError()) << "a GL call of the test failed";
}

} // namespace tamov::testing
