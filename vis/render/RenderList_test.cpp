#include "vis/render/RenderList.h"

#include "vis/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tamov {
namespace {

using testing::TestTexture;

using RenderItemTest = testing::RenderTest;

TEST_F(RenderItemTest, OpaqueByTextureAlphaOrColourAlpha)
{
    // ".rgb.dds" marks a texture without alpha; any other DDS name has alpha once decoded.
    const std::vector<unsigned char> pixels = TestTexture::Solid(4, 4, {10, 20, 30, 255});
    std::unique_ptr<TestTexture> rgb = TestTexture::FromPixels("solid.rgb.dds", 4, 4, pixels);
    std::unique_ptr<TestTexture> rgba = TestTexture::FromPixels("solid.rgba.dds", 4, 4, pixels);
    ASSERT_FALSE(rgb->hasAlpha());
    ASSERT_TRUE(rgba->hasAlpha());

    struct Case {
        Texture* texture;
        float alpha;
        bool opaque;
    };
    const Case cases[] = {
        {nullptr, 1.0f, true},     // plain opaque colour
        {nullptr, 0.96f, true},    // just above the split
        {nullptr, 0.95f, false},   // 0.95f lies below 0.95 in double: exactly 0.95 is translucent
        {nullptr, 0.5f, false},    // plainly translucent
        {rgb.get(), 0.0f, true},   // the texture decides, not the colour
        {rgba.get(), 1.0f, false}, // a texture with alpha is never opaque, even with an opaque colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        RenderItem item;
        item.texture = c.texture;
        item.color = glm::vec4(1.0f, 1.0f, 1.0f, c.alpha);
        EXPECT_EQ(c.opaque, item.isOpaque());
    }
}

// Stand-ins for textures and meshes: sorting looks only at their addresses.
Texture* textureAt(char* base, int i)
{
    return reinterpret_cast<Texture*>(base + 64 * i);
}
Mesh* meshAt(char* base, int i)
{
    return reinterpret_cast<Mesh*>(base + 64 * i);
}

TEST(RenderList, SortsByTextureThenColourThenMesh)
{
    alignas(64) static char textures[64 * 4];
    alignas(64) static char meshes[64 * 4];
    RenderList list;
    RenderItem a;
    a.texture = textureAt(textures, 1);
    a.color = glm::vec4(0.5f, 0.2f, 0.0f, 1.0f);
    a.mesh = meshAt(meshes, 0);
    RenderItem b = a;
    b.color = glm::vec4(0.5f, 0.1f, 0.9f, 1.0f); // green decides before blue
    RenderItem c = a;
    c.mesh = meshAt(meshes, 2); // same texture and colour as a: the mesh decides
    RenderItem d = a;
    d.texture = textureAt(textures, 0);
    RenderItem e = a;
    e.texture = nullptr; // untextured items form one group, ahead of every texture
    for (const RenderItem& item : {a, b, c, d, e})
        list.add(item);
    list.sort();

    ASSERT_EQ(5u, list.count());
    EXPECT_EQ(nullptr, list.get(0).texture);
    EXPECT_EQ(textureAt(textures, 0), list.get(1).texture);
    EXPECT_EQ(b.color, list.get(2).color) << "(0.5, 0.1, 0.9, 1) sorts before (0.5, 0.2, 0, 1)";
    EXPECT_EQ(a.mesh, list.get(3).mesh);
    EXPECT_EQ(c.mesh, list.get(4).mesh);
}

TEST(RenderList, NanColourDoesNotScrambleTheOtherItems)
{
    // A NaN red compares false both ways with every number: taken as it is, it makes "2, NaN, 1"
    // look sorted. The blending order of translucent items follows this order.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float reds[] = {0.2f, nan, 0.1f, 0.7f, nan, 0.4f, 0.3f, 0.9f, nan, 0.0f, 0.5f};
    RenderList list;
    for (float red : reds) {
        RenderItem item;
        item.color = glm::vec4(red, 0.0f, 0.0f, 1.0f);
        list.add(item);
    }
    list.sort();
    ASSERT_EQ(11u, list.count());
    float previous = -1.0f;
    for (unsigned int i = 0; i < list.count(); ++i) {
        const float red = list.get(i).color.r;
        if (std::isnan(red))
            continue;
        EXPECT_LT(previous, red) << "at " << i;
        previous = red;
    }
}

TEST(RenderList, ClearEmptiesAndForgetsIncomplete)
{
    RenderList list;
    list.add(RenderItem());
    list.flagIncomplete();
    EXPECT_TRUE(list.isIncomplete());
    list.clear();
    EXPECT_EQ(0u, list.count());
    EXPECT_FALSE(list.isIncomplete());
}

} // namespace
} // namespace tamov
