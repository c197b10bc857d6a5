#include "vis/render/SceneManager.h"

#include "core/camera/Camera.h"
#include "core/camera/IAnimator.h"
#include "vis/render/RenderList.h"
#include "vis/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tamov {
namespace {

using testing::Byte;
using testing::GlTestContext;
using testing::Rgba;
using testing::TestTexture;

const Rgba kSkyBlue = {51, 128, 204, 255};
const Rgba kNothing = {0, 0, 0, 0};

std::uint8_t u8(int v)
{
    return static_cast<std::uint8_t>(v);
}

// Most cases draw in normalised device coordinates: the camera's view-projection is the identity,
// so a quad from (-1, -1) to (1, 1) fills the 64 x 64 view and a smaller z is nearer. No sky, no
// fade: the background is transparent black.
class SceneManagerTest : public testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        scene.reset(new SceneManager(Logger::Standard()));
        scene->setDrawSky(false);
        scene->getVpFadingRenderer()->setFadingColor(0);
        glClearColor(0, 0, 0, 0);
        scene->camera()->setViewProj(glm::mat4(1.0f));
    }
    void TearDown() override
    {
        scene.reset();
        meshes.clear();
        textures.clear();
        RenderTest::TearDown();
    }
    Mesh* quad(float x0, float y0, float x1, float y1, float z = 0.0f, bool uv = false)
    {
        meshes.push_back(testing::QuadMesh(x0, y0, x1, y1, z, uv));
        return meshes.back().get();
    }
    static RenderItem item(Mesh* mesh, glm::vec4 colour, FeatureInfo feature = FeatureInfo(),
                           Texture* texture = nullptr)
    {
        RenderItem i;
        i.mesh = mesh;
        i.color = colour;
        i.feature = feature;
        i.texture = texture;
        return i;
    }
    std::vector<Rgba> frame()
    {
        scene->getMainList()->sort();
        scene->getGroundList()->sort();
        scene->drawMainPass();
        return GlTestContext::readPixels();
    }
    // Window coordinates with y growing downwards, as the pick query takes them.
    static Rgba atWindow(const std::vector<Rgba>& pixels, int x, int y) { return pixels[(63 - y) * 64 + x]; }
    static Rgba at(const std::vector<Rgba>& pixels, int x, int y) { return pixels[y * 64 + x]; }

    std::unique_ptr<SceneManager> scene;
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<TestTexture>> textures;
};

// A 2 x 2 x 2 box about the origin, one normal per face (pattern 3: position and normal).
std::unique_ptr<Mesh> boxMesh()
{
    const float n[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<unsigned int> indices;
    for (int f = 0; f < 6; ++f) {
        const glm::vec3 normal(n[f][0], n[f][1], n[f][2]);
        // Two edges of the face, ordered so that the corners run counter-clockwise seen from outside.
        const glm::vec3 a = std::fabs(normal.z) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
        const glm::vec3 b = glm::cross(normal, a);
        const glm::vec3 corners[4] = {normal - a - b, normal + a - b, normal + a + b, normal - a + b};
        const unsigned int base = static_cast<unsigned int>(positions.size() / 3);
        for (const glm::vec3& c : corners) {
            positions.insert(positions.end(), {c.x, c.y, c.z});
            normals.insert(normals.end(), {normal.x, normal.y, normal.z});
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    std::unique_ptr<Mesh> m(new Mesh());
    m->setVertexData(Position, 24, positions.data());
    m->setVertexData(Normal, 24, normals.data());
    m->setIndices(12, indices.data());
    m->optimize(nullptr);
    m->upload();
    return m;
}

TEST_F(SceneManagerTest, LitBoxIsShadedByTheHeadlightAndTheLightFromAbove)
{
    // Seen from 1000 m away along (0, -1, 1): the light is the eye, so L = (0, -0.7071, 0.7071)
    // all over the box. Top face: attenuation 0.7071 + 0.5 x 1 -> ndotl 0.2 + 0.8 x 1.2071 = 1.1657;
    // front face (-y): attenuation 0.7071 -> ndotl 0.7657. Grey 0.5 becomes 0.5828 and 0.3828.
    std::unique_ptr<Mesh> box = boxMesh();
    const glm::vec3 eye = glm::vec3(0.0f, -1.0f, 1.0f) * (1000.0f / std::sqrt(2.0f));
    *scene->camera() = Camera(eye, glm::vec3(0.0f), glm::vec3(0, 0, 1), 0.25f, 1.0f, 1.0f, 15000.0f);
    scene->setCulling(true);
    scene->setupContext();
    scene->getMainList()->add(item(box.get(), {0.5f, 0.5f, 0.5f, 1.0f}));
    const std::vector<Rgba> pixels = frame();

    auto windowOf = [&](glm::vec3 p) {
        const glm::vec4 clip = scene->camera()->getViewProj() * glm::vec4(p, 1.0f);
        return glm::ivec2(int((clip.x / clip.w + 1) * 32), int((clip.y / clip.w + 1) * 32));
    };
    const glm::ivec2 top = windowOf({0, 0, 1});
    const glm::ivec2 front = windowOf({0, -1, 0});
    ASSERT_GT(top.y, front.y) << "the top face shows above the front face";
    const Rgba topPixel = at(pixels, top.x, top.y);
    const Rgba frontPixel = at(pixels, front.x, front.y);
    const int t = Byte(0.5 * (0.2 + 0.8 * (std::sqrt(0.5) + 0.5)));
    const int f = Byte(0.5 * (0.2 + 0.8 * std::sqrt(0.5)));
    EXPECT_PRED3(testing::near, (Rgba{u8(t), u8(t), u8(t), 255}), topPixel, 2) << topPixel;
    EXPECT_PRED3(testing::near, (Rgba{u8(f), u8(f), u8(f), 255}), frontPixel, 2) << frontPixel;
    EXPECT_EQ(kSkyBlue, at(pixels, 1, 1)) << "the first frame without sky still clears to the sky colour";
    EXPECT_EQ(kNothing, at(frame(), 1, 1)) << "later frames without sky clear to transparent black";
}

TEST_F(SceneManagerTest, TexturedQuadShowsItsTextureTheRightWayUp)
{
    // 4 x 4 texels in 2 x 2 blocks, rows top first: red, green over blue, white.
    std::vector<unsigned char> pixels;
    const Rgba blocks[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Rgba& c = blocks[(y / 2) * 2 + x / 2];
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    textures.push_back(TestTexture::FromPixels("blocks.rgb.dds", 4, 4, pixels));
    scene->getMainList()->add(item(quad(-1, -1, 1, 1, 0, true), {0, 0, 0, 1}, {}, textures.back().get()));
    const std::vector<Rgba> out = frame();
    EXPECT_EQ(blocks[0], atWindow(out, 16, 16)) << "top left";
    EXPECT_EQ(blocks[1], atWindow(out, 48, 16)) << "top right";
    EXPECT_EQ(blocks[2], atWindow(out, 16, 48)) << "bottom left";
    EXPECT_EQ(blocks[3], atWindow(out, 48, 48)) << "bottom right";
}

TEST_F(SceneManagerTest, TranslucentItemsBlendOverOpaqueOnesAndHideBehindThem)
{
    scene->getMainList()->add(item(quad(-1, -1, 1, 1, 0.5f), {0, 0, 1, 1}));    // opaque blue wall
    scene->getMainList()->add(item(quad(-1, -1, 0, 1, 0.0f), {1, 0, 0, 0.5f})); // red glass in front
    scene->getMainList()->add(item(quad(0, -1, 1, 1, 0.9f), {0, 1, 0, 0.5f}));  // green glass behind
    const std::vector<Rgba> out = frame();
    // 0.5 x red + 0.5 x blue; drawn in the opaque pass as well it would be pure red.
    EXPECT_PRED3(testing::near, (Rgba{128, 0, 128, 255}), atWindow(out, 16, 32), 1) << atWindow(out, 16, 32);
    EXPECT_EQ((Rgba{0, 0, 255, 255}), atWindow(out, 48, 32)) << "glass behind the wall is hidden";
}

TEST_F(SceneManagerTest, TextureWithAlphaIsDrawnInTwoHalves)
{
    // Left texels solid red, right texels green at alpha 128: the item is not opaque, so its solid
    // texels come from the opaque pass and the others blend in the translucent pass.
    std::vector<unsigned char> pixels;
    const Rgba solidRed = {255, 0, 0, 255};
    const Rgba glassGreen = {0, 255, 0, 128};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Rgba& c = x < 2 ? solidRed : glassGreen;
            pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
        }
    textures.push_back(TestTexture::FromPixels("half.rgba.dds", 4, 4, pixels));
    scene->getMainList()->add(item(quad(-1, -1, 1, 1, 0.5f), {0, 0, 1, 1}));
    scene->getMainList()->add(item(quad(-1, -1, 1, 1, 0.0f, true), {1, 1, 1, 1}, {}, textures.back().get()));
    const std::vector<Rgba> out = frame();
    EXPECT_EQ((Rgba{255, 0, 0, 255}), atWindow(out, 16, 32));
    // a = 128/255: green 255 x a = 128, blue 255 x (1 - a) = 127.
    EXPECT_PRED3(testing::near, (Rgba{0, 128, 127, 255}), atWindow(out, 48, 32), 1) << atWindow(out, 48, 32);
}

TEST_F(SceneManagerTest, HighlightedFeatureIsTintedRed)
{
    const FeatureInfo left(3, 17);
    meshes.push_back(testing::RangedMesh({{-1, -1, 0, 1}, {0, -1, 1, 1}}, {left, FeatureInfo(3, 18)}));
    scene->getMainList()->add(item(meshes.back().get(), {0, 0, 1, 1}));
    scene->highlightFeature(left);
    const std::vector<Rgba> out = frame();
    // mix(blue, red, 0.3).
    EXPECT_PRED3(testing::near, (Rgba{u8(Byte(0.3)), 0, u8(Byte(0.7)), 255}), atWindow(out, 16, 32), 1);
    EXPECT_EQ((Rgba{0, 0, 255, 255}), atWindow(out, 48, 32));
}

TEST_F(SceneManagerTest, TerrainShowsOnlyWhereNoGroundTileWasDrawn)
{
    // Ground: solid green on the left half, half-transparent white in the top right quarter.
    // Terrain: red over the whole view and nearer than the ground, so only the stencil keeps it out.
    scene->getGroundList()->add(item(quad(-1, -1, 0, 1), {0, 1, 0, 1}));
    scene->getGroundList()->add(item(quad(0, 0, 1, 1), {1, 1, 1, 0.5f}));
    scene->getTerrainList()->add(item(quad(-1, -1, 1, 1, -0.5f), {1, 0, 0, 1}));
    // White at alpha 0.5 over transparent black: (128, 128, 128) and alpha 0.5 x 0 + 0 x 0.5 = 0.
    const Rgba glass = {128, 128, 128, 0};
    struct Case {
        bool background;
        Rgba bottomRight;
    };
    const Case cases[] = {
        {true, {255, 0, 0, 255}}, // the terrain fills the gap between the tiles
        {false, kNothing},        // no terrain at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.background);
        scene->setDrawBackground(c.background);
        const std::vector<Rgba> out = frame();
        EXPECT_EQ((Rgba{0, 255, 0, 255}), atWindow(out, 16, 32)) << "solid ground keeps the terrain out";
        EXPECT_PRED3(testing::near, glass, atWindow(out, 48, 16), 1)
            << "translucent ground keeps it out too: " << atWindow(out, 48, 16);
        EXPECT_EQ(c.bottomRight, atWindow(out, 48, 48));
    }
}

TEST_F(SceneManagerTest, WaterItemsAreDrawnWithTheWaterProgram)
{
    TestTexture water("BUILTIN_WATER_SHADER");
    *scene->camera() = Camera(glm::vec3(0, -5, 20), glm::vec3(0.0f), glm::vec3(0, 0, 1), 60.0f, 1.0f, 1.0f, 100.0f);
    scene->getMainList()->add(item(quad(-50, -50, 50, 50), {1, 0, 0, 1}, {}, &water));
    const Rgba centre = at(frame(), 32, 32);
    EXPECT_GT(centre.b, centre.r) << "water blue, not the item's red: " << centre;
    EXPECT_GT(centre.b, 64) << centre;
}

TEST_F(SceneManagerTest, PickReportsTheFeatureUnderThePixelAndNothingOnEmptyBackground)
{
    // Window quarters (y down): top left ground feature (9, 9); bottom left an item with feature
    // (3, 17); bottom right an item without feature whose ranges are (5, 2) above (5, 1); top right
    // empty.
    const FeatureInfo ground(9, 9);
    const FeatureInfo own(3, 17);
    const FeatureInfo upper(5, 2);
    const FeatureInfo lower(5, 1);
    scene->getGroundList()->add(item(quad(-1, 0, 0, 1), {0, 1, 0, 1}, ground));
    scene->getMainList()->add(item(quad(-1, -1, 0, 0), {1, 0, 0, 1}, own));
    meshes.push_back(testing::RangedMesh({{0, -1, 1, -0.5f}, {0, -0.5f, 1, 0}}, {lower, upper}));
    scene->getMainList()->add(item(meshes.back().get(), {0, 0, 1, 1}));
    const FeatureInfo unset(77, 77);
    struct Case {
        unsigned int x, y;
        FeatureInfo expected;
    };
    const Case cases[] = {
        {16, 48, own},    // an item's own feature
        {48, 56, lower},  // an item without one: the range under the pixel
        {48, 40, upper},  // ... the other range
        {16, 16, ground}, // ground tiles are pickable too
        {48, 16, unset},  // empty background leaves the answer alone
        {31, 16, ground}, // last column of the left half
        {32, 16, unset},  // first column of the right half: exactly the pixel asked, not a neighbour
        {48, 31, unset},  // last row of the top half
        {48, 32, upper},  // first row of the bottom half
        {0, 63, own},     // the view's corners
        {63, 63, lower},
    };
    for (bool sky : {true, false}) {
        scene->setDrawSky(sky);
        frame(); // a change of sky shows in the clear colour from the next frame on
        const std::vector<Rgba> before = frame();
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (sky ? "sky " : "no sky ") << c.x << ", " << c.y);
            FeatureInfo out = unset;
            scene->pickAt(c.x, c.y, 64, 64, out);
            EXPECT_EQ(c.expected, out) << out.classID << ", " << out.featureID;
        }
        EXPECT_EQ(before, frame()) << "picking must leave the next frame as it was";
    }
}

// The window size given is the frame's viewport and the one a pick gives back, whatever viewport
// someone else left set (no read-back of GL state).
TEST_F(SceneManagerTest, FramesAndPicksUseTheWindowSizeGiven)
{
    scene->getMainList()->add(item(quad(-1, -1, 1, 1), {1, 0, 0, 1}, FeatureInfo(1, 1)));
    scene->setViewportSize(64, 64);
    glViewport(0, 0, 8, 8);
    const std::vector<Rgba> pixels = frame();
    EXPECT_EQ(255, at(pixels, 63, 63).r) << "the frame covers the whole window";

    glViewport(0, 0, 8, 8);
    FeatureInfo out;
    scene->pickAt(40, 40, 64, 64, out);
    EXPECT_EQ(FeatureInfo(1, 1), out);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(64, viewport[2]);
    EXPECT_EQ(64, viewport[3]);
}

TEST_F(SceneManagerTest, ThreeHundredFeaturesStackedPickTheLastDrawn)
{
    // Same quad and depth for all; distinct reds fix the sorted order. With a depth test of less
    // or equal the last draw (index 299, colour bytes (43, 1, 0, 0)) wins.
    Mesh* full = quad(-1, -1, 1, 1);
    for (int i = 299; i >= 0; --i)
        scene->getMainList()->add(item(full, {i / 1000.0f, 0, 0, 1}, FeatureInfo(1, i)));
    scene->getMainList()->sort();
    FeatureInfo out;
    scene->pickAt(32, 32, 64, 64, out);
    EXPECT_EQ(FeatureInfo(1, 299), out);
}

// Records what the scene manager does with it; done once told so.
class FakeAnimator : public IAnimator {
public:
    void update() override
    {
        ++updates;
        if (m_camera)
            m_camera->setUp(glm::vec3(1, 0, 0)); // a motion may tilt the camera
        m_doneFlag = finish;
    }
    void attach() override { ++attached; }
    void detach() override { ++detached; }
    Camera* camera() const { return m_camera; }

    bool finish = false;
    int updates = 0;
    int attached = 0;
    int detached = 0;

protected:
    void updateCamera(float) override {}
};

TEST_F(SceneManagerTest, AnimatorIsAttachedAdvancedAndLetGoWhenDone)
{
    FakeAnimator first;
    FakeAnimator second;
    scene->setAnimator(&first);
    EXPECT_EQ(scene->camera(), first.camera());
    EXPECT_EQ(1, first.attached);

    scene->setAnimator(&second);
    EXPECT_EQ(1, first.detached) << "the old animator is detached";
    EXPECT_EQ(1, second.attached);

    scene->preparePass();
    EXPECT_EQ(1, second.updates);
    EXPECT_EQ(&second, scene->getAnimator()) << "not done: kept";

    second.finish = true;
    scene->preparePass();
    EXPECT_EQ(2, second.updates);
    EXPECT_EQ(1, second.detached);
    EXPECT_EQ(nullptr, scene->getAnimator());
    EXPECT_EQ(glm::vec3(0, 0, 1), scene->camera()->getUp()) << "up is z again after the motion";

    scene->preparePass(); // nothing to advance
    EXPECT_EQ(2, second.updates);

    scene->setAnimator(&first);
    first.update(); // tilts the camera
    scene->setAnimator(nullptr);
    EXPECT_EQ(2, first.detached);
    EXPECT_EQ(glm::vec3(0, 0, 1), scene->camera()->getUp());
}

TEST_F(SceneManagerTest, IncompleteWhileAnyListIsAndClearEmptiesAll)
{
    EXPECT_TRUE(scene->pickTargetComplete());
    EXPECT_FALSE(scene->isIncomplete());
    for (RenderList* list : {scene->getMainList(), scene->getGroundList(), scene->getTerrainList()}) {
        list->add(RenderItem());
        list->flagIncomplete();
        EXPECT_TRUE(scene->isIncomplete());
        scene->clear();
        EXPECT_FALSE(scene->isIncomplete());
        EXPECT_EQ(0u, list->count());
    }
}

} // namespace
} // namespace tamov
