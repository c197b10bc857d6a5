// docs/formats/scenario-folder.md, "Worked example": the minimal scenario assembled from the
// examples of scenario-json.md, hf-grd.md and sff.md, read from the documents, loaded by the
// scenario manager from a folder and drawn.

#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/resource/FileSysRRQ.h"
#include "core/testing/CaptureLogger.h"
#include "core/testing/FormatDocExample.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/scenario/ScenarioSession.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/ScenarioFixture.h"
#include "vis/testing/ScenarioManagerProbe.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tamov {
namespace {

using testing::FormatDocExample;
using testing::GlTestContext;
using testing::Rgba;

std::vector<unsigned char> documentedBytes(const char* document, const char* example)
{
    const std::vector<std::uint8_t> bytes = testing::HexDumpBytes(FormatDocExample(document, example));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

class ScenarioFolderFormat : public testing::GlTest {
protected:
    ScenarioFolderFormat() : GlTest(256, 256) {}

    void TearDown() override
    {
        session.reset(); // with the context current
        GlTest::TearDown();
    }

    /// Window pixel (origin bottom left) where a scene point appears.
    Rgba pixelAt(const glm::vec3& p)
    {
        const glm::vec4 clip = session->manager().camera()->getViewProj() * glm::vec4(p, 1.0f);
        const int x = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * 256.0f);
        const int y = static_cast<int>((clip.y / clip.w + 1.0f) * 0.5f * 256.0f);
        return GlTestContext::readPixel(x, y);
    }

    testing::ScenarioFixture folder;
    testing::CaptureLogger log;
    std::unique_ptr<ScenarioSession> session;
};

TEST_F(ScenarioFolderFormat, TheMinimalScenarioLoadsAndDrawsItsTile)
{
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(folder.writeText("scenario.json", FormatDocExample("scenario-json.md", "minimal-scenario")));
    const std::vector<unsigned char> grid = documentedBytes("hf-grd.md", "minimal-grd");
    const std::vector<unsigned char> tile = documentedBytes("sff.md", "minimal-sff");
    ASSERT_EQ(grid.size(), 72u);
    ASSERT_EQ(tile.size(), 77u);
    ASSERT_TRUE(folder.writeBytes("hf.grd", grid));
    ASSERT_TRUE(folder.writeBytes("Ground_0_0.sff", tile));

    // No page: this scenario has no annotations.
    session = std::make_unique<ScenarioSession>(std::make_unique<FileSysRRQ>(folder.dir().c_str(), log), nullptr, log);
    session->load();
    ASSERT_TRUE(session->settle(ScenarioSession::Clock::now() + std::chrono::seconds(60), 256, 256).complete())
        << "the scenario never finished loading";
    ScenarioManager* manager = &session->manager();

    // scenario-json.md, "Worked examples": the home view of the minimal description.
    const glm::vec3 eye = manager->camera()->getEye();
    EXPECT_NEAR(eye.x, -20.89f, 0.01f);
    EXPECT_NEAR(eye.y, -20.89f, 0.01f);
    EXPECT_NEAR(eye.z, 75.89f, 0.01f);
    ASSERT_TRUE(manager->heightField()->valid());
    EXPECT_EQ(manager->heightField()->size(), 2u);
    EXPECT_EQ(testing::ScenarioManagerProbe(*manager).sceneManager().getGroundList()->count(), 1u);

    // Two textures missing, nothing else reported.
    const std::string sky = "Texture loading failed: sky/sky.rgb.dds\n";
    const std::string terrain = "Texture loading failed: lod.rgb.dds\n";
    EXPECT_TRUE(log.text() == sky + terrain || log.text() == terrain + sky) << log.text();

    // The triangle unlit in its material colour (0.5, 0.25, 1), the terrain light grey beside it,
    // and the sky's plain blue (0.2, 0.5, 0.8) in the top row of the view.
    EXPECT_TRUE(testing::near(Rgba{128, 64, 255, 255}, pixelAt(glm::vec3(30.0f, 30.0f, 5.0f)), 2))
        << pixelAt(glm::vec3(30.0f, 30.0f, 5.0f));
    const Rgba ground = pixelAt(glm::vec3(80.0f, 80.0f, 2.6f));
    EXPECT_NEAR(ground.r, ground.g, 2);
    EXPECT_NEAR(ground.g, ground.b, 2);
    EXPECT_GT(ground.r, 100);
    EXPECT_TRUE(testing::near(Rgba{51, 128, 204, 255}, GlTestContext::readPixel(128, 254), 2))
        << GlTestContext::readPixel(128, 254);
}

} // namespace
} // namespace tamov
