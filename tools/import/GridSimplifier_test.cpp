// Simplified ground grids: within the error everywhere, closed, border kept.

#include "GridSimplifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <utility>

namespace tamov::import {
namespace {

// Each surface is checked against a 65-point grid; mostShare multiplies the full grid's 2 × 64 ×
// 64 = 8,192 triangles, so 0.15 allows at most 1,228 of them.
struct Surface {
    const char* name;
    std::function<float(int, int)> height;
    // Triangles a flat-enough surface should come down to, at most, as a share of the full grid's
    // (the border's points all stay: a flat grid of 64 x 64 keeps about 900 of 8,192).
    double mostShare;
};

// Rows first, x varying fastest, so value y * side + x is the height at (x, y): the same indexing
// the triangle indices use.
std::vector<float> gridOf(const Surface& s, int side)
{
    std::vector<float> heights;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            heights.push_back(s.height(x, y));
    return heights;
}

TEST(GridSimplifierTest, EveryPointWithinTheErrorAndTheMeshClosed)
{
    // A fixed seed makes the noise surface the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
    // 65 × 65 matches side below, since the noise lambda indexes rough with a stride of 65.
    std::vector<float> rough(65 * 65);
    for (float& v : rough)
        v = noise(random);
    const Surface surfaces[] = {
        {"flat", [](int, int) { return 12.0f; }, 0.15},
        {"tilted plane", [](int x, int y) { return 0.3f * x - 0.7f * y; }, 0.15},
        {"gentle hill",
         [](int x, int y) {
             return 20.0f * std::exp(-((x - 30.0f) * (x - 30.0f) + (y - 20.0f) * (y - 20.0f)) / 400.0f);
         },
         0.6},
        {"cliff", [](int x, int) { return x < 40 ? 0.0f : 30.0f; }, 0.3},
        {"noise", [&](int x, int y) { return rough[static_cast<std::size_t>(y) * 65 + x]; }, 1.0},
    };
    constexpr int side = 65;
    constexpr float maxError = 0.25f;
    for (const Surface& s : surfaces) {
        SCOPED_TRACE(s.name);
        const std::vector<float> heights = gridOf(s, side);
        const std::vector<std::uint32_t> triangles = GridSimplifier(heights, side).triangles(maxError);
        ASSERT_FALSE(triangles.empty());
        // Three indices a triangle; the full grid has two triangles per cell.
        EXPECT_LE(triangles.size() / 3, s.mostShare * 2 * 64 * 64);

        std::vector<int> covered(heights.size(), 0);
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
        double area = 0.0;
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            const std::uint32_t v[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
            double px[3], py[3], pz[3];
            for (int k = 0; k < 3; ++k) {
                // An index decodes back to its grid point: 130 with side 65 gives x 0, y 2.
                px[k] = v[k] % side;
                py[k] = v[k] / side;
                pz[k] = heights[v[k]];
                const std::uint32_t a = v[k], b = v[(k + 1) % 3];
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
            // Positive means counter-clockwise with x east and y north; the area sum below relies
            // on every term being positive.
            const double doubleArea = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
            ASSERT_GT(doubleArea, 0.0) << "counter-clockwise seen from above";
            area += doubleArea / 2.0;
            // Every grid point under the triangle lies within the error of its plane.
            for (int y = static_cast<int>(std::min({py[0], py[1], py[2]})); y <= std::max({py[0], py[1], py[2]}); ++y)
                for (int x = static_cast<int>(std::min({px[0], px[1], px[2]})); x <= std::max({px[0], px[1], px[2]});
                     ++x) {
                    // Barycentric weights: w[k] comes from the edge opposite vertex k; a point
                    // with any weight below -1e-9 lies outside, and the small tolerance keeps
                    // points on edges, which both triangles then check.
                    double w[3];
                    for (int k = 0; k < 3; ++k) {
                        const int i = (k + 1) % 3, j = (k + 2) % 3;
                        w[k] = ((px[j] - px[i]) * (y - py[i]) - (py[j] - py[i]) * (x - px[i])) / doubleArea;
                    }
                    if (w[0] < -1e-9 || w[1] < -1e-9 || w[2] < -1e-9)
                        continue;
                    // The plane's height at the point; the extra 1e-4 absorbs float rounding in
                    // the simplifier.
                    const double surface = w[0] * pz[0] + w[1] * pz[1] + w[2] * pz[2];
                    EXPECT_NEAR(surface, heights[static_cast<std::size_t>(y) * side + x], maxError + 1e-4)
                        << "at " << x << ", " << y;
                    ++covered[static_cast<std::size_t>(y) * side + x];
                }
        }
        // With all areas positive, the sum equals 64 × 64 only when the triangles cover the square
        // without overlap or gap.
        EXPECT_DOUBLE_EQ(area, 64.0 * 64.0) << "the square, once";
        // Each grid point, border ones included, lies under at least one triangle.
        for (std::size_t k = 0; k < covered.size(); ++k)
            ASSERT_GT(covered[k], 0) << "point " << k;
        // Closed without T-junctions: inner edges shared by two triangles, border edges by one,
        // and the border split at every point.
        int borderEdges = 0;
        for (const auto& [edge, count] : edges) {
            const auto [a, b] = edge;
            // An edge is on the border when both ends share column 0 or 64, or row 0 or 64; edge
            // 0–1 lies in row 0.
            const bool onBorder = (a % side == b % side && (a % side == 0 || a % side == side - 1)) ||
                                  (a / side == b / side && (a / side == 0 || a / side == side - 1));
            EXPECT_EQ(count, onBorder ? 1 : 2) << "edge " << a << "-" << b;
            borderEdges += onBorder ? 1 : 0;
        }
        // Every border point is a vertex, so each of the four sides splits into 64 unit edges.
        EXPECT_EQ(borderEdges, 4 * 64);
    }
}

TEST(GridSimplifierTest, RefusesGridsThatAreNotTwoToAPowerPlusOne)
{
    // 0, 1 and 2 fall below 3 points; 4, 6, 100 and 4098 have quads that are not a power of two;
    // 8193 has 8192 quads, over 4096.
    for (unsigned int side : {0u, 1u, 2u, 4u, 6u, 100u, 4098u, 8193u})
        EXPECT_FALSE(GridSimplifier::ValidSide(side)) << side;
    for (unsigned int side : {3u, 5u, 17u, 1025u, 4097u})
        EXPECT_TRUE(GridSimplifier::ValidSide(side)) << side;
    const std::vector<float> short_(10, 0.0f);
    // Ten heights are fewer than the 25 a side of 5 needs, so the constructor sets no side and
    // triangles returns nothing.
    EXPECT_TRUE(GridSimplifier(short_, 5).triangles(0.1f).empty()) << "fewer heights than the side needs";
}

} // namespace
} // namespace tamov::import
