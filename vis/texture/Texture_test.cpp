#include "vis/texture/Texture.h"

#include "vis/texture/DdsWriter.h"
#include "vis/texture/TextureTestSupport.h"

#include <GLES2/gl2ext.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<unsigned char>;
using testing::GlTestContext;
using testing::Rgba;

bool hasS3tc()
{
    return GlTestContext::hasExtension("GL_EXT_texture_compression_s3tc");
}

Bytes solid(unsigned int w, unsigned int h, Rgba c)
{
    Bytes out(size_t(w) * h * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        out[i] = c.r;
        out[i + 1] = c.g;
        out[i + 2] = c.b;
        out[i + 3] = c.a;
    }
    return out;
}

// A w x h image of four quadrants; quadrant 0 holds the first rows' first half.
Bytes quadrants(unsigned int w, unsigned int h, const Rgba (&colours)[4])
{
    Bytes out(size_t(w) * h * 4);
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x) {
            const Rgba& c = colours[(y >= h / 2) * 2 + (x >= w / 2)];
            std::memcpy(&out[4 * (size_t(y) * w + x)], &c, 4);
        }
    return out;
}

GLint parameter(GLenum target, GLuint texture, GLenum name)
{
    GLint value = 0;
    glBindTexture(target, texture);
    glGetTexParameteriv(target, name, &value);
    glBindTexture(target, 0);
    return value;
}

using TextureTest = testing::TextureCacheTest;

TEST_F(TextureTest, Dxt1WithNineLevelsIsACompleteTrilinearRgbTexture)
{
    if (!hasS3tc())
        GTEST_SKIP() << "no S3TC";
    const Rgba colour{200, 100, 48, 255};
    Texture* t = load("x.rgb.dds", DdsWriter::Encode(DdsWriter::Dxt1, 256, 256, {solid(256, 256, colour)}, 9));
    ASSERT_NE(0u, t->texId());
    EXPECT_FALSE(t->hasAlpha());
    EXPECT_FALSE(t->isCube());
    EXPECT_EQ(256u, t->width());
    EXPECT_EQ(256u, t->height());
    // 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8 bytes of levels; the raw file is let go.
    EXPECT_EQ(43704u, t->size());
    EXPECT_EQ(GL_LINEAR_MIPMAP_LINEAR, parameter(GL_TEXTURE_2D, t->texId(), GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_2D, t->texId(), GL_TEXTURE_MAG_FILTER));
    // 256 texels over 64 pixels is LOD 2; a bias of 6 reaches the 1 x 1 level. A level missing
    // anywhere makes the texture incomplete, which samples as opaque black.
    for (float bias : {0.0f, 6.0f}) {
        drawer->draw(t->texId(), bias);
        EXPECT_PRED3(testing::near, colour, GlTestContext::readPixel(32, 32), 8) << "bias " << bias;
    }
}

struct DrawCase {
    const char* what;
    DdsWriter::Format format;
    const char* name;
    bool alpha;    // hasAlpha()
    int tolerance; // RGB 5:6:5 endpoints and interpolation: a few steps of 8 and 4
};

class TextureDrawTest : public testing::TextureCacheTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(TextureDrawTest, DecodedPixelsDrawAsTheSourceColours)
{
    const DrawCase& c = GetParam();
    if (c.format != DdsWriter::Rgba32 && !hasS3tc())
        GTEST_SKIP() << "no S3TC";
    // Quadrants of 8 x 8 texels are whole 4 x 4 blocks, so each block is one colour.
    Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {255, 255, 255, 0}};
    if (c.format == DdsWriter::Dxt1)
        for (Rgba& colour : colours)
            colour.a = 255; // DXT1 as written here keeps no alpha
    Texture* t = load(c.name, DdsWriter::Encode(c.format, 16, 16, {quadrants(16, 16, colours)}, 1));
    ASSERT_NE(0u, t->texId());
    EXPECT_EQ(c.alpha, t->hasAlpha());
    EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_2D, t->texId(), GL_TEXTURE_MIN_FILTER)) << "one stored level";

    drawer->draw(t->texId());
    // 16 texels over 64 pixels: the middle of each 32 x 32 pixel quadrant is deep inside it.
    const int centres[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
    for (int q = 0; q < 4; ++q)
        EXPECT_PRED3(testing::near, colours[q], GlTestContext::readPixel(centres[q][0], centres[q][1]), c.tolerance)
            << "quadrant " << q;
}

INSTANTIATE_TEST_SUITE_P(Formats, TextureDrawTest,
                         ::testing::Values(
                             // DXT5 keeps 8-bit alpha endpoints, so uniform alpha comes back exactly.
                             DrawCase{"dxt5", DdsWriter::Dxt5, "quad.dds", true, 8},
                             // DXT1 without ".rgb.dds" is uploaded as RGBA DXT1.
                             DrawCase{"dxt1", DdsWriter::Dxt1, "quad.DDS", true, 8},
                             // Uncompressed pixels come back exactly.
                             DrawCase{"rgba", DdsWriter::Rgba32, "quad.rgba.dds", true, 0}),
                         [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.what); });

TEST_F(TextureTest, LevelsBeyondTheStoredOnesComeFromTheStartOfTheLastStoredLevel)
{
    // 64 x 64 RGBA with 3 stored levels, made by hand: level 0 red, level 1 green, level 2 blue in
    // its first 4 rows and yellow below. Level 3 (8 x 8) is exactly those first 4 rows of 16 texels.
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    Bytes file = DdsWriter::Encode(DdsWriter::Rgba32, 64, 64, {solid(64, 64, red)}, 3);
    ASSERT_EQ(128u + 16384 + 4096 + 1024, file.size());
    const Bytes level1 = solid(32, 32, green);
    Bytes level2 = solid(16, 16, yellow);
    const Bytes blueRows = solid(16, 4, blue);
    std::copy(blueRows.begin(), blueRows.end(), level2.begin());
    std::copy(level1.begin(), level1.end(), file.begin() + 128 + 16384);
    std::copy(level2.begin(), level2.end(), file.begin() + 128 + 16384 + 4096);

    Texture* t = load("levels.dds", file);
    ASSERT_NE(0u, t->texId());
    // 64 texels over 64 pixels: the bias is the level.
    struct {
        float bias;
        int y;
        Rgba colour;
    } samples[] = {
        {0, 32, red},    {1, 32, green}, {2, 4, blue}, // level 2's first rows are at the bottom
        {2, 60, yellow}, {3, 60, blue},                // levels 3 to 6 repeat level 2's first bytes: all blue
        {4, 60, blue},   {6, 60, blue},
    };
    for (const auto& s : samples) {
        drawer->draw(t->texId(), s.bias);
        EXPECT_PRED3(testing::near, s.colour, GlTestContext::readPixel(32, s.y), 2) << "bias " << s.bias;
    }
}

TEST_F(TextureTest, CubeMapUploadsSixFacesInOrder)
{
    const Rgba colours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                             {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    std::vector<Bytes> faces;
    for (const Rgba& c : colours)
        faces.push_back(solid(8, 8, c));
    Texture* t = load("sky.dds", DdsWriter::Encode(DdsWriter::Rgba32, 8, 8, faces, 1));
    ASSERT_NE(0u, t->texId());
    EXPECT_TRUE(t->isCube());
    EXPECT_EQ(6u * 8 * 8 * 4, t->size());
    // +X, -X, +Y, -Y, +Z, -Z.
    const float directions[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face) {
        drawer->drawCube(t->texId(), directions[face][0], directions[face][1], directions[face][2]);
        EXPECT_EQ(colours[face], GlTestContext::readPixel(32, 32)) << "face " << face;
    }
}

struct BadFile {
    const char* what;
    std::function<void(Bytes&)> damage;
};

class TextureRefusalTest : public testing::TextureCacheTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(TextureRefusalTest, IsSkippedWithOneMessageAndNoImage)
{
    Bytes file = DdsWriter::Encode(DdsWriter::Rgba32, 8, 8, {solid(8, 8, {1, 2, 3, 4})}, 0);
    GetParam().damage(file);
    Texture* t = load("bad.dds", file);
    EXPECT_EQ(0u, t->texId());
    EXPECT_EQ(0u, t->size()) << "the raw bytes are let go";
    frame();
    t->texId();
    EXPECT_EQ("Skipping bad texture bad.dds.", log.text());
}

void putWord(Bytes& file, unsigned int offset, unsigned int value)
{
    for (int i = 0; i < 4; ++i)
        file[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

INSTANTIATE_TEST_SUITE_P(Files, TextureRefusalTest,
                         ::testing::Values(
                             // Uncompressed pixels with blue first are not swizzled into RGBA.
                             BadFile{"blue_first",
                                     [](Bytes& f) {
                                         putWord(f, 92, 0x00FF0000);
                                         putWord(f, 100, 0x000000FF);
                                     }},
                             // DXT2 (premultiplied alpha) is outside the subset.
                             BadFile{"dxt2",
                                     [](Bytes& f) {
                                         putWord(f, 80, 0x4);
                                         std::memcpy(&f[84], "DXT2", 4);
                                     }},
                             // Shorter than its stored levels: nothing may be read past the end.
                             BadFile{"short_levels", [](Bytes& f) { f.resize(f.size() - 1); }},
                             // Shorter than the header.
                             BadFile{"short_header", [](Bytes& f) { f.resize(100); }},
                             // Claims larger levels than the file holds.
                             BadFile{"larger_than_its_data",
                                     [](Bytes& f) {
                                         putWord(f, 16, 16);
                                         putWord(f, 12, 16);
                                     }}),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.what); });

TEST_F(TextureTest, FromMemoryUploadsAtOnce)
{
    const Rgba colours[4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
    const Bytes pixels = quadrants(16, 16, colours);
    Texture t("waves.rgba.dds", 16, 16, GL_RGBA, false, pixels.data(), static_cast<int>(pixels.size()), 32, 1, 1, false,
              log);
    ASSERT_NE(0u, t.texId());
    EXPECT_EQ(16u * 16 * 4, t.size());
    drawer->draw(t.texId());
    EXPECT_EQ(colours[0], GlTestContext::readPixel(16, 16));
    EXPECT_EQ(colours[3], GlTestContext::readPixel(48, 48));
}

TEST_F(TextureTest, FromMemoryWithAPixelSizeGlWouldOverreadIsRefused)
{
    // GL reads 4 bytes per GL_RGBA pixel whatever the caller says: 8 bits per pixel would let it
    // read four times the data given.
    const Bytes pixels(16 * 16, 0);
    Texture t("waves.rgba.dds", 16, 16, GL_RGBA, false, pixels.data(), static_cast<int>(pixels.size()), 8, 1, 1, false,
              log);
    EXPECT_EQ(0u, t.texId());
    EXPECT_EQ("Skipping bad texture waves.rgba.dds.", log.text());
}

TEST_F(TextureTest, NoStoredLevelWithinTheLargestTextureIsSkippedWithOneMessage)
{
    GlCapabilities small;
    small.maxTextureSize = 8;
    remake(ProcessingMode::WorkerThread, small);
    Texture* t = load("big.dds", DdsWriter::Encode(DdsWriter::Dxt5, 16, 16, {solid(16, 16, {1, 2, 3, 4})}, 1));
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(0u, t->texId());
    }
    EXPECT_EQ("Skipping texture big.dds: none of its levels fits the GPU's largest texture of 8 pixels.\n", log.text());
    EXPECT_EQ(0u, t->size());
}

TEST_F(TextureTest, WithoutNpotMipMapsANpotTextureClampsAndStillDraws)
{
    GlCapabilities webgl1;
    webgl1.npotMipmaps = false;
    remake(ProcessingMode::WorkerThread, webgl1);
    const Rgba colour{40, 160, 80, 255};
    Texture* t = load("npot.dds", DdsWriter::Encode(DdsWriter::Rgba32, 12, 6, {solid(12, 6, colour)}));
    ASSERT_NE(0u, t->texId());
    EXPECT_EQ(GL_LINEAR, parameter(GL_TEXTURE_2D, t->texId(), GL_TEXTURE_MIN_FILTER));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, parameter(GL_TEXTURE_2D, t->texId(), GL_TEXTURE_WRAP_S));
    EXPECT_EQ(GL_CLAMP_TO_EDGE, parameter(GL_TEXTURE_2D, t->texId(), GL_TEXTURE_WRAP_T));
    EXPECT_EQ(12u * 6 * 4, t->size()) << "level 0 alone";
    drawer->draw(t->texId());
    EXPECT_EQ(colour, GlTestContext::readPixel(32, 32));
}

} // namespace
} // namespace tamov
