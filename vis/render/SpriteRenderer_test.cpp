#include "vis/render/SpriteRenderer.h"

#include "vis/render/RenderTestSupport.h"
#include "vis/render/SceneManager.h"
#include "vis/render/Sprite.h"

#include <gtest/gtest.h>

namespace tamov {
namespace {

using testing::GlTestContext;
using testing::Rgba;
using testing::TestTexture;

const Rgba kSkyBlue = {51, 128, 204, 255}; // the background without a sky texture

// Watermarks are drawn last in a frame, over the sky's clear colour, on an 80 x 40 view.
class SpriteRendererTest : public testing::RenderTest {
protected:
    SpriteRendererTest() : RenderTest(80, 40) {}
    void SetUp() override
    {
        RenderTest::SetUp();
        scene.reset(new SceneManager(Logger::Standard()));
        scene->getVpFadingRenderer()->setFadingColor(0);
        // 8 rows: the first four (stored first) red, the rest blue.
        std::vector<unsigned char> pixels = TestTexture::Solid(8, 4, {255, 0, 0, 255});
        const std::vector<unsigned char> blue = TestTexture::Solid(8, 4, {0, 0, 255, 255});
        pixels.insert(pixels.end(), blue.begin(), blue.end());
        texture = TestTexture::FromPixels("mark.rgba.dds", 8, 8, pixels);
    }
    void TearDown() override
    {
        scene.reset();
        texture.reset();
        RenderTest::TearDown();
    }
    std::vector<Rgba> frame()
    {
        scene->drawMainPass();
        return GlTestContext::readPixels();
    }
    static Rgba at(const std::vector<Rgba>& pixels, int x, int y) { return pixels[y * 80 + x]; }

    std::unique_ptr<SceneManager> scene;
    std::unique_ptr<TestTexture> texture;
};

TEST_F(SpriteRendererTest, LandsOnItsRectangleWithTheFirstRowOnTop)
{
    // Bottom 0, left 0.75, width 0.25, height 0.1 of 80 x 40: columns 60-79, rows 0-3 from the
    // bottom.
    Sprite sprite;
    sprite.texture = texture.get();
    sprite.left = 0.75f;
    sprite.bottom = 0.0f;
    sprite.width = 0.25f;
    sprite.height = 0.1f;
    scene->getWatermarkRenderer()->addSprite(&sprite);
    const std::vector<Rgba> pixels = frame();
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            SCOPED_TRACE(::testing::Message() << x << ", " << y);
            const Rgba p = at(pixels, x, y);
            if (x < 60 || y > 3)
                ASSERT_EQ(kSkyBlue, p);
            else
                ASSERT_EQ(y >= 2 ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 0, 255, 255}), p);
        }
    }
}

TEST_F(SpriteRendererTest, OpacityScalesTheTexturesAlpha)
{
    Sprite sprites[2];
    for (Sprite& s : sprites) {
        s.texture = texture.get();
        s.bottom = 0.5f;
        s.width = 0.25f;
        s.height = 0.5f;
        scene->getWatermarkRenderer()->addSprite(&s);
    }
    sprites[0].left = 0.0f;
    sprites[0].opacity = 1.0f;
    sprites[1].left = 0.5f;
    sprites[1].opacity = 0.5f;
    const std::vector<Rgba> pixels = frame();
    // Alpha 0.5 over the sky: 0.5 x red + 0.5 x (51, 128, 204) = (153, 64, 102); the frame's
    // alpha stays that of the sky (src alpha x dst alpha + dst alpha x (1 - src alpha)).
    EXPECT_EQ((Rgba{255, 0, 0, 255}), at(pixels, 10, 35));
    EXPECT_PRED3(testing::near, (Rgba{153, 64, 102, 255}), at(pixels, 50, 35), 1) << at(pixels, 50, 35);
    EXPECT_EQ(kSkyBlue, at(pixels, 30, 35)) << "between the two";
}

TEST_F(SpriteRendererTest, SkipsWhatIsNotReadyOrSwitchedOffOrRemoved)
{
    TestTexture pending("mark.rgba.dds"); // no bytes yet
    const Rgba faces[6] = {{9, 9, 9, 255}, {9, 9, 9, 255}, {9, 9, 9, 255},
                           {9, 9, 9, 255}, {9, 9, 9, 255}, {9, 9, 9, 255}};
    std::unique_ptr<TestTexture> cube = TestTexture::Cube("cube.rgb.dds", 4, faces);
    Sprite wrongKind; // a cube map is no sprite image; drawn first, it must not disturb the others
    wrongKind.texture = cube.get();
    wrongKind.width = 1.0f;
    wrongKind.height = 1.0f;
    Sprite waiting;
    waiting.texture = &pending;
    waiting.width = 1.0f;
    waiting.height = 1.0f;
    Sprite shown = waiting;
    shown.texture = texture.get();
    shown.width = 0.5f;
    SpriteRenderer* renderer = scene->getWatermarkRenderer();
    renderer->addSprite(&waiting);
    renderer->addSprite(&shown);
    renderer->addSprite(&shown); // a set: added once
    renderer->addSprite(&wrongKind);
    EXPECT_EQ(3u, renderer->count());

    EXPECT_EQ(kSkyBlue, at(frame(), 60, 30)) << "a sprite whose texture is not ready (or a cube) is skipped";
    renderer->removeSprite(&wrongKind);
    EXPECT_EQ((Rgba{255, 0, 0, 255}), at(frame(), 20, 30)) << "the others still draw";
    scene->setDrawWatermarks(false);
    EXPECT_EQ(kSkyBlue, at(frame(), 20, 30)) << "watermarks switched off";
    scene->setDrawWatermarks(true);
    shown.left = 0.5f; // the owner may move a sprite at any time
    EXPECT_EQ((Rgba{255, 0, 0, 255}), at(frame(), 60, 30));
    renderer->removeSprite(&shown);
    EXPECT_EQ(kSkyBlue, at(frame(), 60, 30));
    renderer->removeAll();
    EXPECT_EQ(0u, renderer->count());
}

} // namespace
} // namespace tamov
