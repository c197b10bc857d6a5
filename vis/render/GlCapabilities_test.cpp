/*
 * Checks HasExtension, scope stacking and reportTo without GL, then uses a 128 x 128 Mesa context.
 * In that context it draws one scene twice: once under a limited record with full-size textures,
 * and once under a full record with textures shrunk ahead of time. The two read-backs must match
 * pixel for pixel within a tolerance. A last test builds every program without fragment highp.
 * drawScene opens a GlCapabilitiesScope before making its factory, so mesh uploads and shader
 * builds both see the record in force.
 */
#include "vis/render/GlCapabilities.h"

#include "vis/render/BasicMaterialShader.h"
#include "vis/render/GlCapabilitiesScope.h"
#include "vis/render/IdShader.h"
#include "vis/render/RenderItem.h"
#include "vis/render/RenderTestSupport.h"
#include "vis/render/ShaderFactory.h"
#include "vis/render/SkyShader.h"
#include "vis/render/WaterShader.h"
#include "vis/texture/DdsDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>

namespace tamov {
namespace {

using testing::CaptureLogger;
using testing::GlTestContext;
using testing::Rgba;
using testing::TestTexture;
using Bytes = std::vector<unsigned char>;

TEST(GlCapabilities, ExtensionsMatchWholeNamesOnly)
{
    const struct {
        const char* list;
        const char* name;
        bool found;
        const char* why;
    } cases[] = {
        {"GL_A GL_OES_element_index_uint GL_B", "GL_OES_element_index_uint", true, "in the middle"},
        {"GL_OES_element_index_uint", "GL_OES_element_index_uint", true, "alone"},
        {"GL_OES_element_index_uint_extra", "GL_OES_element_index_uint", false, "a longer name"},
        {"XGL_OES_element_index_uint", "GL_OES_element_index_uint", false, "inside another name"},
        {"GL_WEBGL_compressed_texture_s3tc_srgb GL_WEBGL_compressed_texture_s3tc", "GL_WEBGL_compressed_texture_s3tc",
         true, "after a longer name that starts the same"},
        {nullptr, "GL_X", false, "no list"},
        {"GL_X", "", false, "no name"},
    };
    // A null list and an empty name also come back false.
    for (const auto& c : cases)
        EXPECT_EQ(c.found, GlCapabilities::HasExtension(c.list, c.name)) << c.why;
}

TEST(GlCapabilities, ScopesStackAndEnd)
{
    GlCapabilities phone;
    phone.s3tc = false;
    EXPECT_TRUE(GlCapabilities::Current().s3tc) << "outside any scope: a full context";
    {
        const GlCapabilitiesScope outer(phone);
        EXPECT_FALSE(GlCapabilities::Current().s3tc);
        {
            const GlCapabilitiesScope inner(GlCapabilities{});
            EXPECT_TRUE(GlCapabilities::Current().s3tc);
        }
        EXPECT_FALSE(GlCapabilities::Current().s3tc) << "the outer scope is back";
    }
    EXPECT_TRUE(GlCapabilities::Current().s3tc);
}

TEST(GlCapabilities, OnlyAMissingS3tcIsReported)
{
    GlCapabilities phone;
    phone.s3tc = false;
    phone.elementIndexUint = false;
    // Collects each level and line so that the single report can be compared exactly.
    struct : Logger {
        std::vector<std::pair<Level, std::string>> lines;
        void notify(Level level, const char* text) override { lines.emplace_back(level, text); }
    } log;
    GlCapabilities{}.reportTo(log);
    EXPECT_TRUE(log.lines.empty()) << "a full context";
    phone.reportTo(log);
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_EQ(Logger::Info, log.lines[0].first);
    EXPECT_EQ("Textures are decoded on the CPU: the GPU has no S3TC texture compression.\n", log.lines[0].second);
}

class GlCapabilitiesTest : public testing::RenderTest {
protected:
    // 128 x 128 pixels, so readPixels index p is column p % 128 and row p / 128.
    GlCapabilitiesTest() : RenderTest(128, 128) {}
};

TEST_F(GlCapabilitiesTest, MesaOffersWhatTheViewerUsesAtMost)
{
    // Queried from the live context, with no scope in force.
    const GlCapabilities c = GlCapabilities::Query();
    EXPECT_TRUE(c.s3tc);
    EXPECT_TRUE(c.elementIndexUint);
    EXPECT_TRUE(c.npotMipmaps);
    EXPECT_TRUE(c.fragmentHighp);
    EXPECT_GE(c.maxTextureSize, 4096u);
    EXPECT_GE(c.maxCubeMapSize, 4096u);
    // The viewer samples one texture at a time (unit 0) and never from a vertex shader.
    EXPECT_GE(c.textureUnits, 8u);
}

// A grid of more vertices than 16-bit indices reach, its triangles shuffled so that runs of them
// use vertices from all over the grid, each vertex with a colour of its own; over the left half.
std::unique_ptr<Mesh> wideGrid()
{
    // 260 * 260 = 67600 vertices, more than 65535, so 16-bit indices alone cannot reach them all.
    constexpr int Edge = 260; // 67600 vertices
    std::vector<float> positions, colours;
    // A fixed seed makes the colours and the shuffle the same on every run.
    std::mt19937 random(11);
    for (int y = 0; y < Edge; ++y) {
        for (int x = 0; x < Edge; ++x) {
            // x spans -1 to 0 (the left half) and y spans -1 to 1.
            positions.insert(positions.end(), {-1.0f + x / float(Edge - 1), -1.0f + 2.0f * y / float(Edge - 1), 0});
            // Blue rises with x from 0 to 1 across the grid.
            colours.insert(colours.end(), {(random() % 256) / 255.0f, (random() % 256) / 255.0f, x / 259.0f, 1});
        }
    }
    std::vector<std::array<unsigned int, 3>> triangles;
    for (unsigned int y = 0; y + 1 < Edge; ++y) {
        for (unsigned int x = 0; x + 1 < Edge; ++x) {
            const unsigned int v = y * Edge + x;
            // Two triangles per cell, 259 * 259 * 2 = 134162 in all.
            triangles.push_back({v, v + 1, v + Edge + 1});
            triangles.push_back({v, v + Edge + 1, v + Edge});
        }
    }
    std::shuffle(triangles.begin(), triangles.end(), random);
    std::vector<unsigned int> indices;
    for (const auto& t : triangles)
        indices.insert(indices.end(), t.begin(), t.end());
    auto mesh = std::make_unique<Mesh>();
    mesh->setVertexData(Position, Edge * Edge, positions.data());
    mesh->setVertexData(PerVertexColor, Edge * Edge, colours.data());
    mesh->setIndices(static_cast<int>(triangles.size()), indices.data());
    mesh->optimize(nullptr);
    mesh->upload();
    return mesh;
}

// edge x edge RGBA: colour gradients, alpha 255 or 128 per 4 x 4 block so that both passes draw.
Bytes gradient(unsigned int edge, bool alpha)
{
    // Alpha is 128 where x / 4 + y / 4 is odd, a 4 x 4 checker. For example, at edge 16, x = 8 and
    // y = 0 give red 127.
    Bytes out;
    for (unsigned int y = 0; y < edge; ++y)
        for (unsigned int x = 0; x < edge; ++x)
            out.insert(out.end(),
                       {static_cast<unsigned char>(x * 255 / edge), static_cast<unsigned char>(y * 255 / edge),
                        static_cast<unsigned char>((x ^ y) * 255 / edge),
                        static_cast<unsigned char>(alpha && (x / 4 + y / 4) % 2 ? 128 : 255)});
    return out;
}

// DXT5 blocks rewritten as DXT3: the alpha half becomes explicit 4-bit alpha (255 -> 15, 128 -> 8).
Bytes asDxt3(Bytes dds, const std::vector<Bytes>& levels)
{
    // Offset 84 holds the FourCC of a DDS file's pixel format.
    std::memcpy(&dds[84], "DXT3", 4);
    size_t at = DdsDecoder::HeaderSize;
    for (unsigned int l = 0, edge = 0; l < levels.size(); ++l) {
        // Each level's edge comes back from its RGBA byte count: bytes / 4 pixels, then the square
        // root.
        edge = static_cast<unsigned int>(std::lround(std::sqrt(levels[l].size() / 4)));
        for (unsigned int by = 0; by < edge; by += 4)
            for (unsigned int bx = 0; bx < edge; bx += 4, at += 16)
                for (unsigned int i = 0; i < 16; i += 2) {
                    auto nibble = [&](unsigned int k) {
                        // Levels smaller than a block repeat their last row and column.
                        const unsigned int x = std::min(bx + k % 4, edge - 1), y = std::min(by + k / 4, edge - 1);
                        return (levels[l][4 * (y * edge + x) + 3] * 15 + 127) / 255;
                    };
                    // The first 8 bytes of each 16-byte block hold two texels' alpha per byte, the
                    // lower-indexed texel in the low nibble; the colour half is kept from the DXT5
                    // encoding.
                    dds[at + i / 2] = static_cast<unsigned char>(nibble(i) | nibble(i + 1) << 4);
                }
    }
    return dds;
}

// A DXT1 file whose blocks all use the three-colour mode (blue below yellow): the lower half of
// each block is the fourth, transparent entry.
Bytes punchThroughDxt1(unsigned int edge)
{
    // The encoder supplies a header of the right size; every block after it is then overwritten.
    Bytes dds = DdsWriter::Encode(DdsWriter::Dxt1, edge, edge, {gradient(edge, false)});
    for (size_t at = DdsDecoder::HeaderSize; at + 8 <= dds.size(); at += 8) {
        const unsigned char block[8] = {0x1F, 0x00, 0xE0, 0xFF, 0x50, 0x90, 0xFF, 0xFF};
        std::memcpy(&dds[at], block, 8);
    }
    return dds;
}

// The levels a file holds from its first: every texture is made from level 0 of edge, or (for the
// picture a smaller largest texture must give) from what its level `skip` would be.
struct TextureFiles {
    std::vector<Bytes> files;
    explicit TextureFiles(unsigned int skip)
    {
        // A 16 x 16 gradient is halved down to 1 x 1, five levels, before skip of them are
        // dropped.
        constexpr unsigned int Edge = 16;
        auto levels = [&](bool alpha) {
            std::vector<Bytes> out{gradient(Edge, alpha)};
            for (unsigned int e = Edge; e > 1; e /= 2)
                out.push_back(DdsWriter::Downsample(out.back(), e, e));
            out.erase(out.begin(), out.begin() + skip);
            return out;
        };
        // skip 1 gives edge 8 and skip 2 gives edge 4, the largest texture the limited contexts of
        // the tests keep.
        const unsigned int edge = Edge >> skip;
        files.push_back(DdsWriter::Encode(DdsWriter::Dxt1, edge, edge, {levels(false).front()}));
        files.push_back(DdsWriter::Encode(DdsWriter::Dxt5, edge, edge, {levels(true).front()}));
        const Bytes dxt5 = DdsWriter::Encode(DdsWriter::Dxt5, edge, edge, {levels(true).front()});
        files.push_back(asDxt3(dxt5, levels(true)));
        files.push_back(punchThroughDxt1(edge));
    }
};

// Draws the wide grid and four DXT textures (DXT1 without alpha, DXT5, DXT3, DXT1 with its
// transparent entry), each pass of the material shaders, under capabilities; reads it back.
std::vector<Rgba> drawScene(const GlCapabilities& capabilities, unsigned int skip)
{
    // The scope comes first, so the factory and every mesh upload below see capabilities.
    const GlCapabilitiesScope scope(capabilities);
    CaptureLogger log;
    // A fresh factory per scene, so its programs are built under this record rather than taken
    // from a cache.
    ShaderFactory factory(log);
    glClear(GL_COLOR_BUFFER_BIT);

    const std::unique_ptr<Mesh> grid = wideGrid();
    const BasicMaterialShader* colours = factory.getMaterialShader(grid->vertexPattern(), true);
    EXPECT_TRUE(colours->usable());
    grid->setup();
    colours->bind(glm::mat4(1.0f));
    colours->setMaterial(nullptr, glm::vec4(1));
    colours->setModelMat(glm::mat4(1.0f));
    // The grid has no highlight, so it is drawn through the plain overload.
    colours->draw(grid.get());
    colours->unbind();

    const char* names[] = {"a.rgb.dds", "b.dds", "c.dds", "d.dds"};
    const TextureFiles files(skip);
    for (int i = 0; i < 4; ++i) {
        TestTexture texture(names[i], log);
        texture.setupRaw(files.files[i].data(), static_cast<unsigned int>(files.files[i].size()));
        // Four 0.5 x 1 quads over the right half: i = 0 and 1 along the bottom, 2 and 3 along the
        // top.
        const float x = (i % 2) * 0.5f, y = (i / 2) * 1.0f - 1.0f;
        const std::unique_ptr<Mesh> quad = testing::QuadMesh(x, y, x + 0.5f, y + 1.0f, 0.0f, true);
        // Both passes, so texels of alpha 255 and of alpha 128 are both drawn.
        for (const bool opaque : {true, false}) {
            const BasicMaterialShader* shader = factory.getMaterialShader(quad->vertexPattern(), opaque);
            EXPECT_TRUE(shader->usable());
            quad->setup();
            shader->bind(glm::mat4(1.0f));
            shader->setMaterial(&texture, glm::vec4(1));
            shader->setModelMat(glm::mat4(1.0f));
            shader->draw(quad.get());
            shader->unbind();
        }
    }
    // The capture logger must stay silent: no refused upload and no failed build.
    EXPECT_EQ("", log.text()) << "nothing refused, every program built";
    return GlTestContext::readPixels();
}

TEST_F(GlCapabilitiesTest, APhoneGpuDrawsThePictureOfAFullOne)
{
    const struct {
        const char* what;
        std::function<void(GlCapabilities&)> limit;
        // Levels the limited context leaves out: the full one draws files starting there.
        unsigned int skip;
        // DXT decoded into 16-bit layouts rounds colours.
        int tolerance;
    } cases[] = {
        {"no S3TC: DXT decoded on the CPU", [](GlCapabilities& c) { c.s3tc = false; }, 0, 6},
        {"no 32-bit indices: the grid drawn in pieces", [](GlCapabilities& c) { c.elementIndexUint = false; }, 0, 0},
        {"no highp in fragment shaders", [](GlCapabilities& c) { c.fragmentHighp = false; }, 0, 0},
        {"largest texture 8: the top level dropped", [](GlCapabilities& c) { c.maxTextureSize = 8; }, 1, 0},
        {"all of them",
         [](GlCapabilities& c) {
             c.s3tc = c.elementIndexUint = c.npotMipmaps = c.fragmentHighp = false;
             c.maxTextureSize = c.maxCubeMapSize = 4;
         },
         2, 6},
    };
    for (const auto& c : cases) {
        // The full context draws files that start at the levels the limited one should drop
        // itself. For example, maxTextureSize 8 against edge 16 drops one level, which is skip 1.
        const std::vector<Rgba> full = drawScene(GlCapabilities{}, c.skip);
        GlCapabilities limited;
        c.limit(limited);
        const std::vector<Rgba> phone = drawScene(limited, 0);
        ASSERT_EQ(full.size(), phone.size());
        int differing = 0;
        for (size_t p = 0; p < full.size(); ++p) {
            // Every differing pixel is counted, but only the first three are reported.
            if (!testing::near(full[p], phone[p], c.tolerance) && differing++ < 3)
                ADD_FAILURE() << c.what << ": pixel " << p % 128 << ", " << p / 128 << " is " << phone[p]
                              << ", a full GPU draws " << full[p];
        }
        EXPECT_EQ(0, differing) << c.what;
        // Pixel (96, 64) lies in the right half, where the textured quads are drawn.
        EXPECT_FALSE(full[64 * 128 + 96] == Rgba()) << c.what << ": the textures were drawn";
    }
}

TEST_F(GlCapabilitiesTest, EveryProgramBuildsWithoutFragmentHighp)
{
    GlCapabilities limited;
    limited.fragmentHighp = false;
    const GlCapabilitiesScope scope(limited);
    CaptureLogger log;
    ShaderFactory factory(log);
    // Only odd patterns, because every mesh has positions and those are bit 0.
    for (unsigned int pattern = 1; pattern < ShaderFactory::PatternCount; pattern += 2)
        for (const bool opaque : {true, false})
            EXPECT_TRUE(factory.getMaterialShader(static_cast<unsigned char>(pattern), opaque)->usable()) << pattern;
    EXPECT_TRUE(factory.getWaterShader()->usable());
    EXPECT_TRUE(factory.getIdShader()->usable());
    EXPECT_TRUE(factory.getSphereMapShader()->usable());
    EXPECT_TRUE(factory.getCubeMapShader()->usable());
    EXPECT_EQ("", log.text());
}

} // namespace
} // namespace tamov
