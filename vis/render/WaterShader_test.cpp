/*
 * Tests the water shader in three parts: the phase function's wrap; the generated noise map's
 * size, repeatability, smoothness, seamless tiling and opacity; and drawing under a test clock.
 * The fixture fixes the clock before constructing the shader, so its start time is known. Each
 * draw or timer check can then set the clock to a chosen offset.
 */
#include "vis/render/WaterShader.h"

#include "core/base/Time.h"
#include "vis/render/RenderItem.h"
#include "vis/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tamov {
namespace {

using testing::GlTestContext;
using testing::Rgba;
using testing::TestTexture;

TEST(WaterShaderPhase, WrapsAtTwoPiOf800Milliseconds)
{
    struct Case {
        long long elapsed;
        float phase;
    };
    // Phase is elapsed / 800 modulo 2 pi; for example, 10053 / 800 = 12.56625, less one turn of
    // 6.2831855, gives 6.2830645.
    const Case cases[] = {
        {0, 0.0f},          // the start
        {800, 1.0f},        // 800 ms make one unit
        {2400, 3.0f},       // still below 2 pi
        {5027, 0.000570f},  // 800 x 2 pi = 5026.5 ms: wrapped to about 0
        {10053, 6.283065f}, // 12.56625 - 6.2831855: just below 2 pi, one turn on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_NEAR(c.phase, WaterShader::Phase(c.elapsed), 1e-5f);
    }
}

TEST(WaterShaderNoise, IsAFullMipChainOfSmoothTileableNoiseCentredOnHalf)
{
    const std::vector<unsigned char> map = WaterShader::NoiseMap();
    // 4 bytes per texel over 256^2 + 128^2 + ... + 1^2 texels (nine levels).
    size_t texels = 0;
    // The loop runs for e = 256, 128, ..., 1 and stops when e halves to 0, giving 87381 texels and
    // 349524 bytes.
    for (unsigned int e = 256; e >= 1; e /= 2)
        texels += size_t(e) * e;
    ASSERT_EQ(4 * texels, map.size());
    EXPECT_EQ(map, WaterShader::NoiseMap()) << "the map must be the same on every start";

    const unsigned int n = WaterShader::NoiseEdge;
    // Level 0 is the first n x n x 4 bytes, so at reads only the full-size tile.
    auto at = [&](unsigned int x, unsigned int y, unsigned int c) { return int(map[4 * (size_t(y) * n + x) + c]); };
    for (unsigned int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        long sum = 0;
        int inner = 0; // largest step between neighbours inside the tile
        int seam = 0;  // largest step across the tile's edges, to the next copy
        for (unsigned int y = 0; y < n; ++y) {
            for (unsigned int x = 0; x < n; ++x) {
                sum += at(x, y, c);
                if (x + 1 < n)
                    inner = std::max(inner, std::abs(at(x + 1, y, c) - at(x, y, c)));
                if (y + 1 < n)
                    inner = std::max(inner, std::abs(at(x, y + 1, c) - at(x, y, c)));
            }
            // Compares the first and last texel of row y and, on the next line, of column y: the
            // pairs that meet when the tile repeats.
            seam = std::max(seam, std::abs(at(0, y, c) - at(n - 1, y, c)));
            seam = std::max(seam, std::abs(at(y, 0, c) - at(y, n - 1, c)));
        }
        const double mean = double(sum) / (n * n);
        // Each texel is a weighted mean of values spread over 0..1, so the tile mean should lie
        // near 255 / 2.
        EXPECT_NEAR(127.5, mean, 20.0) << "centred on 0.5";
        EXPECT_LE(inner, 24) << "smooth: no jumps between neighbours";
        EXPECT_LE(seam, inner) << "the edges meet like any two neighbours";
        // The 1 x 1 level is the average of the whole tile (box filter), give or take rounding
        // through eight halvings.
        EXPECT_NEAR(mean, map[map.size() - 4 + c], 4.0);
    }
    // Alpha is every fourth byte from index 3, across all nine levels.
    for (size_t i = 3; i < map.size(); i += 4)
        ASSERT_EQ(255, map[i]) << "opaque at " << i;
}

class WaterShaderTest : public testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Setting the clock before construction fixes m_startTime at 1000000, the base of every
        // clock used below.
        Time::SetTestClock(1000000);
        water.reset(new WaterShader(Logger::Standard()));
        quad = testing::QuadMesh(-1, -1, 1, 1);
    }
    void TearDown() override
    {
        water.reset();
        quad.reset();
        Time::ClearTestClock();
        RenderTest::TearDown();
    }
    // A water plane filling the view, seen from above with the light and the eye overhead.
    std::vector<Rgba> drawAt(long long clock)
    {
        Time::SetTestClock(clock);
        glClear(GL_COLOR_BUFFER_BIT);
        quad->setup();
        // With identity matrices, the quad's corners at -1..1 land on the clip-space corners and
        // fill the view.
        water->bind(glm::mat4(1.0f));
        // The light, camera direction and time are uniforms of the program that bind made current,
        // so they must follow it.
        water->setLight(glm::vec3(0.0f, 0.0f, 50.0f));
        water->setCamDirection(glm::vec3(0.0f, 0.3f, -1.0f));
        water->incTimer();
        water->setModelMat(glm::mat4(1.0f));
        water->draw(quad.get());
        water->unbind();
        return GlTestContext::readPixels();
    }

    std::unique_ptr<WaterShader> water;
    std::unique_ptr<Mesh> quad;
};

TEST_F(WaterShaderTest, DrawsBlueWaterThatMovesWithTheClock)
{
    ASSERT_TRUE(water->usable());
    const std::vector<Rgba> start = drawAt(1000000);
    // Row 32, column 32 of the 64-pixel-wide readback.
    const Rgba centre = start[32 * 64 + 32];
    EXPECT_GT(centre.b, centre.r) << centre;
    EXPECT_GT(centre.b, 64) << centre;
    EXPECT_EQ(start, drawAt(1000000)) << "the same time draws the same picture";
    // 400 ms is half a phase unit, enough to move both waves.
    EXPECT_NE(start, drawAt(1000000 + 400)) << "half a unit of time later the waves have moved";
}

TEST_F(WaterShaderTest, TimerSendsTheTimeSinceConstruction)
{
    ASSERT_TRUE(water->usable());
    const GLint location = glGetUniformLocation(water->programName(), "time");
    struct Case {
        long long clock;
        float phase;
    };
    const Case cases[] = {
        {1000000 + 800, 1.0f},      // one unit after construction
        {1000000 + 5027, 0.00057f}, // a whole turn later: back at about 0
    };
    for (const Case& c : cases) {
        Time::SetTestClock(c.clock);
        water->bind(glm::mat4(1.0f));
        water->incTimer();
        float sent = -1.0f;
        // Reads the uniform back from the program by name, showing what incTimer sent.
        glGetUniformfv(water->programName(), location, &sent);
        water->unbind();
        EXPECT_NEAR(c.phase, sent, 1e-4f);
    }
}

TEST_F(WaterShaderTest, DrawsOnlyItemsNamedAsWater)
{
    TestTexture lake("BUILTIN_WATER_SHADER");
    TestTexture grass("grass.rgb.dds");
    RenderItem item;
    item.mesh = quad.get();
    // canDraw rejects an item with no texture, then one whose texture name is not the water name.
    EXPECT_FALSE(water->canDraw(&item)) << "no texture, no water";
    item.texture = &grass;
    EXPECT_FALSE(water->canDraw(&item));
    item.texture = &lake;
    EXPECT_TRUE(water->canDraw(&item));
}

} // namespace
} // namespace tamov
