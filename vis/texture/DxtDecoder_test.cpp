/*
 * Tests the S3TC block decoder on hand-built blocks. The helpers pack colour and alpha halves in
 * the bit order the decoder reads, and operator+ joins them with the alpha half first. One table
 * checks the first four texels and the code-0 rest of each block kind. Further tests check the
 * 16-bit packing, partial edge blocks against guard bytes, and that short input or output is
 * refused with the output left untouched.
 */
#include "vis/texture/DxtDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tamov {
namespace {

using Block = DxtDecoder::Block;
using Output = DxtDecoder::Output;
using Bytes = std::vector<unsigned char>;
using Pixel = std::array<int, 4>;

// A colour half: endpoints and one 2-bit code per texel, texel 0 in the lowest bits.
Bytes colourBlock(std::uint16_t c0, std::uint16_t c1, const std::array<int, 16>& codes)
{
    // Each code takes 2 bits, texel 0 lowest. Codes0123 leaves texels 4 to 15 at code 0, the first
    // endpoint.
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= std::uint32_t(codes[i]) << (2 * i);
    return {static_cast<unsigned char>(c0),         static_cast<unsigned char>(c0 >> 8),
            static_cast<unsigned char>(c1),         static_cast<unsigned char>(c1 >> 8),
            static_cast<unsigned char>(bits),       static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

// DXT3's alpha half: one 4-bit value per texel.
Bytes explicitAlpha(const std::array<int, 16>& nibbles)
{
    // Nibbles are ORed into zeroed bytes, the even texel in the low nibble.
    Bytes out(8, 0);
    for (int i = 0; i < 16; ++i)
        out[i / 2] |= static_cast<unsigned char>(nibbles[i] << (4 * (i % 2)));
    return out;
}

// DXT5's alpha half: endpoints and one 3-bit code per texel.
Bytes interpolatedAlpha(int a0, int a1, const std::array<int, 16>& codes)
{
    // 16 codes of 3 bits fill 48 bits, written as 6 bytes after the two endpoints.
    std::uint64_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= std::uint64_t(codes[i]) << (3 * i);
    Bytes out{static_cast<unsigned char>(a0), static_cast<unsigned char>(a1)};
    for (int i = 0; i < 6; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    return out;
}

// a is taken by value, so the result is a new vector and neither operand changes.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Red is full 5-bit red and Blue full 5-bit blue. Red > Blue numerically, so (Red, Blue) selects
// DXT1's four-colour mode and (Blue, Red) its three-colour mode.
constexpr std::uint16_t Red = 0xF800, Blue = 0x001F;
const std::array<int, 16> Codes0123 = {0, 1, 2, 3};

struct BlockCase {
    const char* what;
    Block block;
    Bytes bytes;
    // Expected RGBA of texels 0 to 3, which use codes 0 to 3 (or the alpha codes) in every case.
    Pixel expected[4]; // texels 0 to 3
    Pixel rest;        // the others, all code 0
};

TEST(DxtDecoder, KnownBlocksDecodeToTheirTexels)
{
    const BlockCase cases[] = {
        {"DXT1, first endpoint above: four colours, all opaque",
         Block::Dxt1Rgba,
         colourBlock(Red, Blue, Codes0123),
         {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}},
         {255, 0, 0, 255}},
        {"DXT1 with alpha, first endpoint not above: three colours and transparent black",
         Block::Dxt1Rgba,
         colourBlock(Blue, Red, Codes0123),
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 0}},
         {0, 0, 255, 255}},
        {"DXT1 with alpha, equal endpoints: also the three-colour mode",
         Block::Dxt1Rgba,
         colourBlock(Red, Red, Codes0123),
         {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}},
         {255, 0, 0, 255}},
        {"DXT1 without alpha: the fourth entry is opaque black",
         Block::Dxt1Rgb,
         colourBlock(Blue, Red, Codes0123),
         {{0, 0, 255, 255}, {255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 0, 255}},
         {0, 0, 255, 255}},
        {"DXT3: explicit alpha, colours always four whatever the endpoint order",
         Block::Dxt3,
         explicitAlpha({0, 1, 8, 15}) + colourBlock(Blue, Red, Codes0123),
         {{0, 0, 255, 0}, {255, 0, 0, 17}, {85, 0, 170, 136}, {170, 0, 85, 255}},
         {0, 0, 255, 0}},
        {"DXT5, first alpha above: eight interpolated alphas",
         Block::Dxt5,
         interpolatedAlpha(255, 0, {0, 1, 2, 7}) + colourBlock(Red, Blue, Codes0123),
         {{255, 0, 0, 255}, {0, 0, 255, 0}, {170, 0, 85, 219}, {85, 0, 170, 36}},
         {255, 0, 0, 255}},
        {"DXT5, first alpha not above: six interpolated, then 0 and 255",
         Block::Dxt5,
         interpolatedAlpha(0, 255, {2, 5, 6, 7}) + colourBlock(Red, Blue, Codes0123),
         {{255, 0, 0, 51}, {0, 0, 255, 204}, {170, 0, 85, 0}, {85, 0, 170, 255}},
         {255, 0, 0, 0}},
    };
    // The byte count is checked first, so DecodeBlock reads only bytes the case holds.
    for (const BlockCase& c : cases) {
        ASSERT_EQ(DxtDecoder::BlockBytes(c.block), c.bytes.size()) << c.what;
        unsigned char rgba[64];
        DxtDecoder::DecodeBlock(c.block, c.bytes.data(), rgba);
        for (int t = 0; t < 4; ++t)
            for (int ch = 0; ch < 4; ++ch)
                // Interpolated entries may round either way: GPUs differ by one step too.
                EXPECT_NEAR(c.expected[t][ch], rgba[4 * t + ch], 1) << c.what << ", texel " << t << ", channel " << ch;
        // Texels 4 to 15 use code 0, an endpoint that is expanded exactly, so they must match with
        // no tolerance.
        for (int t = 4; t < 16; ++t)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(c.rest[ch], rgba[4 * t + ch]) << c.what << ", texel " << t << ", channel " << ch;
    }
}

TEST(DxtDecoder, OutputsPackTheTexelAsGlReadsIt)
{
    // DXT3 texel 2 above: (85, 0, 170) with alpha 136; texel 1: (255, 0, 0) with alpha 17.
    const Bytes block = explicitAlpha({0, 1, 8, 15}) + colourBlock(Blue, Red, Codes0123);
    // Worked from narrow: texel 2 is (85, 0, 170, 136), which packs as 10 and 21 in 5 bits, 5, 10
    // and 8 in 4 bits, and alpha bit 1 since 136 >= 128. Texel 1's alpha 17 narrows to 1 in 4 bits
    // (0xF001) and to 0 in 5551 (0xF800).
    const struct {
        Output output;
        std::uint16_t texel1, texel2;
    } cases[] = {
        {Output::Rgb565, 0xF800, 10 << 11 | 0 << 5 | 21},
        {Output::Rgba4444, 0xF001, 5 << 12 | 0 << 8 | 10 << 4 | 8},
        {Output::Rgba5551, 0xF800, 10 << 11 | 0 << 6 | 21 << 1 | 1},
    };
    for (const auto& c : cases) {
        // 16 shorts are 32 bytes, exactly DecodedSize for 4 x 4 at 2 bytes per texel.
        std::uint16_t out[16];
        ASSERT_TRUE(DxtDecoder::DecodeLevel(Block::Dxt3, block.data(), block.size(), 4, 4, c.output,
                                            reinterpret_cast<unsigned char*>(out), sizeof out));
        EXPECT_EQ(c.texel1, out[1]) << int(c.output);
        EXPECT_EQ(c.texel2, out[2]) << int(c.output);
    }
}

TEST(DxtDecoder, EdgesBelowABlockKeepTheirTexelsAndWriteNoFurther)
{
    // One block whose texel (x, y) has code (x + y) % 4: red, blue, and the two between.
    std::array<int, 16> codes{};
    for (int i = 0; i < 16; ++i)
        codes[i] = (i % 4 + i / 4) % 4;
    const Bytes one = colourBlock(Red, Blue, codes);
    const struct {
        unsigned int width, height;
    } sizes[] = {{1, 1}, {2, 2}, {3, 2}, {1, 4}, {5, 3}};
    // Sizes include levels smaller than a block, a 1 x 4 column, and 5 x 3, which spans two blocks
    // with a partial second one.
    for (const auto& s : sizes) {
        Bytes blocks;
        const std::size_t needed = DxtDecoder::EncodedSize(s.width, s.height, Block::Dxt1Rgb);
        // Every block is the same, so texel (x, y) must equal the reference texel at (x % 4, y %
        // 4).
        while (blocks.size() < needed)
            blocks = blocks + one;
        const std::size_t bytes = DxtDecoder::DecodedSize(s.width, s.height, Output::Rgba8);
        // decodedBytes is passed as exactly the level's size, so any write past it would change a
        // 0xAB guard byte.
        Bytes out(bytes + 16, 0xAB); // guard bytes after the level
        ASSERT_TRUE(DxtDecoder::DecodeLevel(Block::Dxt1Rgb, blocks.data(), blocks.size(), s.width, s.height,
                                            Output::Rgba8, out.data(), bytes));
        unsigned char reference[64];
        DxtDecoder::DecodeBlock(Block::Dxt1Rgb, one.data(), reference);
        for (unsigned int y = 0; y < s.height; ++y)
            for (unsigned int x = 0; x < s.width; ++x)
                EXPECT_EQ(0, std::memcmp(&out[4 * (y * s.width + x)], reference + 4 * (4 * (y % 4) + x % 4), 4))
                    << s.width << " x " << s.height << " at " << x << ", " << y;
        for (std::size_t g = bytes; g < out.size(); ++g)
            EXPECT_EQ(0xAB, out[g]) << s.width << " x " << s.height << ": written past the level";
    }
}

TEST(DxtDecoder, ShortInputOrOutputIsRefusedUntouched)
{
    // An 8 x 8 DXT5 level needs 2 x 2 blocks of 16 bytes; the 0x55 fill makes every block
    // decodable.
    const Bytes blocks(4 * 16, 0x55); // 4 DXT5 blocks: 8 x 8 texels
    Bytes out(8 * 8 * 4, 0xAB);
    const struct {
        const char* what;
        std::size_t in, out;
    } cases[] = {
        {"a block short", 3 * 16, out.size()},
        {"a byte short", 4 * 16 - 1, out.size()},
        {"output a byte short", blocks.size(), out.size() - 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(DxtDecoder::DecodeLevel(Block::Dxt5, blocks.data(), c.in, 8, 8, Output::Rgba8, out.data(), c.out))
            << c.what;
        EXPECT_EQ(Bytes(out.size(), 0xAB), out) << c.what;
    }
    // With both full sizes the same call succeeds, so the refusals above come from the sizes
    // alone.
    EXPECT_TRUE(DxtDecoder::DecodeLevel(Block::Dxt5, blocks.data(), blocks.size(), 8, 8, Output::Rgba8, out.data(),
                                        out.size()));
}

} // namespace
} // namespace tamov
