// BC1 blocks by range fit: decoded back, every kind of block about as close to its pixels as
// stb_dxt's refined blocks.

#include "vis/texture/Bc1RangeFit.h"
#include "vis/texture/DdsWriter.h"
#include "vis/texture/DxtDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace tamov {
namespace {

struct BlockCase {
    const char* name;
    std::function<void(int x, int y, unsigned char rgb[3])> pixel;
};

// Root-mean-square error per channel of the decoded block against the pixels, in steps of 255.
double errorOf(const unsigned char* block, const unsigned char* rgba)
{
    unsigned char decoded[64];
    DxtDecoder::DecodeBlock(DxtDecoder::Block::Dxt1Rgba, block, decoded);
    double squares = 0;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(decoded[4 * i + 3], 255) << "pixel " << i << " came out transparent";
        for (int k = 0; k < 3; ++k)
            squares += std::pow(double(decoded[4 * i + k]) - double(rgba[4 * i + k]), 2);
    }
    return std::sqrt(squares / 48.0);
}

TEST(Bc1RangeFitTest, AboutAsCloseAsTheRefinedEncoder)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-12, 12);
    const BlockCase cases[] = {
        {"one colour", [](int, int, unsigned char* c) { c[0] = 200, c[1] = 120, c[2] = 40; }},
        {"grey ramp",
         [](int x, int y, unsigned char* c) { c[0] = c[1] = c[2] = static_cast<unsigned char>(16 * (x + 4 * y)); }},
        // Red rises where blue falls: the box's main diagonal would grey it out.
        {"red against blue",
         [](int x, int, unsigned char* c) {
             c[0] = static_cast<unsigned char>(60 * x), c[1] = 100, c[2] = static_cast<unsigned char>(180 - 60 * x);
         }},
        {"green against red",
         [](int, int y, unsigned char* c) {
             c[0] = static_cast<unsigned char>(250 - 70 * y), c[1] = static_cast<unsigned char>(20 + 70 * y), c[2] = 90;
         }},
        {"two colours",
         [](int x, int y, unsigned char* c) {
             const bool roof = (x + y) % 3 == 0;
             c[0] = roof ? 170 : 60, c[1] = roof ? 60 : 140, c[2] = roof ? 50 : 70;
         }},
        {"photo noise",
         [&](int x, int y, unsigned char* c) {
             c[0] = static_cast<unsigned char>(110 + 5 * x + noise(random)),
             c[1] = static_cast<unsigned char>(120 + 3 * y + noise(random)),
             c[2] = static_cast<unsigned char>(90 + noise(random));
         }},
    };
    for (const BlockCase& c : cases) {
        unsigned char rgba[64];
        for (int i = 0; i < 16; ++i) {
            c.pixel(i % 4, i / 4, rgba + 4 * i);
            rgba[4 * i + 3] = 255;
        }
        unsigned char block[8];
        EncodeBc1RangeFit(rgba, block);
        // A four-colour block (or one colour, whose index 0 is its first endpoint): no pixel may
        // come out as the three-colour mode's transparent black.
        const unsigned int c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
        const std::uint32_t bits = block[4] | block[5] << 8 | block[6] << 16 | std::uint32_t(block[7]) << 24;
        EXPECT_TRUE(c0 > c1 || bits == 0) << c.name;
        const std::vector<unsigned char> refined = DdsWriter::Encode(
            DdsWriter::Dxt1, 4, 4, {std::vector<unsigned char>(rgba, rgba + 64)}, 1, DdsWriter::Effort::Refined);
        ASSERT_EQ(refined.size(), 128u + 8u);
        SCOPED_TRACE(c.name);
        EXPECT_LE(errorOf(block, rgba), 1.1 * errorOf(refined.data() + 128, rgba) + 0.5);
    }
}

} // namespace
} // namespace tamov
