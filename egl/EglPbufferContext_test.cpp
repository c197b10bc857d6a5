#include "egl/EglPbufferContext.h"

#include "egl/EglTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>

namespace tamov::egl {
namespace {

using Sampling = EglPbufferContext::Sampling;
using testing::RecordingLogger;

::testing::Environment* const keepDriver = ::testing::AddGlobalTestEnvironment(new testing::KeepGlDriverLoaded);

struct SurfaceSize {
    int width = 0;
    int height = 0;
};

// The size of the surface as EGL and GL see it, not as the object remembers it.
SurfaceSize realSize(const EglPbufferContext& context)
{
    SurfaceSize size;
    eglQuerySurface(context.display(), context.surface(), EGL_WIDTH, &size.width);
    eglQuerySurface(context.display(), context.surface(), EGL_HEIGHT, &size.height);
    return size;
}

SurfaceSize viewportSize()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return SurfaceSize{viewport[2], viewport[3]};
}

GLint glInteger(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST(EglPbufferContext, ChoosesTheConfigurationThePlugInChooses)
{
    struct Case {
        Sampling sampling;
        int samples;
        const char* why;
    };
    const Case cases[] = {
        // Mesa's llvmpipe offers 0 and 4 samples (measured): 16 and 8 must not stop the list, 4 must.
        {Sampling::Preferred, 4, "the multisampled list is tried down to the count the driver has"},
        // A system without multisampled pixel buffers still gets a context from the plain list.
        {Sampling::None, 0, "the fallback list without sample attributes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EglPbufferContext context(32, 16, c.sampling);
        ASSERT_TRUE(context.isValid());
        EXPECT_EQ(c.samples, context.samples());
        // The surface made current really has what the configuration promised.
        EXPECT_EQ(context.context(), eglGetCurrentContext());
        EXPECT_EQ(c.samples, glInteger(GL_SAMPLES));
        EXPECT_EQ(8, glInteger(GL_RED_BITS));
        EXPECT_EQ(8, glInteger(GL_ALPHA_BITS));
        EXPECT_GE(glInteger(GL_DEPTH_BITS), 24);
        EXPECT_EQ(8, glInteger(GL_STENCIL_BITS));
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
    }
}

TEST(EglPbufferContext, ResizeFollowsThePlugInsSizeRule)
{
    RecordingLogger log;
    EglPbufferContext context(8, 8, Sampling::None, log);
    ASSERT_TRUE(context.isValid());
    EGLint maxWidth = 0, maxHeight = 0;
    eglGetConfigAttrib(context.display(), context.config(), EGL_MAX_PBUFFER_WIDTH, &maxWidth);
    eglGetConfigAttrib(context.display(), context.config(), EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
    ASSERT_GT(maxWidth, 0);
    ASSERT_GT(maxHeight, 0);

    struct Case {
        int width, height;
        bool ok;
        int expectWidth, expectHeight;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, true, 640, 480, "a window without area still gets a surface to draw into"},
        {0, 300, true, 640, 480, "one empty dimension is enough for the fallback"},
        {300, 0, true, 640, 480, "the other dimension too"},
        {-4, -3, true, 640, 480, "negative sizes from a broken window never reach EGL"},
        {1, 1, true, 1, 1, "the smallest real size is not mistaken for an empty one"},
        {37, 23, true, 37, 23, "odd sizes are kept exactly"},
        {maxWidth, 1, true, maxWidth, 1, "the configuration's largest width is still allowed"},
        // Mesa would create this surface and then fail to allocate it on first use.
        {maxWidth + 1, 16, false, 640, 480, "a size beyond the configuration falls back, reported"},
        {16, maxHeight + 1, false, 640, 480, "the same for the height"},
        {100000, 100000, false, 640, 480, "a huge window never allocates its surface"},
        {64, 48, true, 64, 48, "a later resize after a failed one succeeds again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        log.messages.clear();
        EXPECT_EQ(c.ok, context.resize(c.width, c.height));
        ASSERT_TRUE(context.isValid());
        EXPECT_EQ(c.expectWidth, context.width());
        EXPECT_EQ(c.expectHeight, context.height());
        const SurfaceSize real = realSize(context);
        EXPECT_EQ(c.expectWidth, real.width);
        EXPECT_EQ(c.expectHeight, real.height);
        // Made current with the whole surface as viewport, ready for a frame.
        EXPECT_EQ(context.surface(), eglGetCurrentSurface(EGL_DRAW));
        const SurfaceSize viewport = viewportSize();
        EXPECT_EQ(c.expectWidth, viewport.width);
        EXPECT_EQ(c.expectHeight, viewport.height);
        EXPECT_EQ(c.ok, log.messages.empty()) << log.messages;
    }
}

TEST(EglPbufferContext, ContextsShareTheDisplayWithoutEndingEachOther)
{
    // EGL hands every context the same display: the first one gone must not terminate it.
    EglPbufferContext first(16, 16, Sampling::None);
    ASSERT_TRUE(first.isValid());
    {
        EglPbufferContext second(8, 8, Sampling::Preferred);
        ASSERT_TRUE(second.isValid());
        EXPECT_EQ(first.display(), second.display());
        ASSERT_TRUE(first.makeCurrent());
    }
    // Destroying the second one neither unbound the first nor ended the display under it.
    EXPECT_EQ(first.context(), eglGetCurrentContext());
    ASSERT_TRUE(first.makeCurrent());
    ASSERT_TRUE(first.resize(20, 10));
    testing::clearTo(testing::ClearColour);
    GLubyte rgba[4] = {};
    glReadPixels(19, 9, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(testing::ClearColour.r, rgba[0]);
    EXPECT_EQ(testing::ClearColour.b, rgba[2]);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST(EglPbufferContext, ReleasesEverythingAndCanStartAgain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first context of the process (or of a fresh display)"
                                : "a context after the display was terminated");
        {
            EglPbufferContext context(8, 8);
            ASSERT_TRUE(context.isValid());
            EXPECT_EQ(context.context(), eglGetCurrentContext());
            EXPECT_TRUE(context.swap());
        }
        // Going away while current leaves the thread with no context rather than a dangling one.
        EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
        EXPECT_EQ(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_DRAW));
    }
}

TEST(EglPbufferContext, ReleaseCurrentOnlyReleasesItself)
{
    EglPbufferContext mine(8, 8, Sampling::None);
    EglPbufferContext other(8, 8, Sampling::None);
    ASSERT_TRUE(mine.makeCurrent());
    other.releaseCurrent();
    EXPECT_EQ(mine.context(), eglGetCurrentContext()) << "another context must stay current";
    mine.releaseCurrent();
    EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
    EXPECT_TRUE(mine.makeCurrent());
}

} // namespace
} // namespace tamov::egl
