#include "vis/scenario/ScenarioSession.h"

#include "core/base/Time.h"
#include "core/camera/Camera.h"
#include "core/camera/IAnimator.h"
#include "core/resource/FileSysRRQ.h"
#include "core/resource/Resource.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/ShowMotionSequence.h"
#include "core/testing/CaptureLogger.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/MemoryQueue.h"
#include "vis/testing/ScenarioFixture.h"
#include "vis/texture/DdsWriter.h"

#include <gtest/gtest.h>

#include <glm/vec3.hpp>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tamov {
namespace {

using testing::GlTestContext;
using testing::Rgba;

const glm::vec4 kRed(1, 0, 0, 1);
constexpr unsigned int Size = 128;

class RecordingOverlay : public HtmlOverlay {
public:
    void appendHtml(const char* html) override { appended.emplace_back(html); }
    void removeElement(const char* id) override { removed.emplace_back(id); }
    void runScript(const char* script) override { scripts.emplace_back(script); }
    float width() override { return static_cast<float>(Size); }
    float height() override { return static_cast<float>(Size); }

    std::vector<std::string> appended, removed, scripts;
};

// Two samples 10 s apart along x, with a caption over the whole flight.
ShowMotionSequence flight(bool autoPlay)
{
    ShowMotionShot shot;
    shot.samplingRate = 10.0f;
    for (float x : {0.0f, 10.0f}) {
        CameraPosition p;
        p.eye = glm::vec3(x, -30.0f, 40.0f);
        p.lookAt = glm::vec3(x, 5.0f, 0.0f);
        p.up = glm::vec3(0, 0, 1);
        shot.samples.push_back(p);
    }
    ShowMotionSequence sequence;
    sequence.label = "tour";
    sequence.isAutoPlay = autoPlay;
    sequence.shots.push_back(shot);
    sequence.captions.push_back(Caption(WatermarkInfoEnums::TopLeft, 1.0f, glm::vec2(0.5f, 0.2f), glm::vec2(0.0f), 0.0,
                                        10.0, Caption::None, 0.0, Caption::None, 0.0, "Welcome"));
    return sequence;
}

ScenarioSession::Clock::time_point inAMinute()
{
    return ScenarioSession::Clock::now() + std::chrono::minutes(1);
}

class ScenarioSessionTest : public testing::GlTest {
protected:
    ScenarioSessionTest() : GlTest(Size, Size) {}

    void SetUp() override
    {
        GlTest::SetUp();
        ASSERT_TRUE(scenario.valid());
    }
    void TearDown() override
    {
        session.reset(); // with the context current
        Time::ClearTestClock();
        GlTest::TearDown();
    }

    // One red ground tile of 10 m seen from above, with terrain, sky texture and a flight.
    void writeCity(bool autoPlay = false)
    {
        scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
        scenario.addLayer("Ground", 0.0f, 0.0f);
        scenario.info().setHomePosition(glm::vec3(5, 5, 30), glm::vec3(5, 5.01f, 0));
        scenario.addSequence(flight(autoPlay));
        ASSERT_TRUE(scenario.writeDescription());
        ASSERT_TRUE(scenario.writeHeightField(5, 2.5f, 0.0f));
        ASSERT_TRUE(scenario.writeTexture("lod.rgb.dds", Rgba{90, 90, 90, 255}));
        ASSERT_TRUE(scenario.writeTexture("sky/sky.rgb.dds", Rgba{60, 120, 220, 255}));
        ASSERT_TRUE(scenario.writeTile("Ground", 0, 0, 0.0f, kRed));
    }

    void start(std::unique_ptr<ResourceRequestQueue> queue, SessionEvents events = {},
               ProcessingMode mode = ProcessingMode::WorkerThread, const GlCapabilities* context = nullptr)
    {
        session = std::make_unique<ScenarioSession>(std::move(queue), &overlay, log, std::move(events), mode, context);
        session->load();
    }
    void startFromFolder(SessionEvents events = {}, ProcessingMode mode = ProcessingMode::WorkerThread)
    {
        start(std::make_unique<FileSysRRQ>(scenario.dir().c_str(), log), std::move(events), mode);
    }

    testing::ScenarioFixture scenario;
    testing::CaptureLogger log;
    RecordingOverlay overlay;
    std::unique_ptr<ScenarioSession> session;
};

// The same rule of complete whether a worker thread processes the files or the frames do.
class ScenarioSessionModeTest : public ScenarioSessionTest, public ::testing::WithParamInterface<ProcessingMode> {};

TEST_P(ScenarioSessionModeTest, SettlesOnAFrameThatShowsEverythingAndStaysComplete)
{
    writeCity();
    int loaded = 0;
    SessionEvents events;
    events.loaded = [&loaded] { ++loaded; };
    startFromFolder(std::move(events), GetParam());

    const SettleResult settled = session->settle(inAMinute(), Size, Size);
    ASSERT_TRUE(settled.complete()) << log.text();
    EXPECT_GT(settled.frames, 1u) << "tiles and textures arrive over several frames";
    EXPECT_EQ(1, loaded);
    EXPECT_EQ(ScenarioManager::LoadState::Loaded, session->manager().loadState());
    EXPECT_FALSE(settled.last.wantsNextFrame);
    EXPECT_EQ(0u, settled.last.outstanding);
    EXPECT_EQ(0u, settled.last.uploadsStarted);
    EXPECT_GT(settled.last.completed, 0u);
    // The frame that said complete shows the ground tile, with no frame after it.
    EXPECT_TRUE(testing::near(Rgba{255, 0, 0, 255}, GlTestContext::readPixel(Size / 2, Size / 2), 2))
        << GlTestContext::readPixel(Size / 2, Size / 2);
    EXPECT_EQ("", log.text());

    // Nothing changed: the next frame is complete too, showing the same view.
    const FrameResult again = session->frame(Size, Size);
    EXPECT_TRUE(again.complete);
    EXPECT_EQ(settled.last.viewDigest, again.viewDigest);
    EXPECT_FALSE(again.resourceWorkWaiting);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScenarioSessionModeTest,
                         ::testing::Values(ProcessingMode::WorkerThread, ProcessingMode::RenderThreadSlices),
                         [](const ::testing::TestParamInfo<ProcessingMode>& info) {
                             return info.param == ProcessingMode::WorkerThread ? "WorkerThread" : "FrameSlices";
                         });

TEST_F(ScenarioSessionTest, WithoutAWorkerLoadedFilesWaitForFramesOrIdleWork)
{
    writeCity();
    startFromFolder({}, ProcessingMode::RenderThreadSlices);
    // The description is processed by frames; then tiles and textures arrive as files.
    bool waited = false;
    for (int i = 0; i < 200 && !waited; ++i)
        waited = session->frame(Size, Size).resourceWorkWaiting;
    ASSERT_TRUE(waited) << "a frame's slice leaves the rest for idle time";
    // A page's loop: idle time between frames takes what waits, the frames upload and draw.
    FrameResult drawn;
    for (int i = 0; i < 200 && !drawn.complete; ++i) {
        while (session->work(std::chrono::milliseconds(50))) {
        }
        drawn = session->frame(Size, Size);
    }
    ASSERT_TRUE(drawn.complete) << log.text();
    EXPECT_TRUE(testing::near(Rgba{255, 0, 0, 255}, GlTestContext::readPixel(Size / 2, Size / 2), 2));
}

TEST_F(ScenarioSessionTest, ADescriptionThatFailsEndsSettlingAtOnceWithoutAComplete)
{
    struct Case {
        const char* what;
        const char* description; // null: no file
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, "Failed to access resource 'scenario.json'."},
        {"not JSON", "{ nope", "Failed to parse scenario description."},
        {"version 0", "{ \"version\": 0 }",
         "Version information is invalid. The parsing of the scenario description will be canceled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::ScenarioFixture folder;
        if (c.description) {
            ASSERT_TRUE(folder.writeText("scenario.json", c.description));
        }
        int loaded = 0;
        SessionEvents events;
        events.loaded = [&loaded] { ++loaded; };
        start(std::make_unique<FileSysRRQ>(folder.dir().c_str(), log), std::move(events));
        const SettleResult settled = session->settle(inAMinute(), Size, Size);
        EXPECT_FALSE(settled.complete());
        EXPECT_FALSE(settled.last.wantsNextFrame) << "nothing more will come";
        EXPECT_LE(settled.frames, 2u);
        EXPECT_EQ(1, loaded) << "the host hears of a failed load too";
        EXPECT_EQ(ScenarioManager::LoadState::Failed, session->manager().loadState());
        EXPECT_TRUE(log.has(c.message)) << log.text();
        session.reset();
    }
}

TEST_F(ScenarioSessionTest, ARequestOnItsWayKeepsFramesComingUntilItArrives)
{
    writeCity();
    auto memory = std::make_unique<testing::MemoryQueue>();
    testing::MemoryQueue& queue = *memory;
    std::ifstream file(scenario.dir() + "scenario.json", std::ios::binary);
    const std::vector<unsigned char> description((std::istreambuf_iterator<char>(file)),
                                                 std::istreambuf_iterator<char>());
    queue.addPending("scenario.json", description);
    start(std::move(memory));

    for (int i = 0; i < 3; ++i) {
        const FrameResult waiting = session->frame(Size, Size);
        EXPECT_TRUE(waiting.wantsNextFrame);
        EXPECT_FALSE(waiting.complete);
        EXPECT_EQ(1u, waiting.outstanding);
    }
    EXPECT_EQ(ScenarioManager::LoadState::DescriptionPending, session->manager().loadState());
    queue.live("scenario.json")->complete(Resource::Available);
    const FrameResult arrived = session->frame(Size, Size);
    EXPECT_EQ(ScenarioManager::LoadState::Loaded, session->manager().loadState());
    EXPECT_GE(arrived.completed, 1u);
}

TEST_F(ScenarioSessionTest, AFlightInMotionIsNeverCompleteAndAPausedMomentIs)
{
    writeCity();
    startFromFolder();
    ASSERT_TRUE(session->settle(inAMinute(), Size, Size).complete());

    session->showMotion().reset(session->manager().sequence(0), -1);
    session->manager().setAnimator(&session->showMotion());
    const FrameResult flying = session->frame(Size, Size);
    EXPECT_TRUE(flying.wantsNextFrame);
    EXPECT_FALSE(flying.complete);

    ASSERT_TRUE(session->showSequenceAt(0, 5.0f));
    const SettleResult paused = session->settle(inAMinute(), Size, Size);
    EXPECT_TRUE(paused.complete());
    EXPECT_NEAR(5.0f, session->manager().camera()->getEye().x, 1e-3f);
    EXPECT_FALSE(session->showSequenceAt(7, 1.0f)) << "no such sequence";
}

TEST_F(ScenarioSessionTest, TheViewDigestFollowsCameraLayersSizeAndTileBudget)
{
    writeCity();
    startFromFolder();
    ASSERT_TRUE(session->settle(inAMinute(), Size, Size).complete());
    const std::uint64_t home = session->frame(Size, Size).viewDigest;
    ScenarioManager& manager = session->manager();

    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
        unsigned int width;
    };
    const Case cases[] = {
        {"camera moved", [&] { manager.camera()->setEye(glm::vec3(5, 4, 30)); }, [&] { manager.resetCamera(); }, Size},
        {"layer hidden", [&] { manager.setLayerVisible(0, false); }, [&] { manager.setLayerVisible(0, true); }, Size},
        {"tile budget", [&] { manager.setNumberOfTilesToDraw(3); }, [&] { manager.setNumberOfTilesToDraw(9); }, Size},
        {"narrower", [] {}, [] {}, Size / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_NE(home, session->frame(c.width, Size).viewDigest);
        c.undo();
        EXPECT_EQ(home, session->frame(Size, Size).viewDigest);
    }
}

TEST_F(ScenarioSessionTest, AutoplayStartsTheFlightOnlyWhenAsked)
{
    Time::SetTestClock(1000000);
    writeCity(true);
    for (const bool autoplay : {false, true}) {
        SCOPED_TRACE(autoplay ? "autoplay" : "no autoplay");
        SessionEvents events;
        events.autoplay = autoplay;
        startFromFolder(std::move(events));
        session->frame(Size, Size);
        const IAnimator* expected = autoplay ? &session->showMotion() : nullptr;
        EXPECT_EQ(expected, session->manager().getAnimator());
        if (autoplay) {
            EXPECT_FALSE(session->showMotion().paused());
            EXPECT_TRUE(session->frame(Size, Size).wantsNextFrame) << "a flight in motion wants frames";
        }
        session.reset();
    }
}

TEST_F(ScenarioSessionTest, EndingDuringAFlightTakesItsCaptionsOffThePage)
{
    writeCity();
    startFromFolder();
    session->frame(Size, Size);
    ASSERT_TRUE(session->showSequenceAt(0, 1.0f));
    session->frame(Size, Size);
    ASSERT_FALSE(overlay.appended.empty()) << "the caption is on the page";
    overlay.scripts.clear();
    session.reset();
    ASSERT_FALSE(overlay.scripts.empty());
    EXPECT_EQ("$('.caption').remove();", overlay.scripts.back());
    EXPECT_EQ("", log.text());
}

// The sample city's textures are DXT: a phone's context (no S3TC, no 32-bit indices, no highp in
// fragment shaders, small textures) must show what a full one shows.
TEST_F(ScenarioSessionTest, APhoneContextShowsTheViewOfAFullOne)
{
    writeCity();
    std::vector<unsigned char> grey; // with a green ramp
    for (int i = 0; i < 64 * 64; ++i)
        grey.insert(grey.end(), {90, static_cast<unsigned char>(60 + i % 64 * 2), 90, 255});
    for (const char* name : {"/lod.rgb.dds", "/sky/sky.rgb.dds"})
        ASSERT_TRUE(
            DdsWriter::WriteFile((scenario.dir() + name).c_str(), DdsWriter::Encode(DdsWriter::Dxt1, 64, 64, {grey})));
    GlCapabilities phone;
    phone.s3tc = false;
    phone.elementIndexUint = false;
    phone.fragmentHighp = false;
    phone.maxTextureSize = 4096;
    std::vector<Rgba> pictures[2];
    const GlCapabilities* contexts[2] = {nullptr, &phone};
    for (int i = 0; i < 2; ++i) {
        start(std::make_unique<FileSysRRQ>(scenario.dir().c_str(), log), {}, ProcessingMode::WorkerThread, contexts[i]);
        ASSERT_TRUE(session->settle(inAMinute(), Size, Size).complete()) << log.text();
        pictures[i] = GlTestContext::readPixels();
        session.reset();
    }
    int differing = 0;
    for (size_t p = 0; p < pictures[0].size(); ++p)
        differing += !testing::near(pictures[0][p], pictures[1][p], 6);
    EXPECT_EQ(0, differing) << "pixels that differ from the full context's";
    EXPECT_TRUE(pictures[0][0].g > pictures[0][0].r) << "the sky's texture shows";
    EXPECT_EQ("", log.text());
}

} // namespace
} // namespace tamov
