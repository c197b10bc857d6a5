#include "vis/render/TerrainChunks.h"

#include "core/camera/Camera.h"
#include "vis/render/RenderList.h"
#include "vis/render/RenderTestSupport.h"
#include "vis/render/SceneManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace tamov {
namespace {

using testing::Rgba;
using testing::TestTexture;

constexpr unsigned int Side = 257; // 8 x 8 chunks of 32 cells of 1 m

// Interleaved position, normal, uv as the height field writes them: flat at every even vertex, so
// the coarse levels are a plane, with pits at every other one that only level 0 shows. Where a fine
// chunk meets a coarse one its edge dips below the coarse edge: a gap through which a view from the
// fine side sees under the plane.
std::vector<float> spikyVertices()
{
    std::vector<float> out;
    for (unsigned int y = 0; y < Side; ++y) {
        for (unsigned int x = 0; x < Side; ++x) {
            const float h = (x % 2 || y % 2) ? -8.0f : 0.0f;
            out.insert(out.end(), {float(x), float(y), h, 0.0f, 0.0f, 1.0f, float(x) / Side, float(y) / Side});
        }
    }
    return out;
}

class TerrainChunksTest : public testing::RenderTest {
protected:
    TerrainChunksTest() : RenderTest(128, 128) {}

    void SetUp() override
    {
        RenderTest::SetUp();
        chunks = std::make_unique<TerrainChunks>(vertices.data(), Side);
        white = TestTexture::FromPixels("white.rgb.dds", 1, 1, TestTexture::Solid(1, 1, Rgba{255, 255, 255, 255}));
    }
    void TearDown() override
    {
        chunks.reset();
        white.reset();
        RenderTest::TearDown();
    }
    static Camera camera(const glm::vec3& eye, const glm::vec3& lookAt)
    {
        return Camera(eye, lookAt, glm::vec3(0, 0, 1), 45.0f, 1.0f, 1.0f, 2000.0f);
    }

    std::vector<float> vertices = spikyVertices();
    std::unique_ptr<TerrainChunks> chunks;
    std::unique_ptr<TestTexture> white;
};

TEST_F(TerrainChunksTest, LevelsKeepTheMeshVerticesAndGetCoarserWithDistance)
{
    ASSERT_EQ(64u, chunks->chunkCount());
    for (unsigned int level = 0; level < TerrainChunks::Levels; ++level)
        ASSERT_TRUE(chunks->mesh(0, level)->gpuResident()) << level;
    EXPECT_EQ(nullptr, chunks->mesh(64, 0));
    EXPECT_EQ(nullptr, chunks->mesh(0, TerrainChunks::Levels));

    const unsigned int cells = TerrainChunks::ChunkCells;
    // Level 0: the 33 x 33 grid vertices and a skirt along the 4 x 32 edge segments.
    EXPECT_EQ(int(2 * cells * cells + 4 * 2 * cells), chunks->mesh(0, 0)->getTriCount());
    for (unsigned int level = 1; level < TerrainChunks::Levels; ++level) {
        const unsigned int n = cells >> level;
        EXPECT_EQ(int(2 * n * n + 4 * 2 * n), chunks->mesh(0, level)->getTriCount()) << level;
    }

    const float side = float(TerrainChunks::ChunkCells); // a chunk's side in metres here
    EXPECT_EQ(0u, chunks->levelAt(0.0f));
    EXPECT_EQ(0u, chunks->levelAt(TerrainChunks::NearChunks * side * 0.99f));
    EXPECT_EQ(1u, chunks->levelAt(TerrainChunks::NearChunks * side));
    EXPECT_EQ(2u, chunks->levelAt(TerrainChunks::NearChunks * side * 2.0f));
    EXPECT_EQ(TerrainChunks::Levels - 1, chunks->levelAt(1e9f));
}

TEST_F(TerrainChunksTest, OnlyChunksInViewAndNotCoveredAreAppended)
{
    RenderList list;
    const Camera overAll = camera(glm::vec3(128, 128, 600), glm::vec3(128, 129, 0));
    chunks->appendTo(list, white.get(), overAll, nullptr);
    EXPECT_EQ(64u, list.count()) << "the whole field in view";
    EXPECT_EQ(white.get(), list.get(0).texture);

    list.clear();
    const Camera corner = camera(glm::vec3(16, 16, 20), glm::vec3(-20, -20, 0));
    chunks->appendTo(list, white.get(), corner, nullptr);
    EXPECT_GE(list.count(), 1u);
    EXPECT_LE(list.count(), 4u) << "looking out of the field from its corner";

    list.clear();
    unsigned int asked = 0;
    chunks->appendTo(list, white.get(), overAll, [&](const glm::vec2& min, const glm::vec2& max) {
        ++asked;
        return max.x <= 128.0f && max.y <= 128.0f && min.x >= 0.0f; // the south-west quarter
    });
    EXPECT_EQ(64u, asked);
    EXPECT_EQ(48u, list.count());
}

// Seen at a slant, the near chunks are fine and the far ones coarse; wherever two levels meet, the
// skirts must fill the gap, so no pixel of the background shows through the ground.
TEST_F(TerrainChunksTest, NeighboursAtDifferentLevelsLeaveNoGap)
{
    SceneManager scene(Logger::Standard());
    scene.setDrawSky(false);
    scene.getVpFadingRenderer()->setFadingColor(0);
    // Without back faces, a gap shows the background rather than the underside of a chunk.
    scene.setCulling(true);
    scene.setupContext();
    // Ground fills the whole view.
    *scene.camera() = camera(glm::vec3(128, -20, 90), glm::vec3(128, 60, 0));
    chunks->appendTo(*scene.getMainList(), white.get(), *scene.camera(), nullptr);

    std::set<const Mesh*> drawn;
    for (unsigned int i = 0; i < scene.getMainList()->count(); ++i)
        drawn.insert(scene.getMainList()->get(i).mesh.get());
    std::set<unsigned int> levels;
    for (unsigned int c = 0; c < chunks->chunkCount(); ++c)
        for (unsigned int level = 0; level < TerrainChunks::Levels; ++level)
            if (drawn.count(chunks->mesh(c, level)))
                levels.insert(level);
    ASSERT_GE(levels.size(), 3u) << "the view spans several levels";

    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const auto byte = [](GLfloat f) { return static_cast<int>(std::lround(f * 255.0f)); };
    scene.getMainList()->sort();
    scene.drawMainPass();
    const std::vector<Rgba> pixels = testing::GlTestContext::readPixels();
    int background = 0;
    for (const Rgba& p : pixels)
        background += p.r == byte(clear[0]) && p.g == byte(clear[1]) && p.b == byte(clear[2]);
    EXPECT_EQ(0, background) << "pixels where the ground has a gap";
}

} // namespace
} // namespace tamov
