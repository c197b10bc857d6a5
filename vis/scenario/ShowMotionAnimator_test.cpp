#include "vis/scenario/ShowMotionAnimator.h"

#include "core/base/Logger.h"
#include "core/base/Time.h"
#include "core/camera/Camera.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/ShowMotionSequence.h"
#include "vis/render/VpFadingRenderer.h"
#include "vis/testing/GlTestContext.h"

#include <string>
#include <vector>

namespace tamov {
namespace {

class RecordingOverlay : public HtmlOverlay {
public:
    void appendHtml(const char* html) override { appended.push_back(html); }
    void removeElement(const char* id) override { removed.push_back(id); }
    void runScript(const char* script) override { scripts.push_back(script); }
    float width() override { return 800.0f; }
    float height() override { return 600.0f; }

    bool shows(const std::string& id) const
    {
        int shown = 0;
        for (const std::string& html : appended)
            if (html.find("id='" + id + "'") != std::string::npos)
                ++shown;
        for (const std::string& r : removed)
            if (r == id)
                --shown;
        return shown > 0;
    }

    std::vector<std::string> appended, removed, scripts;
};

// Sample k of a shot: eye (base + 10k, 0, 0), look-at (0, k, 0), up (k, 0, 1), an optional colour.
CameraPosition sample(float base, int k, std::uint32_t colour = 0)
{
    CameraPosition p;
    p.eye = glm::vec3(base + 10.0f * static_cast<float>(k), 0, 0);
    p.lookAt = glm::vec3(0, static_cast<float>(k), 0);
    p.up = glm::vec3(static_cast<float>(k), 0, 1);
    p.fadingColor = colour;
    return p;
}

ShowMotionShot shot(int samples, float rate, float base = 0.0f, const std::vector<std::uint32_t>& colours = {})
{
    ShowMotionShot s;
    s.samplingRate = rate;
    for (int k = 0; k < samples; ++k)
        s.samples.push_back(sample(base, k, k < static_cast<int>(colours.size()) ? colours[k] : 0));
    return s;
}

Caption caption(double start, double duration)
{
    return Caption(WatermarkInfoEnums::TopLeft, 1.0f, glm::vec2(0.5f), glm::vec2(0.0f), start, duration, Caption::None,
                   0.0, Caption::None, 0.0, "<b>text</b>");
}

// The animator on a camera of its own, timed by the test clock; the fading renderer needs GL.
class ShowMotionAnimatorTest : public testing::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        Time::SetTestClock(1000000);
    }
    void TearDown() override
    {
        Time::ClearTestClock();
        GlTest::TearDown();
    }

    // Starts sequence from t = 0 on the test's camera.
    void start(ShowMotionAnimator& animator, const ShowMotionSequence* sequence, int shotIndex = -1)
    {
        animator.reset(sequence, shotIndex);
        animator.setCamera(&camera);
    }
    // The animator at t seconds from its start.
    void at(ShowMotionAnimator& animator, float seconds)
    {
        animator.setCurrentTime(seconds);
        animator.update();
    }

    Camera camera{glm::vec3(-1), glm::vec3(0), glm::vec3(0, 0, 1), 60.0f, 1.0f, 1.0f, 1000.0f};
    RecordingOverlay overlay;
    VpFadingRenderer fading{Logger::Standard()};
};

void expectVec3(const glm::vec3& expected, const glm::vec3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f);
    EXPECT_NEAR(expected.y, actual.y, 1e-4f);
    EXPECT_NEAR(expected.z, actual.z, 1e-4f);
}

TEST_F(ShowMotionAnimatorTest, InterpolatesBetweenSamplesUntilTheShotEnds)
{
    struct Case {
        long long milliseconds;
        bool done;
        float k; // where between samples the camera is: sample index plus fraction
    };
    // Five samples two seconds apart: 8 seconds.
    const Case cases[] = {
        // The first sample.
        {0, false, 0.0f},
        // Halfway between samples 1 and 2.
        {3000, false, 1.5f},
        // Still segment 3, never 4.
        {7990, false, 3.995f},
        // The end: done, the camera stays where the last frame put it.
        {8000, true, -1.0f},
        // Beyond it too.
        {60000, true, -1.0f},
    };
    ShowMotionSequence sequence;
    sequence.shots.push_back(shot(5, 2.0f));
    ShowMotionAnimator animator(&overlay, &fading);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        start(animator, &sequence);
        camera.setEye(glm::vec3(-1));
        Time::AdvanceTestClock(c.milliseconds);
        animator.update();
        EXPECT_EQ(c.done, animator.done());
        if (c.done) {
            expectVec3(glm::vec3(-1), camera.getEye());
            continue;
        }
        expectVec3(glm::vec3(10.0f * c.k, 0, 0), camera.getEye());
        expectVec3(glm::vec3(0, c.k, 0), camera.getLookAt());
        // Per component, not renormalised.
        expectVec3(glm::vec3(c.k, 0, 1), camera.getUp());
    }
}

TEST_F(ShowMotionAnimatorTest, PlaysShotsInTurnAndGivesTheCaptionsTheTimeInsideTheShot)
{
    ShowMotionSequence sequence;
    sequence.shots.push_back(shot(3, 2.0f, 0.0f));   // 4 s
    sequence.shots.push_back(shot(3, 2.0f, 100.0f)); // 4 s
    sequence.captions.push_back(caption(0.5, 1.0));  // shows at 1 s inside a shot
    sequence.captions.push_back(caption(4.5, 1.0));  // would show at 5 s of the sequence
    ShowMotionAnimator animator(&overlay, &fading);
    start(animator, &sequence);
    at(animator, 5.0f);
    EXPECT_FALSE(animator.done());
    // The second shot, 1 s in: halfway between its first two samples.
    expectVec3(glm::vec3(105, 0, 0), camera.getEye());
    EXPECT_TRUE(overlay.shows("sm_caption_0"));
    EXPECT_FALSE(overlay.shows("sm_caption_1"));
    // After both shots: done.
    at(animator, 8.5f);
    EXPECT_TRUE(animator.done());
}

TEST_F(ShowMotionAnimatorTest, ASelectedShotPlaysAloneFromItsStart)
{
    ShowMotionSequence sequence;
    sequence.shots.push_back(shot(3, 2.0f, 0.0f));
    sequence.shots.push_back(shot(3, 2.0f, 100.0f));
    ShowMotionAnimator animator(&overlay, &fading);
    start(animator, &sequence, 1);
    at(animator, 1.0f);
    expectVec3(glm::vec3(105, 0, 0), camera.getEye());
    // Its own duration ends it.
    at(animator, 4.0f);
    EXPECT_TRUE(animator.done());

    // A shot index the sequence does not have plays the whole sequence.
    start(animator, &sequence, 7);
    at(animator, 5.0f);
    EXPECT_FALSE(animator.done());
    expectVec3(glm::vec3(105, 0, 0), camera.getEye());

    // So does the constructor with a sequence and a shot.
    ShowMotionAnimator second(&overlay, &fading, &sequence, 1);
    second.setCamera(&camera);
    at(second, 1.0f);
    expectVec3(glm::vec3(105, 0, 0), camera.getEye());
}

TEST_F(ShowMotionAnimatorTest, FadingColoursHoldForTheirSegmentAndAreResetAtTheEnd)
{
    const std::uint32_t red = 0x80FF0000u, green = 0x4000FF00u;
    ShowMotionSequence sequence;
    sequence.shots.push_back(shot(4, 2.0f, 0.0f, {red, 0, green, 0}));
    ShowMotionAnimator animator(&overlay, &fading);
    start(animator, &sequence);
    EXPECT_EQ(VpFadingRenderer::DefaultColor, fading.fadingColor());
    at(animator, 0.5f);
    EXPECT_EQ(red, fading.fadingColor());
    // A sample without a colour keeps the one before.
    at(animator, 2.5f);
    EXPECT_EQ(red, fading.fadingColor());
    at(animator, 4.5f);
    EXPECT_EQ(green, fading.fadingColor());
    // The end of the sequence brings back the neutral colour.
    at(animator, 6.0f);
    EXPECT_TRUE(animator.done());
    EXPECT_EQ(VpFadingRenderer::DefaultColor, fading.fadingColor());

    // So does a reset.
    at(animator, 0.5f);
    ASSERT_EQ(red, fading.fadingColor());
    start(animator, &sequence);
    EXPECT_EQ(VpFadingRenderer::DefaultColor, fading.fadingColor());
}

TEST_F(ShowMotionAnimatorTest, CurrentTimeCountsWithoutPausesAndCanBeSet)
{
    ShowMotionSequence sequence;
    sequence.shots.push_back(shot(5, 2.0f));
    ShowMotionAnimator animator(&overlay, &fading);
    start(animator, &sequence);
    Time::AdvanceTestClock(1500);
    EXPECT_FLOAT_EQ(1.5f, animator.currentTime());

    // Set, then paused: it stays there until resumed.
    animator.setCurrentTime(2.0f);
    animator.pause();
    Time::AdvanceTestClock(5000);
    EXPECT_FLOAT_EQ(2.0f, animator.currentTime());
    animator.resume();
    Time::AdvanceTestClock(500);
    EXPECT_FLOAT_EQ(2.5f, animator.currentTime());

    // Set while paused: the paused time is the one set, however long the pause has lasted.
    animator.pause();
    Time::AdvanceTestClock(3000);
    animator.setCurrentTime(2.0f);
    EXPECT_FLOAT_EQ(2.0f, animator.currentTime());
    EXPECT_TRUE(animator.paused());
    Time::AdvanceTestClock(1000);
    EXPECT_FLOAT_EQ(2.0f, animator.currentTime());
    animator.resume();
    Time::AdvanceTestClock(1000);
    EXPECT_FLOAT_EQ(3.0f, animator.currentTime());

    // Setting the time of a finished animator starts it again there.
    at(animator, 9.0f);
    ASSERT_TRUE(animator.done());
    at(animator, 1.0f);
    EXPECT_FALSE(animator.done());
    expectVec3(glm::vec3(5, 0, 0), camera.getEye());
}

TEST_F(ShowMotionAnimatorTest, AttachShowsTheSequencesCaptionsAndDetachRemovesThem)
{
    ShowMotionSequence sequence;
    sequence.shots.push_back(shot(5, 2.0f));
    sequence.captions.push_back(caption(0.0, 10.0));
    ShowMotionAnimator animator(&overlay, &fading, &sequence);
    animator.setCamera(&camera);
    animator.attach();
    at(animator, 1.0f);
    EXPECT_TRUE(overlay.shows("sm_caption_0"));

    overlay.scripts.clear();
    animator.detach();
    ASSERT_EQ(1u, overlay.scripts.size());
    EXPECT_EQ("$('.caption').remove();", overlay.scripts[0]);
    // Detached, it brings no caption back.
    overlay.appended.clear();
    at(animator, 2.0f);
    EXPECT_TRUE(overlay.appended.empty());
}

TEST_F(ShowMotionAnimatorTest, EndsAtOnceWithoutSomethingToPlay)
{
    struct Case {
        const char* what;
        ShowMotionSequence sequence;
        bool withSequence;
    };
    ShowMotionSequence noShots;
    ShowMotionSequence oneSample;
    oneSample.shots.push_back(shot(1, 2.0f));
    ShowMotionSequence zeroRate;
    zeroRate.shots.push_back(shot(3, 0.0f));
    const Case cases[] = {
        // No sequence at all.
        {"no sequence", ShowMotionSequence(), false},
        // A sequence without shots.
        {"no shots", noShots, true},
        // A shot of one sample lasts no time.
        {"one sample", oneSample, true},
        // Nor does a shot whose samples are 0 s apart.
        {"zero rate", zeroRate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowMotionAnimator animator(&overlay, &fading);
        start(animator, c.withSequence ? &c.sequence : nullptr);
        camera.setEye(glm::vec3(-1));
        animator.update();
        EXPECT_TRUE(animator.done());
        expectVec3(glm::vec3(-1), camera.getEye());
    }
}

TEST_F(ShowMotionAnimatorTest, ResetLeavesNoCameraToMoveUntilOneIsSet)
{
    const std::uint32_t red = 0x80FF0000u;
    ShowMotionSequence sequence;
    sequence.shots.push_back(shot(3, 2.0f, 0.0f, {red}));
    ShowMotionAnimator animator(&overlay, &fading);
    animator.reset(&sequence, -1);
    // No camera: the fade still follows the flight.
    at(animator, 1.0f);
    EXPECT_EQ(red, fading.fadingColor());
    EXPECT_FALSE(animator.done());
}

} // namespace
} // namespace tamov
