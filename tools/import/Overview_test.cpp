#include "Overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace tamov;
using namespace tamov::import;

namespace {

using Chain = std::vector<DdsWriter::Level>;
using Colour = std::function<void(unsigned int x, unsigned int y, unsigned char rgb[3])>;

// The mip chain of an edge x edge tile texture whose pixels colour gives.
std::vector<DdsWriter::Level> texture(unsigned int edge, const Colour& colour)
{
    std::vector<unsigned char> rgba(std::size_t(edge) * edge * 4, 255);
    for (unsigned int y = 0; y < edge; ++y)
        for (unsigned int x = 0; x < edge; ++x)
            colour(x, y, &rgba[4 * (std::size_t(y) * edge + x)]);
    return DdsWriter::MipChain(std::move(rgba), edge, edge);
}

ScenarioFrame grid(int rows, int cols)
{
    ScenarioFrame frame;
    frame.rows = rows;
    frame.cols = cols;
    frame.tileSize = 100.0;
    frame.groundQuads = 16;
    frame.fieldSize = static_cast<unsigned int>(std::max(rows, cols)) * 10 + 1;
    return frame;
}

// The overview of every tile, each tile's texture from chainOf(row, col).
Image overview(const ScenarioFrame& frame, double extentX, double extentY, unsigned int edge,
               const std::function<const Chain&(int, int)>& chainOf)
{
    Image lod(edge, edge, glm::vec4(0.0f));
    for (int row = 0; row < frame.rows; ++row)
        for (int col = 0; col < frame.cols; ++col) {
            const OverviewPatch patch = TileOverview(chainOf(row, col), frame, row, col, extentX, extentY, edge);
            PutOverviewPatch(lod, patch.rect, patch.colours);
        }
    return lod;
}

} // namespace

// A pattern finer than the overview's pixels averages to its mean instead of aliasing into one of
// its colours, at every ratio of texture to overview pixels.
TEST(OverviewTest, FinePatternsAverageToTheirMean)
{
    for (unsigned int edge : {1024u, 2048u}) {
        const ScenarioFrame frame = grid(1, 1);
        const auto checker = texture(edge, [](unsigned int x, unsigned int y, unsigned char rgb[3]) {
            rgb[0] = rgb[1] = rgb[2] = (x + y) % 2 ? 255 : 0;
        });
        const double extent = 110.0;
        const Image lod = overview(frame, extent, extent, 512, [&](int, int) -> const Chain& { return checker; });
        int seen = 0;
        for (unsigned int y = 0; y < lod.height(); ++y)
            for (unsigned int x = 0; x < lod.width(); ++x) {
                // Only the pixels inside the tile.
                if ((x + 0.5) * extent / 512 > 100.0 || extent - (y + 0.5) * extent / 512 > 100.0)
                    continue;
                const glm::vec4 c = lod.at(static_cast<int>(x), static_cast<int>(y));
                ASSERT_NEAR(c.r * 255.0f, 127.5f, 4.0f) << "texture of " << edge << ", at " << x << ", " << y;
                ++seen;
            }
        EXPECT_GT(seen, 400 * 400) << edge;
    }
}

// Every overview pixel comes from the tile its centre lies in, with square and oblong height-field
// cells (the extents in x and y differ).
TEST(OverviewTest, TilesFillTheirOwnPixels)
{
    const struct {
        double extentX, extentY;
    } cases[] = {{310.0, 310.0}, {310.0, 250.0}, {340.0, 205.0}};
    const ScenarioFrame frame = grid(2, 3);
    const auto red = texture(
        64, [](unsigned int, unsigned int, unsigned char rgb[3]) { rgb[0] = 255, rgb[1] = 0, rgb[2] = 0; });
    const auto blue = texture(
        64, [](unsigned int, unsigned int, unsigned char rgb[3]) { rgb[0] = 0, rgb[1] = 0, rgb[2] = 255; });
    for (const auto& c : cases) {
        const unsigned int edge = 512;
        const Image lod = overview(frame, c.extentX, c.extentY, edge,
                                   [&](int row, int col) -> const Chain& { return row == 0 && col == 2 ? red : blue; });
        int reds = 0;
        for (unsigned int py = 0; py < edge; ++py)
            for (unsigned int px = 0; px < edge; ++px) {
                const double x = (px + 0.5) / edge * c.extentX, y = c.extentY - (py + 0.5) / edge * c.extentY;
                const bool inRed = x >= 200.0 && y < 100.0;
                const glm::vec4 colour = lod.at(static_cast<int>(px), static_cast<int>(py));
                ASSERT_EQ(colour.r, inRed ? 1.0f : 0.0f)
                    << c.extentX << " x " << c.extentY << " at " << px << ", " << py;
                ASSERT_EQ(colour.b, inRed ? 0.0f : 1.0f)
                    << c.extentX << " x " << c.extentY << " at " << px << ", " << py;
                reds += inRed;
            }
        EXPECT_GT(reds, 0) << c.extentX << " x " << c.extentY;
    }
}

// Inside a tile, the overview shows the texture where it lies: east to the right, north up.
TEST(OverviewTest, PixelsShowTheTextureWhereItLies)
{
    const ScenarioFrame frame = grid(2, 2);
    const unsigned int texels = 256, edge = 512;
    // Red grows eastwards and green southwards across each tile, from border to border.
    const auto ramps = texture(texels, [&](unsigned int x, unsigned int y, unsigned char rgb[3]) {
        rgb[0] = static_cast<unsigned char>(std::lround(255.0 * x / (texels - 1)));
        rgb[1] = static_cast<unsigned char>(std::lround(255.0 * y / (texels - 1)));
        rgb[2] = 0;
    });
    const double extentX = 210.0, extentY = 230.0;
    const Image lod = overview(frame, extentX, extentY, edge, [&](int, int) -> const Chain& { return ramps; });
    int checked = 0;
    for (unsigned int py = 0; py < edge; ++py)
        for (unsigned int px = 0; px < edge; ++px) {
            const double x = (px + 0.5) / edge * extentX, y = extentY - (py + 0.5) / edge * extentY;
            const double east = std::fmod(x, 100.0), south = 100.0 - std::fmod(y, 100.0);
            // Away from the borders, where a pixel's box reaches over them.
            if (x > 200.0 || y > 200.0 || east < 1.0 || east > 99.0 || south < 1.0 || south > 99.0)
                continue;
            const glm::vec4 c = lod.at(static_cast<int>(px), static_cast<int>(py));
            ASSERT_NEAR(c.r * 255.0, 2.55 * east, 2.0) << px << ", " << py;
            ASSERT_NEAR(c.g * 255.0, 2.55 * south, 2.0) << px << ", " << py;
            ++checked;
        }
    EXPECT_GT(checked, 100000);
}

TEST(OverviewTest, EdgeGrowsWithTheGridUpToItsLimit)
{
    const struct {
        int rows, cols;
        unsigned int edge;
    } cases[] = {{1, 1, 512}, {4, 9, 1024}, {40, 3, 4096}, {300, 200, MaxOverviewEdge}};
    for (const auto& c : cases)
        EXPECT_EQ(OverviewEdge(grid(c.rows, c.cols)), c.edge) << c.rows << " x " << c.cols;
}
