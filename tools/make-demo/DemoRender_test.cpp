// The sample scenario seen through the viewer: loaded from its folder, streamed until complete and
// drawn on the real GL context, the way a page would show it.
#include "DemoTestSupport.h"

#include "core/camera/Camera.h"
#include "core/resource/FileSysRRQ.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/testing/CaptureLogger.h"
#include "vis/scenario/ScenarioSession.h"
#include "vis/testing/GlTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

namespace tamov::demo::testing {
namespace {

using tamov::testing::GlTestContext;
using tamov::testing::Rgba;

// The page behind the viewer: a 256 x 256 area that takes every statement.
class SilentOverlay : public HtmlOverlay {
public:
    void appendHtml(const char*) override {}
    void removeElement(const char*) override {}
    void runScript(const char*) override {}
    float width() override { return 256.0f; }
    float height() override { return 256.0f; }
};

class DemoRenderTest : public tamov::testing::GlTest {
protected:
    DemoRenderTest() : GlTest(256, 256) {}

    void SetUp() override
    {
        GlTest::SetUp();
        const std::string& folder = SmallScenario();
        ASSERT_FALSE(folder.empty());
        session = std::make_unique<ScenarioSession>(std::make_unique<FileSysRRQ>((folder + "/").c_str(), log), &overlay,
                                                    log);
        manager = &session->manager();
        session->load();
    }
    void TearDown() override
    {
        session.reset(); // with the context current: GL objects go with it
        GlTest::TearDown();
    }

    // Frames until the view is complete; false when that takes too long.
    bool settle()
    {
        return session->settle(ScenarioSession::Clock::now() + std::chrono::seconds(120), 256, 256).complete();
    }

    tamov::testing::CaptureLogger log;
    SilentOverlay overlay;
    std::unique_ptr<ScenarioSession> session;
    /// The session's.
    ScenarioManager* manager = nullptr;
};

// The pixel (x, y from the bottom left, as GL reads) where a point of the scene lands.
glm::ivec2 onScreen(const Camera& camera, const glm::vec3& point, int size)
{
    const glm::vec4 clip = camera.getViewProj() * glm::vec4(point, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::ivec2((ndc * 0.5f + 0.5f) * static_cast<float>(size));
}

glm::vec3 readXYZ(const JsonNode& node)
{
    return glm::vec3(static_cast<float>(static_cast<double>(node["X"])),
                     static_cast<float>(static_cast<double>(node["Y"])),
                     static_cast<float>(static_cast<double>(node["Z"])));
}

bool isGrey(const Rgba& p)
{
    return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) < 16;
}

TEST_F(DemoRenderTest, HomeViewShowsTheCityByTheRiverUnderTheSky)
{
    ASSERT_TRUE(settle());
    EXPECT_EQ(log.text(), "") << "the sample loads without a message";

    // demo-facts.json names the building the home view looks at and places beyond it.
    std::ifstream factsFile(SmallScenario() + "/demo-facts.json");
    const JsonNode facts = JsonNode::Read(factsFile);
    const JsonNode& building = facts["building"];
    ASSERT_TRUE(building.isValid());
    const FeatureInfo townHall(static_cast<std::int16_t>(static_cast<int>(building["classID"])),
                               static_cast<std::int64_t>(static_cast<double>(building["featureID"])));
    FeatureInfo picked;
    manager->pickAt(128, 128, 256, 256, picked);
    EXPECT_EQ(picked, townHall) << "the screen centre is the town hall: (" << picked.classID << ", " << picked.featureID
                                << ")";

    const std::vector<Rgba> pixels = GlTestContext::readPixels();
    const Camera& camera = *manager->camera();
    struct Region {
        const char* what;
        glm::ivec2 at;
        std::function<bool(const Rgba&)> looksRight;
    };
    const Rgba sky = GlTestContext::readPixel(128, 250);
    const Region regions[] = {
        {"sky along the top edge", {128, 250}, [](const Rgba& p) { return p.b > p.r && p.b > 150; }},
        {"water of the river", onScreen(camera, readXYZ(facts["home"]["river"]), 256),
         [](const Rgba& p) { return p.b > p.r + 30 && p.b > p.g; }},
        {"fields on the far bank", onScreen(camera, readXYZ(facts["home"]["farBank"]), 256),
         [&](const Rgba& p) { return !isGrey(p) && !tamov::testing::near(p, sky, 30) && p.b < p.g; }},
    };
    for (const Region& region : regions) {
        SCOPED_TRACE(region.what);
        ASSERT_TRUE(region.at.x >= 0 && region.at.x < 256 && region.at.y >= 0 && region.at.y < 256)
            << "off screen at " << region.at.x << ", " << region.at.y;
        // A few pixels of slack: the river is narrow at this distance.
        bool found = false;
        for (int dy = -3; dy <= 3 && !found; ++dy)
            for (int dx = -3; dx <= 3 && !found; ++dx) {
                const int x = std::clamp(region.at.x + dx, 0, 255), y = std::clamp(region.at.y + dy, 0, 255);
                found = region.looksRight(pixels[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)]);
            }
        EXPECT_TRUE(found) << GlTestContext::readPixel(region.at.x, region.at.y) << " at " << region.at.x << ", "
                           << region.at.y;
    }

    // A city on hills: the picture is not one flat colour.
    int differing = 0;
    for (const Rgba& p : pixels)
        differing += !(p == pixels[pixels.size() / 2]);
    EXPECT_GT(differing, static_cast<int>(pixels.size() / 4));
}

TEST_F(DemoRenderTest, LookingToTheHorizonShowsTheSkyAboveTheLand)
{
    ASSERT_TRUE(settle());
    // From above the middle of the city, looking north over the terrain and level with the eye.
    Camera* camera = manager->camera();
    camera->setEye(glm::vec3(1000, 200, 150));
    camera->setLookAt(glm::vec3(1000, 1200, 150));
    camera->setUp(glm::vec3(0, 0, 1));
    ASSERT_TRUE(settle());
    // The sky cube goes from haze at the horizon to blue at the zenith: blue dominates up top.
    const Rgba top = GlTestContext::readPixel(128, 250);
    EXPECT_GT(top.b, top.r) << top;
    EXPECT_GT(top.b, 100) << top;
    // Below the horizon is land, not sky.
    const Rgba bottom = GlTestContext::readPixel(128, 5);
    EXPECT_FALSE(tamov::testing::near(bottom, top, 10)) << bottom << " vs " << top;
}

} // namespace
} // namespace tamov::demo::testing
