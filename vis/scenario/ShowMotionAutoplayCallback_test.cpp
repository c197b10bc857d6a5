/*
 * Runs a real load of a scenario written to disk, through FileSysRRQ, ScenarioManager,
 * ShowMotionAnimator and the autoplay callback, and checks three outcomes: an auto-play sequence
 * installed and flying the camera, no auto-play sequence leaving the home position, and the
 * callback's answers before and after arming. TearDown destroys the manager before the animator
 * and queue it holds pointers to.
 */
#include "vis/scenario/ShowMotionAutoplayCallback.h"

#include "core/base/Logger.h"
#include "core/base/Time.h"
#include "core/camera/Camera.h"
#include "core/resource/FileSysRRQ.h"
#include "core/scenario/HtmlOverlay.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/scenario/ShowMotionAnimator.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/ScenarioFixture.h"

#include <memory>
#include <string>

namespace tamov {
namespace {

// Ignores every page call, since these tests look only at camera, animator and callback state.
class SilentOverlay : public HtmlOverlay {
public:
    void appendHtml(const char*) override {}
    void removeElement(const char*) override {}
    void runScript(const char*) override {}
    float width() override { return 64.0f; }
    float height() override { return 64.0f; }
};

// A flight of three samples 2 s apart whose eye moves along x from base.
ShowMotionSequence flight(const char* label, float base, bool autoPlay)
{
    // A sampling rate of 2 means samples 2 s apart, so the eye goes from x base to base+20 over 4
    // s and sits at base+5 one second in; y and z stay -50 and 20.
    ShowMotionShot shot;
    shot.samplingRate = 2.0f;
    shot.keyFramePreview = "preview";
    shot.label = label;
    for (int k = 0; k < 3; ++k) {
        CameraPosition p;
        p.eye = glm::vec3(base + 10.0f * static_cast<float>(k), -50.0f, 20.0f);
        p.lookAt = glm::vec3(base, 0.0f, 0.0f);
        p.up = glm::vec3(0, 0, 1);
        p.fadingColor = 0;
        shot.samples.push_back(p);
    }
    ShowMotionSequence sequence;
    sequence.label = label;
    sequence.keyFramePreview = "preview";
    sequence.isAutoPlay = autoPlay;
    sequence.shots.push_back(shot);
    return sequence;
}

// The host's part of a load, as the plug-in does it: manager, animator, autoplay callback.
class ShowMotionAutoplayCallbackTest : public testing::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A fixed clock, moved only by AdvanceTestClock in milliseconds, makes the animator's
        // times exact.
        Time::SetTestClock(5000000);
        ASSERT_TRUE(scenario.valid());
        scenario.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
        // The home eye (1, 2, 3) is what the camera keeps when nothing auto-plays.
        scenario.info().setHomePosition(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6));
    }
    void TearDown() override
    {
        manager.reset();
        animator.reset();
        queue.reset();
        Time::ClearTestClock();
        GlTest::TearDown();
    }

    void load()
    {
        // The files are written before the queue reads the directory; one prepareDraw after
        // loadScenario gives the tests a drawn frame to inspect.
        ASSERT_TRUE(scenario.writeDescription());
        ASSERT_TRUE(scenario.writeHeightField(3, 5.0f, 0.0f));
        queue = std::make_unique<FileSysRRQ>(scenario.dir().c_str(), Logger::Standard());
        manager = std::make_unique<ScenarioManager>(queue.get(), &overlay, Logger::Standard());
        animator = std::make_unique<ShowMotionAnimator>(&overlay, manager->getVpFadingRenderer());
        callback = new ShowMotionAutoplayCallback(manager.get(), animator.get());
        manager->addCallback(callback);
        manager->loadScenario();
        manager->prepareDraw();
    }

    testing::ScenarioFixture scenario;
    SilentOverlay overlay;
    std::unique_ptr<FileSysRRQ> queue;
    std::unique_ptr<ScenarioManager> manager;
    std::unique_ptr<ShowMotionAnimator> animator;
    ShowMotionAutoplayCallback* callback = nullptr; // the manager's to delete
};

TEST_F(ShowMotionAutoplayCallbackTest, PlaysTheAutoPlaySequenceFromItsStartRightAfterLoading)
{
    scenario.addSequence(flight("first", 0.0f, false));
    // Only the second sequence auto-plays, so index 1 is expected, with its eye starting at x 100.
    scenario.addSequence(flight("tour", 100.0f, true));
    load();
    ASSERT_EQ(2u, manager->sequences());
    EXPECT_EQ(1u, manager->autoPlaySequence());
    EXPECT_EQ(animator.get(), manager->getAnimator());
    EXPECT_EQ(manager->sequence(1), animator->sequence());
    EXPECT_FALSE(animator->paused());
    // The frame that loaded it already shows its first sample.
    EXPECT_EQ(glm::vec3(100, -50, 20), manager->camera()->getEye());
    // Playing: one second later halfway to the second sample.
    Time::AdvanceTestClock(1000);
    // One second of play moves the eye halfway from x 100 to 110.
    manager->prepareDraw();
    EXPECT_NEAR(105.0f, manager->camera()->getEye().x, 1e-4f);
    // It asked to go once its work was done.
    EXPECT_FALSE(manager->removeCallback(callback));
}

TEST_F(ShowMotionAutoplayCallbackTest, WithoutAnAutoPlaySequenceTheNavigationIsLeftAlone)
{
    scenario.addSequence(flight("first", 0.0f, false));
    load();
    // finishedLoading returned before setAnimator, so no animator is installed and the eye stays
    // at the home position.
    EXPECT_EQ(ScenarioManager::NoAutoPlay, manager->autoPlaySequence());
    EXPECT_EQ(nullptr, manager->getAnimator());
    EXPECT_EQ(glm::vec3(1, 2, 3), manager->camera()->getEye());
    EXPECT_FALSE(manager->removeCallback(callback));
}

TEST_F(ShowMotionAutoplayCallbackTest, StaysUntilArmedAndLeavesOnceArmed)
{
    // Nothing is loaded and the callback is never added to the manager, so its methods are called
    // directly and it can live on the stack.
    SilentOverlay page;
    testing::ScenarioFixture empty;
    FileSysRRQ q(empty.dir().c_str(), Logger::Standard());
    ScenarioManager m(&q, &page, Logger::Standard());
    ShowMotionAnimator a(&page, m.getVpFadingRenderer());
    ShowMotionAutoplayCallback cb(&m, &a);
    // Nothing to resume yet: it stays.
    EXPECT_TRUE(cb.startLoading());
    EXPECT_TRUE(cb.finishedResourceLoading());
    // No description loaded: no auto-play sequence, it asks to go.
    EXPECT_FALSE(cb.finishedLoading());
    EXPECT_EQ(nullptr, m.getAnimator());
}

} // namespace
} // namespace tamov
