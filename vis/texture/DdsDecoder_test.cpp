#include "vis/texture/DdsDecoder.h"

#include "vis/texture/DdsWriter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes solid(unsigned int w, unsigned int h, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    Bytes out(size_t(w) * h * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = r;
        out[i + 1] = g;
        out[i + 2] = b;
        out[i + 3] = a;
    }
    return out;
}

// A pattern that changes every pixel, so that any mix-up of rows, levels or faces shows.
Bytes pattern(unsigned int w, unsigned int h, unsigned int seed)
{
    Bytes out(size_t(w) * h * 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(i * 7 + seed * 31);
    return out;
}

void putWord(Bytes& file, unsigned int offset, unsigned int value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::vector<unsigned int> sizesOf(const std::vector<TextureLevel>& uploads)
{
    std::vector<unsigned int> sizes;
    for (const TextureLevel& u : uploads)
        sizes.push_back(u.size);
    return sizes;
}

std::vector<unsigned int> offsetsOf(const std::vector<TextureLevel>& uploads)
{
    std::vector<unsigned int> offsets;
    for (const TextureLevel& u : uploads)
        offsets.push_back(u.offset);
    return offsets;
}

struct PlanCase {
    const char* what;
    DdsWriter::Format format;
    unsigned int width, height, levels;
    bool cube;
    std::vector<unsigned int> sizes;   // per upload, in order
    std::vector<unsigned int> offsets; // into the pixel data
};

class DdsPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(DdsPlanTest, UploadsEveryLevelFromTheRightBytes)
{
    const PlanCase& c = GetParam();
    std::vector<Bytes> faces(c.cube ? 6 : 1, pattern(c.width, c.height, 1));
    const Bytes file = DdsWriter::Encode(c.format, c.width, c.height, faces, c.levels);
    ASSERT_FALSE(file.empty());

    TextureImage image;
    ASSERT_TRUE(DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), false, image));
    EXPECT_EQ(c.width, image.width);
    EXPECT_EQ(c.height, image.height);
    EXPECT_EQ(c.cube, image.cube);
    std::vector<TextureLevel> uploads;
    ASSERT_TRUE(DdsDecoder::PlanLevels(image, uploads));
    EXPECT_EQ(c.sizes, sizesOf(uploads));
    EXPECT_EQ(c.offsets, offsetsOf(uploads));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, DdsPlanTest,
    ::testing::Values(
        // 256 x 256 DXT1 with 9 stored levels: 64 x 64 blocks of 8 bytes, down to one block for 4 x 4
        // and the 2 x 2 and 1 x 1 levels that still take a whole block.
        PlanCase{"dxt1_256_9_levels",
                 DdsWriter::Dxt1,
                 256,
                 256,
                 9,
                 false,
                 {32768, 8192, 2048, 512, 128, 32, 8, 8, 8},
                 {0, 32768, 40960, 43008, 43520, 43648, 43680, 43688, 43696}},
        // One stored level: only level 0 is uploaded (16 x 16 blocks of 16 bytes).
        PlanCase{"dxt5_one_level", DdsWriter::Dxt5, 64, 64, 1, false, {4096}, {0}},
        // 64 x 64 RGBA with 3 stored levels: 7 uploads, levels 3 to 6 from the start of level 2.
        PlanCase{"rgba_64_3_levels",
                 DdsWriter::Rgba32,
                 64,
                 64,
                 3,
                 false,
                 {16384, 4096, 1024, 256, 64, 16, 4},
                 {0, 16384, 20480, 20480, 20480, 20480, 20480}},
        // A cube map with one level: six faces of 16 x 16 x 4 bytes one after another.
        PlanCase{"cube_one_level",
                 DdsWriter::Rgba32,
                 16,
                 16,
                 1,
                 true,
                 {1024, 1024, 1024, 1024, 1024, 1024},
                 {0, 1024, 2048, 3072, 4096, 5120}},
        // A cube map with 2 stored DXT1 levels (32 + 8 bytes per face): levels beyond them come from
        // the face's own last stored level, and the next face starts after its stored levels.
        PlanCase{"cube_dxt1_two_levels",
                 DdsWriter::Dxt1,
                 8,
                 8,
                 2,
                 true,
                 {32, 8, 8, 8, 32, 8, 8, 8, 32, 8, 8, 8, 32, 8, 8, 8, 32, 8, 8, 8, 32, 8, 8, 8},
                 {0,   32,  32,  32,  40,  72,  72,  72,  80,  112, 112, 112,
                  120, 152, 152, 152, 160, 192, 192, 192, 200, 232, 232, 232}},
        // Edges that are no multiple of 4 take whole blocks: 6 x 6 is 2 x 2 blocks.
        PlanCase{"dxt1_6x6", DdsWriter::Dxt1, 6, 6, 1, false, {32}, {0}},
        // A non-square chain goes on until both edges are 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
        PlanCase{"rgba_8x2_all_levels", DdsWriter::Rgba32, 8, 2, 0, false, {64, 16, 8, 4}, {0, 64, 80, 88}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.what); });

TEST(DdsDecoder, FormatFollowsFourCCAndName)
{
    const Bytes face = solid(8, 8, 10, 20, 30, 40);
    struct {
        DdsWriter::Format format;
        bool rgbOnly;
        unsigned int glFormat;
        unsigned int bitsPerPixel;
    } cases[] = {
        {DdsWriter::Dxt1, true, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 4},   // ".rgb.dds": no alpha
        {DdsWriter::Dxt1, false, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 4}, // otherwise with alpha
        {DdsWriter::Dxt5, true, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8},  // DXT5 whatever the name
        {DdsWriter::Rgba32, false, GL_RGBA, 32},
        {DdsWriter::Rgba32, true, GL_RGBA, 32}, // 4-byte pixels stay RGBA without alpha in the name
    };
    for (const auto& c : cases) {
        const Bytes file = DdsWriter::Encode(c.format, 8, 8, {face}, 1);
        TextureImage image;
        ASSERT_TRUE(DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), c.rgbOnly, image));
        EXPECT_EQ(c.glFormat, image.format);
        EXPECT_EQ(c.bitsPerPixel, image.bitsPerPixel);
        EXPECT_EQ(c.format != DdsWriter::Rgba32, image.compressed);
        EXPECT_EQ(c.format != DdsWriter::Rgba32 ? 4u : 1u, image.blockEdge);
    }
}

struct Refusal {
    const char* what;
    std::function<void(Bytes&)> damage;
};

class DdsRefusalTest : public ::testing::TestWithParam<Refusal> {};

// docs/formats/dds.md, "Layout" and "Pixel formats".
TEST_P(DdsRefusalTest, HeaderOutsideTheSubsetIsRefused)
{
    Bytes file = DdsWriter::Encode(DdsWriter::Rgba32, 4, 4, {solid(4, 4, 1, 2, 3, 4)}, 1);
    GetParam().damage(file);
    TextureImage image;
    EXPECT_FALSE(DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), false, image));
}

INSTANTIATE_TEST_SUITE_P(Headers, DdsRefusalTest,
                         ::testing::Values(
                             // Blue first: the byte order the viewer does not swizzle.
                             Refusal{"blue_first",
                                     [](Bytes& f) {
                                         putWord(f, 92, 0x00FF0000);
                                         putWord(f, 100, 0x000000FF);
                                     }},
                             // DXT2 (premultiplied alpha) is outside the subset.
                             Refusal{"dxt2",
                                     [](Bytes& f) {
                                         putWord(f, 80, 0x4);
                                         std::memcpy(&f[84], "DXT2", 4);
                                     }},
                             // An extended header's FourCC is refused like any other.
                             Refusal{"dx10",
                                     [](Bytes& f) {
                                         putWord(f, 80, 0x4);
                                         std::memcpy(&f[84], "DX10", 4);
                                     }},
                             // 24-bit pixels would be read as 32-bit ones.
                             Refusal{"24_bit", [](Bytes& f) { putWord(f, 88, 24); }},
                             // Neither FourCC nor RGB.
                             Refusal{"no_format_flags", [](Bytes& f) { putWord(f, 80, 0); }},
                             // Zero and oversized edges.
                             Refusal{"zero_width", [](Bytes& f) { putWord(f, 16, 0); }},
                             Refusal{"zero_height", [](Bytes& f) { putWord(f, 12, 0); }},
                             Refusal{"huge_width", [](Bytes& f) { putWord(f, 16, 0xFFFFFFFFu); }},
                             // Cube faces must be square.
                             Refusal{"cube_not_square",
                                     [](Bytes& f) {
                                         putWord(f, 112, 0xFE00);
                                         putWord(f, 16, 8);
                                     }},
                             // Shorter than the header.
                             Refusal{"short_header", [](Bytes& f) { f.resize(DdsDecoder::HeaderSize - 1); }}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

TEST(DdsDecoder, EveryTruncationIsRefusedWithoutReadingPastTheEnd)
{
    // Each length short of the full file is copied into a buffer of exactly that length, so that a
    // read past its end trips the address sanitizer.
    const Bytes files[] = {
        DdsWriter::Encode(DdsWriter::Dxt5, 8, 8, {pattern(8, 8, 2)}, 0),
        DdsWriter::Encode(DdsWriter::Dxt1, 4, 4, std::vector<Bytes>(6, pattern(4, 4, 3)), 2),
        DdsWriter::Encode(DdsWriter::Rgba32, 4, 2, {pattern(4, 2, 4)}, 0),
    };
    for (const Bytes& file : files) {
        ASSERT_FALSE(file.empty());
        for (size_t length = 0; length <= file.size(); ++length) {
            Bytes cut(file.begin(), file.begin() + length);
            TextureImage image;
            std::vector<TextureLevel> uploads;
            const bool accepted = DdsDecoder::Decode(cut.data(), static_cast<unsigned int>(length), false, image) &&
                                  DdsDecoder::PlanLevels(image, uploads);
            EXPECT_EQ(length == file.size(), accepted) << "length " << length << " of " << file.size();
            unsigned int touched = 0;
            for (const TextureLevel& u : uploads)
                for (unsigned int i = 0; i < u.size; ++i)
                    touched += image.pixels[u.offset + i];
            (void)touched;
        }
    }
}

TEST(DdsDecoder, MipCountBeyondTheChainReadsOnlyTheChain)
{
    // 4 x 4 has 3 levels; a header that claims 30 must not make faces start past the real data.
    Bytes file = DdsWriter::Encode(DdsWriter::Rgba32, 4, 4, std::vector<Bytes>(6, pattern(4, 4, 5)), 0);
    putWord(file, 28, 30);
    TextureImage image;
    ASSERT_TRUE(DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), false, image));
    std::vector<TextureLevel> uploads;
    ASSERT_TRUE(DdsDecoder::PlanLevels(image, uploads));
    ASSERT_EQ(18u, uploads.size());
    EXPECT_EQ(64u + 16 + 4, uploads[3].offset) << "second face after the first face's 3 levels";
}

TEST(DdsWriter, RgbaRoundTripKeepsLevelZeroAndBoxFiltersTheRest)
{
    const Bytes source = pattern(8, 4, 6);
    const Bytes file = DdsWriter::Encode(DdsWriter::Rgba32, 8, 4, {source}, 3);
    TextureImage image;
    ASSERT_TRUE(DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), false, image));
    EXPECT_EQ(3u, image.levels);
    std::vector<TextureLevel> uploads;
    ASSERT_TRUE(DdsDecoder::PlanLevels(image, uploads));
    ASSERT_EQ(4u, uploads.size()); // 8x4, 4x2, 2x1, 1x1

    const Bytes level1 = DdsWriter::Downsample(source, 8, 4);
    const Bytes level2 = DdsWriter::Downsample(level1, 4, 2);
    const Bytes* expected[] = {&source, &level1, &level2};
    for (int level = 0; level < 3; ++level) {
        const TextureLevel& u = uploads[level];
        ASSERT_EQ(expected[level]->size(), u.size);
        EXPECT_EQ(0, std::memcmp(expected[level]->data(), image.pixels + u.offset, u.size)) << "level " << level;
    }
}

TEST(DdsWriter, DownsampleAveragesAndRepeatsOddEdges)
{
    struct {
        const char* what;
        unsigned int w, h;
        Bytes in;
        Bytes out;
    } cases[] = {
        // (0 + 1 + 1 + 1 + 2) / 4 rounds to 1; (10 + 20 + 30 + 41 + 2) / 4 = 25.
        {"2x2", 2, 2, {0, 10, 0, 0, 1, 20, 0, 0, 1, 30, 0, 0, 1, 41, 0, 0}, {1, 25, 0, 0}},
        // A 1-pixel edge repeats: (100 + 200 + 100 + 200 + 2) / 4 = 150.
        {"2x1", 2, 1, {100, 0, 0, 0, 200, 0, 0, 0}, {150, 0, 0, 0}},
        // 3 x 1 halves to 1 x 1 from its first two pixels; the third is dropped as by integer halving.
        {"3x1", 3, 1, {4, 0, 0, 0, 8, 0, 0, 0, 255, 0, 0, 0}, {6, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, DdsWriter::Downsample(c.in, c.w, c.h)) << c.what;
}

TEST(DdsWriter, RefusesWhatTheViewerCouldNotRead)
{
    const Bytes face = solid(4, 4, 0, 0, 0, 0);
    EXPECT_TRUE(DdsWriter::Encode(DdsWriter::Dxt1, 4, 4, {}, 1).empty()) << "no face";
    EXPECT_TRUE(DdsWriter::Encode(DdsWriter::Dxt1, 4, 4, {face, face}, 1).empty()) << "two faces";
    EXPECT_TRUE(DdsWriter::Encode(DdsWriter::Dxt1, 4, 2, std::vector<Bytes>(6, solid(4, 2, 0, 0, 0, 0)), 1).empty())
        << "non-square cube";
    EXPECT_TRUE(DdsWriter::Encode(DdsWriter::Dxt1, 8, 8, {face}, 1).empty()) << "face too small";
    EXPECT_TRUE(DdsWriter::Encode(DdsWriter::Dxt1, 0, 4, {Bytes()}, 1).empty()) << "empty edge";
}

} // namespace
} // namespace tamov
