// The worked examples of docs/formats/dds.md, read from the document itself.

#include "core/testing/FormatDocExample.h"
#include "vis/texture/DdsDecoder.h"
#include "vis/texture/DdsWriter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes documented(const char* example)
{
    const std::vector<std::uint8_t> bytes = testing::HexDumpBytes(testing::FormatDocExample("dds.md", example));
    return Bytes(bytes.begin(), bytes.end());
}

std::vector<TextureLevel> levelsOf(const TextureImage& image)
{
    std::vector<TextureLevel> uploads;
    EXPECT_TRUE(DdsDecoder::PlanLevels(image, uploads));
    return uploads;
}

// docs/formats/dds.md, "Worked examples": the DXT1 texture, and "Names": ".rgb.dds" selects RGB.
TEST(DdsFormat, TheDxt1ExampleIsOneBlockOfOneLevel)
{
    const Bytes file = documented("dxt1-dds");
    ASSERT_EQ(file.size(), 136u);
    for (const bool rgbOnly : {true, false}) {
        TextureImage image;
        ASSERT_TRUE(DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), rgbOnly, image));
        EXPECT_EQ(image.format,
                  rgbOnly ? unsigned(GL_COMPRESSED_RGB_S3TC_DXT1_EXT) : unsigned(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
        EXPECT_TRUE(image.compressed);
        EXPECT_EQ(image.width, 4u);
        EXPECT_EQ(image.height, 4u);
        EXPECT_FALSE(image.cube);
        const std::vector<TextureLevel> uploads = levelsOf(image);
        ASSERT_EQ(uploads.size(), 1u); // one stored level: level 0 only
        EXPECT_EQ(uploads[0].size, 8u);
        EXPECT_EQ(Bytes(image.pixels, image.pixels + 8), (Bytes{0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0}));
    }
    // The header is the one the viewer's own writer gives a 4 x 4 DXT1 texture of one level.
    const Bytes green(4 * 4 * 4, 0);
    const Bytes written = DdsWriter::Encode(DdsWriter::Dxt1, 4, 4, {green}, 1);
    ASSERT_EQ(written.size(), file.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 128), Bytes(file.begin(), file.begin() + 128));
}

// docs/formats/dds.md, "Worked examples": the uncompressed texture with both levels stored.
TEST(DdsFormat, TheRgbaExampleHoldsTwoLevels)
{
    const Bytes file = documented("rgba-dds");
    ASSERT_EQ(file.size(), 148u);
    TextureImage image;
    ASSERT_TRUE(DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), false, image));
    EXPECT_EQ(image.format, unsigned(GL_RGBA));
    EXPECT_FALSE(image.compressed);
    EXPECT_EQ(image.levels, 2u);
    const std::vector<TextureLevel> uploads = levelsOf(image);
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].offset, 0u);
    EXPECT_EQ(uploads[0].size, 16u);
    EXPECT_EQ(uploads[1].offset, 16u);
    EXPECT_EQ(uploads[1].size, 4u);
    // Byte for byte what the viewer's writer makes of the same four texels.
    const Bytes texels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(DdsWriter::Encode(DdsWriter::Rgba32, 2, 2, {texels}, 2), file);
}

// docs/formats/dds.md, "Bad data": damaged copies are refused.
TEST(DdsFormat, DamagedCopiesAreRefused)
{
    const struct {
        const char* what;
        void (*damage)(Bytes&);
    } cases[] = {
        {"shorter than the header", [](Bytes& b) { b.resize(127); }},
        {"pixel data short", [](Bytes& b) { b.pop_back(); }},
        {"FourCC DXT2", [](Bytes& b) { b[87] = '2'; }},
        {"width 0", [](Bytes& b) { b[16] = 0; }},
        {"cube map of unequal edges",
         [](Bytes& b) {
             b[12] = 8;
             b[113] = 0xFE;
         }},
    };
    for (const auto& c : cases) {
        Bytes file = documented("dxt1-dds");
        ASSERT_EQ(file.size(), 136u);
        c.damage(file);
        TextureImage image;
        std::vector<TextureLevel> uploads;
        const bool decoded = DdsDecoder::Decode(file.data(), static_cast<unsigned int>(file.size()), false, image);
        EXPECT_FALSE(decoded && DdsDecoder::PlanLevels(image, uploads)) << c.what;
    }
}

} // namespace
} // namespace tamov
