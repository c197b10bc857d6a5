/*
 * Keeps one EGL pixel-buffer context for the whole process and shares it across GL tests.
 * makeCurrent creates it lazily and resizes it when a caller asks for another size. A failed
 * creation is remembered, so later calls return false at once. width, height and the read helpers
 * work on whatever surface is current. GlTest's SetUp makes the context current, drains stale GL
 * errors and clears every buffer, so TearDown sees only errors raised by the test itself.
 */
#include "GlTestContext.h"

#include "egl/EglPbufferContext.h"
#include "egl/FrameReadBack.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace tamov::testing {

namespace {

// The native host's context, made once for the process. Tests compare exact pixel values, so it
// is the plain one: multisampling would blend the edges they probe. It is never deleted: Mesa ends
// its displays at exit before static objects go, and destroying a context after that is unsafe.
struct SharedContext {
    egl::EglPbufferContext* context = nullptr;
    bool failed = false;
};

SharedContext& shared()
{
    static SharedContext s;
    return s;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& p)
{
    return out << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

bool near(const Rgba& a, const Rgba& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

bool GlTestContext::makeCurrent(int width, int height)
{
    SharedContext& s = shared();
    // Creation is tried only once per process; after a failure every fixture is refused without
    // another attempt.
    if (s.failed)
        return false;
    if (!s.context) {
        s.context = new egl::EglPbufferContext(width, height, egl::EglPbufferContext::Sampling::None);
        if (!s.context->hasContext()) {
            std::fprintf(stderr, "GL tests: no OpenGL ES 2.0 context on an EGL pixel buffer\n");
            delete s.context;
            s.context = nullptr;
            s.failed = true;
            return false;
        }
    } else if (s.context->width() != width || s.context->height() != height) {
        s.context->resize(width, height);
    }
    // Checked again after a resize: a surface that did not come out at the requested size counts
    // as a failure, so the test never draws into a buffer of the wrong size.
    if (!s.context->isValid() || s.context->width() != width || s.context->height() != height) {
        std::fprintf(stderr, "GL tests: no %d x %d pixel buffer\n", width, height);
        return false;
    }
    if (!s.context->makeCurrent()) {
        std::fprintf(stderr, "GL tests: cannot make the context current\n");
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

int GlTestContext::width()
{
    return shared().context ? shared().context->width() : 0;
}
int GlTestContext::height()
{
    return shared().context ? shared().context->height() : 0;
}

std::vector<Rgba> GlTestContext::readPixels()
{
    // Widened before multiplying; when no context exists both sizes are 0, giving an empty vector
    // and a zero-sized read.
    std::vector<Rgba> pixels(static_cast<size_t>(width()) * height());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width(), height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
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
    return egl::hasGlExtension(name);
}

void GlTest::SetUp()
{
    ASSERT_TRUE(GlTestContext::makeCurrent(m_width, m_height)) << "no OpenGL ES 2.0 context";
    // glGetError reports one recorded error per call, so it is looped until empty; otherwise
    // errors left by earlier code would fail this test's TearDown.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Rebinds the default framebuffer in case an earlier test left its own bound, so the clear and
    // later reads hit the pixel buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlTest::TearDown()
{
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError()) << "a GL call of the test failed";
}

} // namespace tamov::testing
