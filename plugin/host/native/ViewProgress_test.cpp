// What the page hears of loading and of the view: the decision frame by frame, and the events of a
// viewer that loads a scenario, changes its layers and its camera.
#include "plugin/ViewProgress.h"

#include "core/resource/Cache.h"
#include "plugin/host/native/EmbeddedViewer.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/testing/ScenarioManagerProbe.h"
#include "vis/texture/TextureCache.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamov::viewertest {
namespace {

// Each row is a frame plus whether afterFrame should report progress and view completion. The
// reasons read the first two fields as requests outstanding and arrived, the third as complete and
// the fourth as a view number.
TEST(ViewProgressTest, ProgressOnChangedCountsAndCompleteOncePerView)
{
    struct Step {
        ViewProgress::Frame frame;
        bool progress;
        bool viewComplete;
        const char* why;
    };
    // By these rows, progress follows any change in the two counts. viewComplete follows a
    // complete frame whose view differs from the last one completed: view 2 in the seventh row,
    // and again in the last row after view 3.
    const Step steps[] = {
        {{0, 0, false, 1}, false, false, "nothing yet"},
        {{3, 0, false, 1}, true, false, "requests on their way"},
        {{3, 0, false, 1}, false, false, "no change"},
        {{1, 2, false, 1}, true, false, "two arrived"},
        {{0, 3, true, 1}, true, true, "all arrived, the view complete"},
        {{0, 3, true, 1}, false, false, "the same view again"},
        {{0, 3, true, 2}, false, true, "another view, complete at once"},
        {{2, 3, false, 3}, true, false, "a view that needs more"},
        {{0, 5, true, 3}, true, true, "complete anew"},
        {{0, 5, true, 2}, false, true, "back to an earlier view: complete again"},
    };
    // One instance serves all rows, so each row is judged against the frames before it.
    ViewProgress progress;
    for (const Step& step : steps) {
        const ViewProgress::Events events = progress.afterFrame(step.frame);
        EXPECT_EQ(events.progress, step.progress) << step.why;
        EXPECT_EQ(events.viewComplete, step.viewComplete) << step.why;
    }
}

// Each test starts from a sample city loaded into an embedded viewer, with one texture pinned and
// the camera turned once, all settled.
class ViewEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteCity(city, glm::vec3(15.0f, -5.0f, 30.0f), glm::vec3(15.0f, 5.0f, 3.0f));
        ASSERT_TRUE(city.writeTexture("facade.rgb.dds", testing::Rgba{200, 0, 0, 255}));
        v.call("loadLocalScenario", {ScriptValue(city.dir() + "/")});
        // Each later step runs only once settle reports true after the call before it.
        ASSERT_TRUE(v.settle());
        // As a tile's material whose mesh no frame draws (the sample city has one): the texture
        // arrives, and its resource is held until a frame first draws it.
        testing::ScenarioManagerProbe(*v.manager())
            .textureCache()
            .request("facade.rgb.dds")
            ->setReqFrame(Cache::Pinned);
        // Turning the camera makes a second view, which the first test counts as the second
        // completion.
        v.call("rotateCamera", {ScriptValue(1.0)});
        ASSERT_TRUE(v.settle());
    }
    std::size_t completions() const { return v.events("onviewcomplete").size(); }

    testing::ScenarioFixture city;
    Viewer v;
};

TEST_F(ViewEventsTest, LoadingEndsWithNoRunningRequestAndOneCompleteView)
{
    EXPECT_EQ(v.value("runningRequests"), ScriptValue(0u));
    EXPECT_EQ(v.context()->session->queue().requests(), 1u) << "the texture no frame draws is still held";
    const auto progress = v.events("onloadprogress");
    ASSERT_FALSE(progress.empty());
    const std::vector<ScriptValue>& last = progress.back().args;
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0], ScriptValue(0u)) << "nothing outstanding";
    // The last progress event carries the outstanding count and the session queue's completed
    // count.
    EXPECT_EQ(last[1].toUint32(), v.context()->session->queue().completed());
    EXPECT_GT(v.context()->session->queue().completed(), 3u);
    EXPECT_EQ(completions(), 2u) << "the home view, then the turned one";
    // The completion event carries no arguments.
    EXPECT_TRUE(v.events("onviewcomplete").front().args.empty());
}

TEST_F(ViewEventsTest, CompleteAgainAfterLayersOrCameraChange)
{
    const std::size_t loaded = completions();
    // Hiding layer 1 changes the view. The same call again changes nothing, so only this call and
    // the camera move below add a completion.
    v.call("setLayerVisibility", {ScriptValue(1u), ScriptValue(false)});
    ASSERT_TRUE(v.settle());
    EXPECT_EQ(completions(), loaded + 1) << "a layer hidden";
    v.call("setLayerVisibility", {ScriptValue(1u), ScriptValue(false)});
    ASSERT_TRUE(v.settle());
    EXPECT_EQ(completions(), loaded + 1) << "the same view";
    v.call("setCameraPos", {ScriptValue(20.0), ScriptValue(-10.0), ScriptValue(25.0)});
    ASSERT_TRUE(v.settle());
    EXPECT_EQ(completions(), loaded + 2) << "the camera moved";
}

TEST_F(ViewEventsTest, ANewScenarioStartsItsCountsAndViewAnew)
{
    // Clearing the records first makes the counts below cover only the new load.
    v.host->clearRecords();
    v.call("loadLocalScenario", {ScriptValue(city.dir() + "/")});
    ASSERT_TRUE(v.settle());
    EXPECT_EQ(completions(), 1u) << "the same view of a new load";
    const auto progress = v.events("onloadprogress");
    ASSERT_FALSE(progress.empty());
    // The completed count rises across the new load's progress events.
    EXPECT_LT(progress.front().args[1].toUint32(), progress.back().args[1].toUint32());
}

} // namespace
} // namespace tamov::viewertest
