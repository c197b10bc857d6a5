/*
 * Checks the picking shader by drawing into the 64 x 64 GL target and reading pixels back, in
 * three cases: a quad tagged with one feature, a mesh split into per-feature ranges, and a quad
 * with no usable feature. SetUp clears to white, which no index below 2^24 encodes, so undrawn
 * pixels stand out. The draw helper uploads the mesh, binds, sets the model matrix, draws and
 * unbinds, in that order.
 */
#include "vis/render/IdShader.h"

#include "vis/render/RenderTestSupport.h"

#include <gtest/gtest.h>

namespace tamov {
namespace {

using testing::GlTestContext;
using testing::Rgba;

class IdShaderTest : public testing::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        shader.reset(new IdShader(Logger::Standard()));
        // Stops the test at once if the program is not usable, since every later draw would
        // silently do nothing.
        ASSERT_TRUE(shader->usable());
        // A clear colour that no index below 2^24 can have.
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        shader.reset();
        RenderTest::TearDown();
    }
    void draw(const Mesh& mesh, const FeatureInfo* feature, std::vector<FeatureInfo>& pickList)
    {
        mesh.setup();
        // bind clears the remembered model matrix, so the model matrix is set after it.
        shader->bind(glm::mat4(1.0f));
        shader->setModelMat(glm::mat4(1.0f));
        shader->draw(&mesh, feature, &pickList);
        shader->unbind();
    }

    std::unique_ptr<IdShader> shader;
};

TEST_F(IdShaderTest, IndexIsDrawnAsLittleEndianColourBytes)
{
    std::unique_ptr<Mesh> quad = testing::QuadMesh(-1, -1, 1, 1);
    struct Case {
        unsigned int index;
        Rgba expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},        // the first entry
        {255, {255, 0, 0, 0}},    // the last that fits in red
        {256, {0, 1, 0, 0}},      // the 257th feature carries into green
        {299, {43, 1, 0, 0}},     // the 300th: 299 = 256 + 43
        {70000, {112, 17, 1, 0}}, // 70000 = 0x011170 reaches blue
    };
    const FeatureInfo feature(3, 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Pre-filled with c.index entries: tag encodes the list's size, so the feature is drawn
        // with index c.index.
        std::vector<FeatureInfo> pickList(c.index);
        glClear(GL_COLOR_BUFFER_BIT);
        draw(*quad, &feature, pickList);
        // The centre pixel lies inside the full-screen quad.
        EXPECT_EQ(c.expected, GlTestContext::readPixel(32, 32));
        ASSERT_EQ(c.index + 1, pickList.size());
        EXPECT_EQ(feature, pickList.back()) << "the feature is appended under the index it was drawn with";
        unsigned char bytes[4];
        IdShader::EncodeIndex(c.index, bytes);
        // The CPU encoding must agree with the bytes the GPU wrote.
        EXPECT_EQ(c.expected, (Rgba{bytes[0], bytes[1], bytes[2], bytes[3]}));
    }
}

TEST_F(IdShaderTest, ItemsWithoutFeatureAreDrawnRangeByRange)
{
    const FeatureInfo left(5, 1);
    const FeatureInfo right(5, 2);
    std::unique_ptr<Mesh> ranged = testing::RangedMesh({{-1, -1, 0, 1}, {0, -1, 1, 1}}, {left, right});
    std::vector<FeatureInfo> pickList;
    const FeatureInfo none;
    // An invalid feature makes draw fall back to ranges: pixel 16 lies in the left quad (index 0),
    // pixel 48 in the right (index 1).
    draw(*ranged, &none, pickList);
    ASSERT_EQ(2u, pickList.size());
    EXPECT_EQ(left, pickList[0]);
    EXPECT_EQ(right, pickList[1]);
    EXPECT_EQ((Rgba{0, 0, 0, 0}), GlTestContext::readPixel(16, 32));
    EXPECT_EQ((Rgba{1, 0, 0, 0}), GlTestContext::readPixel(48, 32));
}

TEST_F(IdShaderTest, ItemWithoutFeatureOrRangesIsAbsent)
{
    std::unique_ptr<Mesh> quad = testing::QuadMesh(-1, -1, 1, 1);
    std::vector<FeatureInfo> pickList;
    // With an invalid feature and a mesh without ranges, nothing is tagged or drawn, so the white
    // clear colour stays.
    const FeatureInfo halfNone(3, -1); // one field of -1 is enough to mean none
    draw(*quad, &halfNone, pickList);
    EXPECT_TRUE(pickList.empty());
    EXPECT_EQ((Rgba{255, 255, 255, 255}), GlTestContext::readPixel(32, 32));
}

} // namespace
} // namespace tamov
