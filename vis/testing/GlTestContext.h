#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamov::testing {

/// One RGBA pixel as read back from the framebuffer.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
::std::ostream& operator<<(::std::ostream& out, const Rgba& p);

/// True when every channel of a and b differs by at most tolerance.
bool near(const Rgba& a, const Rgba& b, int tolerance);

/// A real OpenGL ES 2.0 context on Mesa's software rasteriser: the native host's EGL pixel buffer
/// (RGBA 8/8/8/8, depth 24, stencil 8) without multisampling. The process keeps one context; a
/// fixture asking for another size gets a fresh surface. Main (test) thread only.
class GlTestContext {
public:
    /// Creates (on first use) and makes current a context with a width x height pixel buffer.
    /// Returns false, with the EGL error logged, when no context can be made.
    static bool makeCurrent(int width, int height);
    static int width();
    static int height();
    /// Reads the whole surface, rows bottom first (GL's order), RGBA.
    static std::vector<Rgba> readPixels();
    /// Reads one pixel in GL window coordinates (origin bottom left).
    static Rgba readPixel(int x, int y);
    /// Whether the context offers a GL extension (exact name).
    static bool hasExtension(const char* name);
};

/// GoogleTest fixture for GL tests: a current context of Width x Height, cleared to transparent
/// black, with GL errors checked to be empty after each test.
class GlTest : public ::testing::Test {
protected:
    explicit GlTest(int width = 64, int height = 64) : m_width(width), m_height(height) {}
    void SetUp() override;
    void TearDown() override;

    int m_width;
    int m_height;
};

} // namespace tamov::testing
