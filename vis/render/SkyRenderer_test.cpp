/*
 * Checks the sky geometry arithmetic directly, then draws whole frames through a SceneManager on a
 * GL test context and reads back the centre pixel to see which face or stripe of a test texture
 * the camera looks at. The fixture builds a 16-texel cube map with one solid colour per face and
 * an 8 x 4 equirectangular image. It switches off the background, the watermarks and the fade, so
 * only the sky colours the pixel. Later tests cover the clear-colour fallback, clear() and
 * copying, where each copy must draw with meshes it built itself.
 */
#include "vis/render/SkyRenderer.h"

#include "core/camera/Camera.h"
#include "vis/render/RenderTestSupport.h"
#include "vis/render/SceneManager.h"
#include "vis/render/ShaderFactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tamov {
namespace {

using testing::GlTestContext;
using testing::Rgba;
using testing::TestTexture;

const Rgba kSkyBlue = {51, 128, 204, 255}; // the clear colour (0.2, 0.5, 0.8, 1) as bytes

TEST(SkyRendererGeometry, CubeFacesArePushedOutByHalfATexel)
{
    // 512 texels: s = 0.5 / 512, e = s * 0.5 / (0.5 - s) = 0.000978473...
    const double s = 0.5 / 512;
    // Why this e: a corner direction has 0.5 on two axes and 0.5 + e = 0.25 / (0.5 - s) on the
    // face axis, so it meets the face at 0.5 / (0.5 + e) = 1 - 2s = 1 - 1/512 of the half-width,
    // which is texel 511.5 of 512, the centre of the edge texel.
    const float e = static_cast<float>(s * 0.5 / (0.5 - s));
    EXPECT_NEAR(0.000978, e, 1e-6);
    const std::vector<float> v = SkyRenderer::CubeVertices(512);
    ASSERT_EQ(36u * 6, v.size());
    // Faces y+, y-, x-, x+, z+, z-, six vertices each: (axis, sign).
    const int axis[6] = {1, 1, 0, 0, 2, 2};
    const float sign[6] = {1, -1, -1, 1, 1, -1};
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(::testing::Message() << "face " << f << " vertex " << k);
            // Each vertex is six floats: the position in p[0..2], the uvw direction in p[3..5].
            const float* p = &v[(f * 6 + k) * 6];
            const float* uvw = p + 3;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(0.5f, std::fabs(p[c])) << "corners of the unit cube";
                // Only the face's own axis is pushed out; the other two uvw components equal the
                // position.
                EXPECT_FLOAT_EQ(c == axis[f] ? sign[f] * (0.5f + e) : p[c], uvw[c]);
            }
            EXPECT_EQ(sign[f] * 0.5f, p[axis[f]]) << "the vertex lies on its face";
        }
    }
    // v[4] is the first vertex's uvw.y, and that vertex lies on face y+, so it is 0.5 + e.
    EXPECT_NEAR(0.500978f, v[4], 1e-6f) << "face y+ has uvw.y = 0.500978";
}

TEST(SkyRendererGeometry, SphereRunsFromNadirToZenithWithBothWindings)
{
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<unsigned int> indices;
    SkyRenderer::SphereGeometry(positions, uvs, indices);
    // 33 rings by 33 columns give 1089 vertices; 32 x 32 quads, each as two triangles in both
    // windings, give 4096 triangles.
    ASSERT_EQ(33u * 33 * 3, positions.size());
    ASSERT_EQ(33u * 33 * 2, uvs.size());
    ASSERT_EQ(4096u * 3, indices.size()) << "32 x 32 quads, 4 triangles each";
    EXPECT_LT(*std::max_element(indices.begin(), indices.end()), 33u * 33);
    EXPECT_NEAR(-1.0f, positions[2], 1e-6f) << "first vertex at the nadir";
    EXPECT_EQ(1.0f, uvs[1]) << "the nadir is the bottom of the image";
    EXPECT_NEAR(1.0f, positions[positions.size() - 1], 1e-6f) << "last vertex at the zenith";
    EXPECT_EQ(0.0f, uvs[uvs.size() - 1]) << "the zenith is the top of the image";
    // The second quarter of the first ring row starts at longitude 90 degrees: +y.
    EXPECT_NEAR(0.0f, positions[(33 * 1 + 8) * 3], 1e-6f);
    EXPECT_GT(positions[(33 * 1 + 8) * 3 + 1], 0.0f);
}

class SkyRendererTest : public testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        scene.reset(new SceneManager(Logger::Standard()));
        scene->setDrawBackground(false);
        scene->setDrawWatermarks(false);
        // The default fade (black, alpha 1/255) would take one step off every channel.
        scene->getVpFadingRenderer()->setFadingColor(0);
        const Rgba faces[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                               {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
        // Face colours in the order +X, -X, +Y, -Y, +Z, -Z, as the first drawing test's cases read
        // them.
        cube = TestTexture::Cube("sky.rgb.dds", 16, faces);
        // Two-texel stripes per quarter of longitude; the top half (rows 0-1) above the horizon.
        std::vector<unsigned char> pixels;
        const Rgba above[4] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 200, 255}};
        const Rgba below[4] = {{100, 0, 0, 255}, {0, 100, 0, 255}, {0, 0, 100, 255}, {100, 100, 100, 255}};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 8; ++column) {
                const Rgba* half = row < 2 ? above : below;
                // column / 2 maps the 8 columns onto the 4 colours, two texels for each quarter of
                // longitude.
                const Rgba& c = half[column / 2];
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        sphere = TestTexture::FromPixels("sky.rgb.dds", 8, 4, pixels);
    }
    void TearDown() override
    {
        scene.reset();
        cube.reset();
        sphere.reset();
        RenderTest::TearDown();
    }
    // The centre of a frame seen from the origin along dir (fov 60, square view).
    Rgba lookAlong(glm::vec3 dir)
    {
        *scene->camera() = Camera(glm::vec3(0.0f), dir, glm::vec3(0, 0, 1), 60.0f, 1.0f, 1.0f, 1000.0f);
        scene->drawMainPass();
        // (32, 32) is the centre pixel of the frame.
        return GlTestContext::readPixel(32, 32);
    }

    std::unique_ptr<SceneManager> scene;
    std::unique_ptr<TestTexture> cube;
    std::unique_ptr<TestTexture> sphere;
};

TEST_F(SkyRendererTest, CubeMapColoursTheBackgroundByDirection)
{
    scene->getSkyRenderer()->setTexture(cube.get());
    // The scene is z-up, the cube map y-up: scene (x, y, z) samples the cube along (x, z, y).
    struct Case {
        const char* what;
        glm::vec3 dir;
        Rgba face;
    };
    // Up and down are nudged off exactly +z and -z, which would be parallel to the camera's up
    // vector (0, 0, 1).
    const Case cases[] = {
        {"east: +X", {1, 0, 0}, {255, 0, 0, 255}},    {"west: -X", {-1, 0, 0}, {0, 255, 0, 255}},
        {"up: +Y", {0.001f, 0, 1}, {0, 0, 255, 255}}, {"down: -Y", {0.001f, 0, -1}, {255, 255, 0, 255}},
        {"north: +Z", {0, 1, 0}, {0, 255, 255, 255}}, {"south: -Z", {0, -1, 0}, {255, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.face, lookAlong(c.dir));
    }
}

TEST_F(SkyRendererTest, SphereMapPutsTheImagesLeftEdgeEastAndItsTopAtTheZenith)
{
    scene->getSkyRenderer()->setTexture(sphere.get());
    // Longitude l and latitude 45 degrees or -45: u = l / 360, v = 0.25 or 0.75.
    const float up = std::sqrt(2.0f);
    struct Case {
        const char* what;
        glm::vec3 dir;
        Rgba expected;
    };
    const Case cases[] = {
        {"longitude 45, above", {1, 1, up}, {200, 0, 0, 255}},
        {"longitude 135, above", {-1, 1, up}, {0, 200, 0, 255}},
        {"longitude 225, above", {-1, -1, up}, {0, 0, 200, 255}},
        {"longitude 315, above", {1, -1, up}, {200, 200, 200, 255}},
        {"longitude 45, below", {1, 1, -up}, {100, 0, 0, 255}},
        {"longitude 225, below", {-1, -1, -up}, {0, 0, 100, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rgba got = lookAlong(c.dir);
        EXPECT_PRED3(testing::near, c.expected, got, 3) << got;
    }
}

TEST_F(SkyRendererTest, WithoutAReadyTextureTheClearColourShows)
{
    TestTexture pending("sky.rgb.dds"); // no bytes yet
    scene->getSkyRenderer()->setTexture(&pending);
    // The pending texture has no GL name, so draw only sets the clear colour.
    EXPECT_FALSE(scene->getSkyRenderer()->isTextureReady());
    EXPECT_EQ(kSkyBlue, lookAlong({1, 0, 0}));
    EXPECT_EQ(kSkyBlue, lookAlong({1, 0, 0})) << "and on every later frame";
}

TEST_F(SkyRendererTest, ClearForgetsTheTextureAndTheNextDrawRebuildsTheMeshes)
{
    SkyRenderer* sky = scene->getSkyRenderer();
    sky->setTexture(cube.get());
    EXPECT_EQ((Rgba{255, 0, 0, 255}), lookAlong({1, 0, 0}));
    // Clearing the scene reaches the sky renderer: its texture becomes null, as the next check
    // shows.
    scene->clear();
    EXPECT_EQ(nullptr, sky->getTexture());
    EXPECT_EQ(kSkyBlue, lookAlong({1, 0, 0})) << "the clear colour once the texture is gone";
    // The same texture set again draws the red face, so the next draw rebuilds the meshes that
    // clear() deleted.
    sky->setTexture(cube.get());
    EXPECT_EQ((Rgba{255, 0, 0, 255}), lookAlong({1, 0, 0}));
}

TEST_F(SkyRendererTest, CopiesDrawWithMeshesOfTheirOwn)
{
    ShaderFactory factory(Logger::Standard());
    Camera camera(glm::vec3(0.0f), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), 60.0f, 1.0f, 1.0f, 1000.0f);
    std::unique_ptr<SkyRenderer> original(new SkyRenderer());
    original->setTexture(cube.get());
    original->setViewMatrix(camera.getViewProjSky());
    // This draw has a ready texture, so the copies below are taken from a renderer that already
    // holds meshes.
    original->draw(&factory); // builds the meshes
    SkyRenderer copy(*original);
    SkyRenderer assigned;
    assigned = *original;
    original.reset(); // its meshes go; the copies must not have shared them

    for (SkyRenderer* sky : {&copy, &assigned}) {
        // Each copy draws into a freshly cleared buffer, so the red read back comes from that
        // copy's own draw.
        glClear(GL_COLOR_BUFFER_BIT);
        sky->draw(&factory);
        EXPECT_EQ(cube.get(), sky->getTexture());
        EXPECT_EQ((Rgba{255, 0, 0, 255}), GlTestContext::readPixel(32, 32));
    }
}

} // namespace
} // namespace tamov
