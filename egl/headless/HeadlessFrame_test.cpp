/*
 * Tests HeadlessFrame on real EGL pixel buffers. They cover a frame's size and orientation,
 * reading the surface whatever the draw left bound, resize dropping the frame, logging of the
 * draw's GL errors, and opaque PNG output. The shared helpers draw a triangle in the upper left
 * over a clear colour. Probes at the centres of eighths of the image tell a vertical flip or a
 * mirror from a correct read.
 */
#include "egl/headless/HeadlessFrame.h"

#include "egl/headless/HeadlessTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tamov::host {
namespace {

using Sampling = egl::EglPbufferContext::Sampling;
using testing::Bgra;
using testing::ClearColour;
using testing::pixelAt;
using testing::TriangleColour;

// Every frame here ends the EGL display: the driver stays loaded for the leak checker's suppressions.
::testing::Environment* const keepDriver = ::testing::AddGlobalTestEnvironment(new testing::KeepGlDriverLoaded);

TEST(HeadlessFrame, RendersOneFrameIntoMemory)
{
    struct Case {
        int width, height;
        Sampling sampling;
        int expectWidth, expectHeight;
        const char* why;
    };
    // The third case shows a zero size producing a 640 x 480 surface, which the draw and width()
    // must both report.
    const Case cases[] = {
        {48, 32, Sampling::Preferred, 48, 32, "the plug-in's multisampled surface"},
        {37, 23, Sampling::None, 37, 23, "an odd size on the plain surface"},
        {0, 0, Sampling::Preferred, 640, 480, "a window without area draws at 640 x 480"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh frame is made for each case, so each one starts with no pixels.
        HeadlessFrame frame(c.width, c.height, c.sampling);
        ASSERT_TRUE(frame.isValid());
        EXPECT_TRUE(frame.pixels().empty());
        int drawnWidth = 0, drawnHeight = 0;
        // The lambda records the size render passes to draw, which must equal the surface size.
        ASSERT_TRUE(frame.render([&](int w, int h) {
            drawnWidth = w;
            drawnHeight = h;
            testing::drawUpperLeftFrame();
        }));
        EXPECT_EQ(c.expectWidth, drawnWidth);
        EXPECT_EQ(c.expectHeight, drawnHeight);
        const int W = frame.width(), H = frame.height();
        EXPECT_EQ(c.expectWidth, W);
        EXPECT_EQ(c.expectHeight, H);
        // The cast keeps W * H * 4 in size_t, which is the type of pixels().size().
        ASSERT_EQ(static_cast<std::size_t>(W) * H * 4, frame.pixels().size());
        // For 48 x 32 the probes are at (6, 4) inside the triangle, and at (41, 4) and (6, 27) on
        // the clear colour.
        EXPECT_EQ(TriangleColour, pixelAt(frame.pixels(), W, W / 8, H / 8));
        EXPECT_EQ(ClearColour, pixelAt(frame.pixels(), W, W - 1 - W / 8, H / 8));
        EXPECT_EQ(ClearColour, pixelAt(frame.pixels(), W, W / 8, H - 1 - H / 8));
    }
}

TEST(HeadlessFrame, ReadsTheSurfaceWhateverTheDrawLeftBound)
{
    // The plug-in's frame draws a pick pass into a framebuffer object of its own; a draw that ends
    // with it still bound must not hand back the object's picture.
    HeadlessFrame frame(16, 16, Sampling::None);
    ASSERT_TRUE(frame.isValid());
    // Zero-initialized so the deletes below are harmless if the draw never ran.
    GLuint texture = 0, framebuffer = 0;
    ASSERT_TRUE(frame.render([&](int, int) {
        testing::clearTo(ClearColour);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        // This framebuffer is still bound when the draw returns; render must rebind the default
        // one before reading.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // Only the texture turns the triangle colour; the surface keeps the clear colour.
        testing::clearTo(TriangleColour);
    }));
    // Deleted after render returns; the frame's context is still current, so the names are valid
    // here.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    // The centre pixel (8, 8) shows the surface's clear colour, not the texture's.
    EXPECT_EQ(ClearColour, pixelAt(frame.pixels(), 16, 8, 8));
}

TEST(HeadlessFrame, ResizeForgetsTheOldFrame)
{
    HeadlessFrame frame(8, 8, Sampling::None);
    ASSERT_TRUE(frame.render([](int, int) { testing::clearTo(ClearColour); }));
    ASSERT_EQ(8u * 8 * 4, frame.pixels().size());
    // A frame of the old size must not pass for one of the new size (savePng trusts the size).
    EXPECT_TRUE(frame.resize(0, 0));
    EXPECT_TRUE(frame.pixels().empty());
    // With the frame forgotten, savePng must refuse rather than write 8 x 8 pixels as 640 x 480.
    EXPECT_FALSE(frame.savePng(testing::temporaryPath("resized.png")));
    ASSERT_TRUE(frame.render([](int, int) { testing::clearTo(ClearColour); }));
    EXPECT_EQ(640u * 480 * 4, frame.pixels().size());
}

TEST(HeadlessFrame, ReportsGlErrorsOfTheDrawAndKeepsTheFrame)
{
    testing::RecordingLogger log;
    HeadlessFrame frame(8, 8, Sampling::None, log);
    ASSERT_TRUE(frame.render([](int, int) {
        testing::clearTo(ClearColour);
        // 0x1234 names no capability, so glEnable raises GL_INVALID_ENUM, which is 0x0500.
        glEnable(0x1234); // GL_INVALID_ENUM
    }));
    // render still returned true: draw errors are logged, and only a failed read-back fails the
    // frame.
    EXPECT_NE(std::string::npos, log.messages.find("GL error after drawing a frame: 0x0500")) << log.messages;
    EXPECT_EQ(ClearColour, pixelAt(frame.pixels(), 8, 0, 0));
    // The error was the draw's, not left behind for the next frame.
    log.messages.clear();
    // logDrawErrors drained the error, so a clean second frame must log nothing.
    ASSERT_TRUE(frame.render([](int, int) { testing::clearTo(ClearColour); }));
    EXPECT_TRUE(log.messages.empty()) << log.messages;
}

TEST(HeadlessFrame, SavesTheFrameAsAnOpaquePng)
{
    constexpr int W = 21, H = 13;
    HeadlessFrame frame(W, H, Sampling::None);
    ASSERT_TRUE(frame.isValid());
    const std::string path = testing::temporaryPath("frame.png");
    // Removes a file left over from an earlier run, so the failed save below cannot be mistaken
    // for a written one.
    std::remove(path.c_str());
    EXPECT_FALSE(frame.savePng(path)) << "nothing rendered yet";

    ASSERT_TRUE(frame.render([](int, int) { testing::drawUpperLeftFrame(); }));
    ASSERT_TRUE(frame.savePng(path));
    const testing::DecodedPng png = testing::decodePng(path);
    ASSERT_EQ(W, png.width);
    ASSERT_EQ(H, png.height);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Bgra p = pixelAt(frame.pixels(), W, x, y);
            // The decoded image is RGBA top row first, with no padding; at x = 3, y = 2 the index
            // is (2 * 21 + 3) * 4 = 180.
            const std::uint8_t* q = &png.rgba[(static_cast<std::size_t>(y) * W + x) * 4];
            // The clear colour's alpha of 204 is in the frame but the page shows it opaque.
            ASSERT_EQ(p.r, q[0]) << x << ", " << y;
            ASSERT_EQ(p.g, q[1]) << x << ", " << y;
            ASSERT_EQ(p.b, q[2]) << x << ", " << y;
            // Every alpha is 255 because savePng writes with Alpha::Opaque.
            ASSERT_EQ(255, q[3]) << x << ", " << y;
        }
    std::remove(path.c_str());
}

} // namespace
} // namespace tamov::host
