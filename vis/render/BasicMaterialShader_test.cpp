/*
 * Draws quads through the factory's material programs in the fixture's GL context and reads pixels
 * back. The checks cover the colour source of each pattern, the alpha split between passes,
 * range-by-range highlighting, which items canDraw accepts, and that the factory caches programs.
 * drawItem follows the call order the shader needs: bind, light, material, model matrix, draw,
 * unbind. Every case builds its own RenderItem around a mesh from patternQuad or the test support.
 */
#include "vis/render/BasicMaterialShader.h"

#include "vis/render/RenderItem.h"
#include "vis/render/RenderTestSupport.h"
#include "vis/render/ShaderFactory.h"

#include <gtest/gtest.h>

namespace tamov {
namespace {

using testing::Byte;
using testing::GlTestContext;
using testing::Rgba;
using testing::TestTexture;

// A full-view quad of any vertex pattern; every vertex has the same normal, colour and uv rules.
std::unique_ptr<Mesh> patternQuad(unsigned char pattern, glm::vec3 normal = glm::vec3(0, 0, 1),
                                  glm::vec4 vertexColour = glm::vec4(0, 1, 0, 1))
{
    // Corners of the whole clip square at z 0; with identity matrices the quad covers the view.
    const float positions[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    // v runs from 1 at the bottom to 0 at the top.
    const float uvs[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    std::vector<float> normals;
    std::vector<float> colours;
    for (int v = 0; v < 4; ++v) {
        normals.insert(normals.end(), {normal.x, normal.y, normal.z});
        colours.insert(colours.end(), {vertexColour.r, vertexColour.g, vertexColour.b, vertexColour.a});
    }
    // Two triangles share the diagonal from vertex 0 to vertex 2.
    const unsigned int indices[6] = {0, 1, 2, 0, 2, 3};
    std::unique_ptr<Mesh> m(new Mesh());
    m->setVertexData(Position, 4, positions);
    // Bits 2, 4 and 8 are normal, per-vertex colour and uv; pattern 1 is position only.
    if (pattern & 2)
        m->setVertexData(Normal, 4, normals.data());
    if (pattern & 4)
        m->setVertexData(PerVertexColor, 4, colours.data());
    if (pattern & 8)
        m->setVertexData(Uv, 4, uvs);
    m->setIndices(2, indices);
    m->optimize(nullptr);
    m->upload();
    return m;
}

class BasicMaterialShaderTest : public testing::RenderTest {
protected:
    // The factory makes GL objects: only once the fixture's context is current.
    void SetUp() override
    {
        RenderTest::SetUp();
        // The factory is created after RenderTest::SetUp, once the context exists.
        factoryPtr.reset(new ShaderFactory(Logger::Standard()));
    }
    void TearDown() override
    {
        // The factory is released before the context is torn down, so its programs go while GL is
        // still usable.
        factoryPtr.reset();
        RenderTest::TearDown();
    }

    // Draws item with its shader for (pattern, pass) and the light at lightPos; returns the centre.
    Rgba drawItem(const RenderItem& item, bool opaque, const FeatureInfo& highlight = FeatureInfo(),
                  glm::vec3 lightPos = glm::vec3(0, 0, 1000))
    {
        glClear(GL_COLOR_BUFFER_BIT);
        // The program comes from the mesh's own pattern, so canDraw's pattern match holds.
        const BasicMaterialShader* shader = factory().getMaterialShader(item.mesh->vertexPattern(), opaque);
        EXPECT_TRUE(shader->usable());
        // The mesh is set up before bind, as every draw in these tests does.
        item.mesh->setup();
        shader->bind(glm::mat4(1.0f));
        shader->setLight(lightPos);
        shader->setMaterial(item.texture.get(), item.color);
        shader->setModelMat(item.model);
        shader->draw(&item, highlight);
        shader->unbind();
        return GlTestContext::readPixel(32, 32);
    }

    std::unique_ptr<ShaderFactory> factoryPtr;
    ShaderFactory& factory() { return *factoryPtr; }
};

TEST_F(BasicMaterialShaderTest, EachVertexPatternTakesItsColourFromTheRightSource)
{
    std::unique_ptr<TestTexture> texture = TestTexture::FromPixels("green.rgb.dds", 4, 4,
                                                                   TestTexture::Solid(4, 4, {10, 200, 30, 255}));
    TestTexture pending("pending.dds"); // no bytes yet: no GL name
    // Six solid faces; the cube is only used to check that the placeholder shows instead.
    const Rgba faces[6] = {{1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255},
                           {1, 2, 3, 255}, {1, 2, 3, 255}, {1, 2, 3, 255}};
    std::unique_ptr<TestTexture> cube = TestTexture::Cube("cube.rgb.dds", 4, faces);
    const glm::vec4 diffuse(0.4f, 0.2f, 0.1f, 1.0f);
    // Lit: the light straight above a surface facing up gives attenuation 1 + 0.5 (the headlight
    // and half of the light from above), so ndotl = 0.2 + 0.8 * 1.5 = 1.4; facing down gives 0.2;
    // facing sideways to a light on the side gives 1.0.
    struct Case {
        const char* what;
        unsigned char pattern;
        Texture* texture;
        glm::vec3 normal;
        glm::vec3 light;
        Rgba expected;
    };
    // Each channel times 1.4 stays below 1, so no clamping blurs the expectation.
    const Rgba lit14 = {static_cast<std::uint8_t>(Byte(0.4 * 1.4)), static_cast<std::uint8_t>(Byte(0.2 * 1.4)),
                        static_cast<std::uint8_t>(Byte(0.1 * 1.4)), 255};
    const Rgba lit02 = {static_cast<std::uint8_t>(Byte(0.4 * 0.2)), static_cast<std::uint8_t>(Byte(0.2 * 0.2)),
                        static_cast<std::uint8_t>(Byte(0.1 * 0.2)), 255};
    // Pattern 1 with diffuse (0.4, 0.2, 0.1) gives 0.4*255 = 102, 0.2*255 = 51 and 0.1*255 = 25.5,
    // which rounds to 26. Pattern 5 adds the green vertex colour, 9 adds uv, and 13 adds both. The
    // side light gives ndotl 1.0, so the diffuse colour comes through unchanged.
    const Case cases[] = {
        {"diffuse colour", 1, nullptr, {0, 0, 1}, {0, 0, 1000}, {102, 51, 26, 255}},
        {"per-vertex colour wins over diffuse", 5, nullptr, {0, 0, 1}, {0, 0, 1000}, {0, 255, 0, 255}},
        {"texture wins over diffuse", 9, texture.get(), {0, 0, 1}, {0, 0, 1000}, {10, 200, 30, 255}},
        {"texture wins over per-vertex colour", 13, texture.get(), {0, 0, 1}, {0, 0, 1000}, {10, 200, 30, 255}},
        {"a texture still loading shows the grey placeholder",
         9,
         &pending,
         {0, 0, 1},
         {0, 0, 1000},
         {221, 221, 221, 255}},
        {"a cube map cannot be bound as albedo: placeholder, and no GL error",
         9,
         cube.get(),
         {0, 0, 1},
         {0, 0, 1000},
         {221, 221, 221, 255}},
        {"lit, facing the light and the sky", 3, nullptr, {0, 0, 1}, {0, 0, 1000}, lit14},
        {"lit, facing away from both", 3, nullptr, {0, 0, -1}, {0, 0, 1000}, lit02},
        {"lit, facing a light on the side", 3, nullptr, {1, 0, 0}, {1000, 0, 0}, {102, 51, 26, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Mesh> mesh = patternQuad(c.pattern, c.normal);
        RenderItem item;
        item.mesh = mesh.get();
        item.texture = c.texture;
        item.color = diffuse;
        // The second drawItem only runs to print the colour when the check fails.
        EXPECT_PRED3(testing::near, c.expected, drawItem(item, true, FeatureInfo(), c.light), 2)
            << "got " << drawItem(item, true, FeatureInfo(), c.light);
    }
}

TEST_F(BasicMaterialShaderTest, AlphaSplitsBetweenThePassesAt095)
{
    // A white quad of pattern 1 whose alpha alone changes from case to case; the test counts a red
    // of 255 as drawn.
    std::unique_ptr<Mesh> mesh = patternQuad(1);
    struct Case {
        float alpha;
        bool opaquePass;
        bool drawn;
    };
    const Case cases[] = {
        {0.5f, true, false},  // translucent fragments are not the opaque pass's
        {0.5f, false, true},  // ... but the translucent pass's
        {1.0f, true, true},   // solid fragments belong to the opaque pass
        {1.0f, false, false}, // ... and never to the translucent one
        {0.95f, true, true},  // exactly 0.95 survives in both passes
        {0.95f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alpha << (c.opaquePass ? " opaque" : " translucent"));
        RenderItem item;
        item.mesh = mesh.get();
        item.color = glm::vec4(1.0f, 1.0f, 1.0f, c.alpha);
        // All cases share the one mesh; only the colour's alpha and the pass differ.
        EXPECT_EQ(c.drawn, drawItem(item, c.opaquePass).r == 255);
    }
}

TEST_F(BasicMaterialShaderTest, HighlightTintsTheMatchingFeatureRangeByRange)
{
    const FeatureInfo left(3, 17);
    const FeatureInfo right(3, 18);
    // Two ranges side by side; the samples at x 16 and 48 fall in the left and the right one.
    std::unique_ptr<Mesh> mesh = testing::RangedMesh({{-1, -1, 0, 1}, {0, -1, 1, 1}}, {left, right});
    ASSERT_EQ(2u, mesh->ranges().size());
    // mix(blue, opaque red, 0.3) = (0.3, 0, 0.7, 1).
    const Rgba plain = {0, 0, 255, 255};
    const Rgba tinted = {static_cast<std::uint8_t>(Byte(0.3)), 0, static_cast<std::uint8_t>(Byte(0.7)), 255};
    struct Case {
        const char* what;
        FeatureInfo own;
        FeatureInfo highlight;
        Rgba left;
        Rgba right;
    };
    const Case cases[] = {
        {"the left range's feature", {}, left, tinted, plain},
        {"the right range's feature", {}, right, plain, tinted},
        {"the class ID counts as well", {}, {4, 17}, plain, plain},
        {"nothing highlighted", {}, {}, plain, plain},
        {"an item's own feature tints all of it, whatever its ranges", left, left, tinted, tinted},
        {"an item's own feature that is not highlighted", right, left, plain, plain},
    };
    // One program serves every case, because bind resets its caches each time.
    const BasicMaterialShader* shader = factory().getMaterialShader(1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderItem item;
        item.mesh = mesh.get();
        item.color = glm::vec4(0, 0, 1, 1);
        item.feature = c.own;
        glClear(GL_COLOR_BUFFER_BIT);
        mesh->setup();
        shader->bind(glm::mat4(1.0f));
        // No texture: pattern 1 has no sampler, so only the blue colour is sent.
        shader->setMaterial(nullptr, item.color);
        shader->setModelMat(item.model);
        shader->draw(&item, c.highlight);
        shader->unbind();
        EXPECT_PRED3(testing::near, c.left, GlTestContext::readPixel(16, 32), 1);
        EXPECT_PRED3(testing::near, c.right, GlTestContext::readPixel(48, 32), 1);
    }
}

TEST_F(BasicMaterialShaderTest, AcceptsItemsOfItsPatternAndPass)
{
    std::unique_ptr<Mesh> plain = patternQuad(1);
    std::unique_ptr<Mesh> textured = patternQuad(9);
    TestTexture water("BUILTIN_WATER_SHADER_lake");
    // One character short of the water prefix, so it counts as an ordinary texture.
    TestTexture waterLookalike("BUILTIN_WATER_SHADE.dds");
    struct Case {
        const char* what;
        Mesh* mesh;
        Texture* texture;
        float alpha;
        bool opaqueShader;
        bool translucentShader;
    };
    const Case cases[] = {
        {"opaque item: opaque pass only", plain.get(), nullptr, 1.0f, true, false},
        {"translucent item: both passes, one half each", plain.get(), nullptr, 0.5f, true, true},
        {"another pattern belongs to another program", textured.get(), nullptr, 1.0f, false, false},
        {"water belongs to the water program", plain.get(), &water, 1.0f, false, false},
        {"only the full 20-character prefix marks water", plain.get(), &waterLookalike, 1.0f, true, false},
    };
    const BasicMaterialShader* opaque = factory().getMaterialShader(1, true);
    const BasicMaterialShader* translucent = factory().getMaterialShader(1, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderItem item;
        item.mesh = c.mesh;
        item.texture = c.texture;
        item.color = glm::vec4(1, 1, 1, c.alpha);
        EXPECT_EQ(c.opaqueShader, opaque->canDraw(&item));
        EXPECT_EQ(c.translucentShader, translucent->canDraw(&item));
    }
}

TEST_F(BasicMaterialShaderTest, FactoryKeepsOneProgramPerPatternAndPass)
{
    EXPECT_EQ(factory().getMaterialShader(9, true), factory().getMaterialShader(9, true));
    EXPECT_NE(factory().getMaterialShader(9, true), factory().getMaterialShader(9, false));
    // 31 sets all five pattern bits.
    EXPECT_TRUE(factory().getMaterialShader(31, false)->usable());
    EXPECT_EQ(nullptr, factory().getMaterialShader(32, true)) << "64 slots hold patterns 0 to 31 only";
}

} // namespace
} // namespace tamov
