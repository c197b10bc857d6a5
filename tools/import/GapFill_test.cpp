// Gap filling: filled points lie between the values around them, known points stay, and the
// result does not depend on the number of threads.

#include "GapFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tamov::import {
namespace {

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();

// A plane z = 2x + 3y over width x height points, with NaN where hole says so.
template <typename Hole>
std::vector<float> plane(unsigned int width, unsigned int height, Hole hole)
{
    std::vector<float> z(static_cast<std::size_t>(width) * height);
    for (unsigned int j = 0; j < height; ++j)
        for (unsigned int i = 0; i < width; ++i)
            z[static_cast<std::size_t>(j) * width + i] = hole(i, j) ? Nan : 2.0f * i + 3.0f * j;
    return z;
}

TEST(GapFillTest, HolesAndMarginsFilledBetweenTheirNeighbours)
{
    struct Case {
        const char* name;
        unsigned int width, height;
        unsigned int i0, i1, j0, j1; // the known rectangle; the rest a hole (or the reverse)
        bool holeInside;             // the rectangle is the hole
        float tolerance;             // off the plane, at most
        float step;                  // between a filled point and its left neighbour, at most
    } cases[] = {
        {"a hole in a slope", 64, 64, 27, 37, 27, 37, true, 2.5f, 8.0f},
        {"a strip across", 80, 40, 0, 80, 18, 22, true, 5.0f, 8.0f},
        // Far from the model the margin tends to its mean: between its values, no closer.
        {"a small model inside a wide margin", 300, 200, 140, 150, 90, 100, false, 1e9f, 30.0f},
        // Beyond the known edge: the slope is not extrapolated, the values nearby carry on.
        {"odd sizes, a hole at the edge", 33, 17, 0, 5, 0, 17, true, 25.0f, 8.0f},
    };
    for (const Case& c : cases) {
        auto inside = [&](unsigned int i, unsigned int j) { return i >= c.i0 && i < c.i1 && j >= c.j0 && j < c.j1; };
        std::vector<float> z = plane(c.width, c.height,
                                     [&](unsigned int i, unsigned int j) { return inside(i, j) == c.holeInside; });
        const std::vector<float> before = z;
        float lo = 1e30f, hi = -1e30f;
        for (float v : before)
            if (!std::isnan(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        const std::size_t holes = static_cast<std::size_t>(
            std::count_if(before.begin(), before.end(), [](float v) { return std::isnan(v); }));
        EXPECT_EQ(FillGaps(z, c.width, c.height, 2), holes) << c.name;
        for (unsigned int j = 0; j < c.height; ++j)
            for (unsigned int i = 0; i < c.width; ++i) {
                const std::size_t k = static_cast<std::size_t>(j) * c.width + i;
                if (!std::isnan(before[k])) {
                    ASSERT_EQ(z[k], before[k]) << c.name << ": a known point changed at " << i << "," << j;
                    continue;
                }
                ASSERT_GE(z[k], lo) << c.name << " at " << i << "," << j;
                ASSERT_LE(z[k], hi) << c.name << " at " << i << "," << j;
                ASSERT_NEAR(z[k], 2.0f * i + 3.0f * j, c.tolerance) << c.name << " at " << i << "," << j;
                // No steps: a filled point differs from its left neighbour by little more than the slope.
                if (i > 0) {
                    ASSERT_LE(std::fabs(z[k] - z[k - 1]), c.step) << c.name << " at " << i << "," << j;
                }
            }
    }
}

TEST(GapFillTest, EdgeCasesAndThreads)
{
    std::vector<float> none(16, Nan);
    EXPECT_EQ(FillGaps(none, 4, 4, 1), 16u);
    EXPECT_EQ(none, std::vector<float>(16, 0.0f)) << "nothing known: flat at 0";

    std::vector<float> one(35, Nan);
    one[17] = 42.0f;
    EXPECT_EQ(FillGaps(one, 7, 5, 1), 34u);
    EXPECT_EQ(one, std::vector<float>(35, 42.0f)) << "one value everywhere";

    std::vector<float> full = plane(5, 3, [](unsigned int, unsigned int) { return false; });
    const std::vector<float> copy = full;
    EXPECT_EQ(FillGaps(full, 5, 3, 1), 0u);
    EXPECT_EQ(full, copy);

    // Large enough for threads: scattered holes and a wide margin; the same on 1 and 3 threads.
    auto holes = [](unsigned int i, unsigned int j) { return (i * 7919u + j * 104729u) % 5u == 0 || i > 700; };
    std::vector<float> a = plane(1000, 600, holes), b = a;
    FillGaps(a, 1000, 600, 1);
    FillGaps(b, 1000, 600, 3);
    EXPECT_TRUE(a == b) << "the result depends on the threads";
}

} // namespace
} // namespace tamov::import
