#include "egl/FrameReadBack.h"

#include "egl/EglPbufferContext.h"
#include "egl/EglTestSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamov::egl {
namespace {

using Sampling = EglPbufferContext::Sampling;
using testing::Bgra;
using testing::ClearColour;
using testing::pixelAt;
using testing::TriangleColour;

using Image = std::vector<std::uint8_t>;

TEST(FrameReadBack, TheExtensionsThePlugInReliesOnArePresent)
{
    // Without them every read would take the slower path in code; the machines we run on have both.
    EglPbufferContext context(4, 4, Sampling::None);
    ASSERT_TRUE(context.isValid());
    EXPECT_TRUE(hasGlExtension("GL_EXT_read_format_bgra"));
    EXPECT_TRUE(hasGlExtension("GL_ANGLE_pack_reverse_row_order"));
    // Names are matched whole, never as a prefix of a longer one.
    EXPECT_FALSE(hasGlExtension("GL_EXT_read_format"));
    EXPECT_FALSE(hasGlExtension(""));
}

TEST(FrameReadBack, EveryMethodGivesBgraTopRowFirst)
{
    // An odd width makes rows of 148 bytes: wrong padding or stride would shift later rows.
    constexpr int W = 37, H = 23;
    EglPbufferContext context(W, H, Sampling::None);
    ASSERT_TRUE(context.isValid());
    testing::drawUpperLeftFrame();

    struct Case {
        ReadBackMethod method;
        const char* why;
    };
    const Case cases[] = {
        {{true, true}, "GL does both steps, as the plug-in reads"},
        {{false, false}, "no extension: RGBA read, red and blue swapped and rows flipped in code"},
        {{true, false}, "BGRA from GL, rows flipped in code"},
        {{false, true}, "rows from GL, red and blue swapped in code"},
    };
    Image first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // State another reader may have left: eight-byte rows and reversed rows (the plug-in's own
        // surface set-up turns the latter on for good).
        glPixelStorei(GL_PACK_ALIGNMENT, 8);
        glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, 1);

        Image image(W * H * 4, 0);
        ASSERT_TRUE(readFrameBgraTopFirst(W, H, image.data(), image.size(), c.method));
        // Probes at the centres of the top-left, top-right and bottom-left eighths: only the first
        // lies in the triangle, so a vertical flip or a mirror shows.
        EXPECT_EQ(TriangleColour, pixelAt(image, W, W / 8, H / 8));
        EXPECT_EQ(TriangleColour, pixelAt(image, W, 0, 0));
        EXPECT_EQ(ClearColour, pixelAt(image, W, W - 1 - W / 8, H / 8));
        EXPECT_EQ(ClearColour, pixelAt(image, W, W / 8, H - 1 - H / 8));
        EXPECT_EQ(ClearColour, pixelAt(image, W, W - 1, H - 1));
        if (first.empty())
            first = image;
        else
            EXPECT_EQ(first, image) << "the methods disagree somewhere beyond the probes";

        EXPECT_EQ(8, [] {
            GLint v = 0;
            glGetIntegerv(GL_PACK_ALIGNMENT, &v);
            return v;
        }());
        EXPECT_EQ(1, [] {
            GLint v = 0;
            glGetIntegerv(GL_PACK_REVERSE_ROW_ORDER_ANGLE, &v);
            return v;
        }());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, 0);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST(FrameReadBack, MultisampledSurfaceReadsBackResolved)
{
    // Along the triangle's slanted edge a 4-sample surface resolves to blends of the two colours;
    // a read of single samples (what Mesa's glReadPixels alone gives) has only pure colours there.
    struct Case {
        Sampling sampling;
        bool blendedEdge;
        const char* why;
    };
    const Case cases[] = {
        {Sampling::Preferred, true, "multisampled: edge pixels are averages of their samples"},
        {Sampling::None, false, "single-sampled: every pixel is one of the two colours"},
    };
    constexpr int W = 64, H = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EglPbufferContext context(W, H, c.sampling);
        ASSERT_TRUE(context.isValid());
        testing::drawUpperLeftFrame();
        // State a frame may end with; the resolve must neither be clipped nor masked by it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 2, 2);
        glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
        Image image(W * H * 4);
        ASSERT_TRUE(readFrameBgraTopFirst(W, H, image.data(), image.size()));
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        GLboolean mask[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        EXPECT_EQ(GL_FALSE, mask[0]);
        EXPECT_EQ(GL_TRUE, mask[1]);
        GLint framebuffer = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(0, framebuffer);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
        int blended = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Bgra p = pixelAt(image, W, x, y);
                blended += p != ClearColour && p != TriangleColour;
            }
        EXPECT_EQ(c.blendedEdge, blended > 0) << blended << " blended pixels";
        EXPECT_EQ(TriangleColour, pixelAt(image, W, 2, 2));
        EXPECT_EQ(ClearColour, pixelAt(image, W, W - 3, H - 3));
    }
}

TEST(FrameReadBack, RefusesWhatDoesNotFit)
{
    constexpr int W = 9, H = 7;
    EglPbufferContext context(W, H, Sampling::None);
    ASSERT_TRUE(context.isValid());
    testing::clearTo(ClearColour);

    struct Case {
        int width, height;
        std::size_t bytes;
        bool nullBuffer;
        const char* why;
    };
    const Case cases[] = {
        {W, H, W * H * 4 - 1, false, "one byte short: GL would write past the caller's buffer"},
        {W, H, 0, false, "no room at all"},
        {W, H, W * H * 4, true, "no buffer"},
        {0, H, W * H * 4, false, "no width"},
        {W, -1, W * H * 4, false, "negative height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Image image(W * H * 4, 0xab);
        EXPECT_FALSE(readFrameBgraTopFirst(c.width, c.height, c.nullBuffer ? nullptr : image.data(), c.bytes));
        EXPECT_EQ(Image(W * H * 4, 0xab), image) << "the buffer was written";
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

} // namespace
} // namespace tamov::egl
