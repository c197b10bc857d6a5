/*
 * Tests CombinedNavAnimator with a lift child and a rotate child on one camera, moving a test
 * clock by hand. The cases check that it is done only when both children are, and that with no
 * children it is done at once. They also check that a camera reaches children only when given
 * after they are added, and that pause, resume and reset reach each child.
 */
#include "core/camera/CombinedNavAnimator.h"

#include <gtest/gtest.h>

#include "core/camera/Camera.h"
#include "core/camera/LiftAnimator.h"
#include "core/camera/RotateAnimator.h"
#include "core/testing/TestClock.h"

namespace tamov {
namespace {

class CombinedNavAnimatorTest : public ::testing::Test {
protected:
    // The first member: the clock is set before anything below reads it.
    tamov::testing::TestClock clock;

    static void at(long long ms) { tamov::testing::TestClock::at(ms); }

    Camera camera{glm::vec3(0, 0, 10), glm::vec3(0, 100, 10), glm::vec3(0, 0, 1), 60, 1.5f, 1, 1000};
    // Constant velocity: never done by itself.
    LiftAnimator lift{10.0f, 0.0f};
    // Decays with a half-life of 0.1 s: done after about a second.
    RotateAnimator rotate{5.0f, 0.0f, 0.1f};
    CombinedNavAnimator combined;
};

TEST_F(CombinedNavAnimatorTest, DoneOnlyWhenEveryChildIsDone)
{
    combined.addAnimator(&lift);
    combined.addAnimator(&rotate);
    // Null is skipped, so it cannot block done or crash the loops.
    combined.addAnimator(nullptr);
    combined.setCamera(&camera);
    at(3000);
    combined.update();
    EXPECT_TRUE(rotate.done());
    EXPECT_FALSE(lift.done());
    EXPECT_FALSE(combined.done());
    // The lift at 10 per second for 3 s raises the eye from 10 to 10 + 30 = 40.
    EXPECT_NEAR(camera.getEye().z, 40.0f, 1e-3f);

    // A half-life makes the lift decay too, so the test expects both children, and so the combined
    // one, to be done.
    lift.setHalflife(0.1f);
    at(3010);
    combined.update();
    EXPECT_TRUE(combined.done());
}

TEST_F(CombinedNavAnimatorTest, WithoutChildrenDoneAtOnce)
{
    combined.update();
    EXPECT_TRUE(combined.done());
}

TEST_F(CombinedNavAnimatorTest, CameraIsGivenAfterTheChildrenAreAdded)
{
    combined.addAnimator(&lift); // hands down the combined animator's own camera: none
    at(500);
    combined.update();
    // The child has no camera yet, so the eye keeps its start height of 10.
    EXPECT_EQ(camera.getEye().z, 10.0f);
    combined.setCamera(&camera);
    at(1000);
    combined.update();
    // Only the half second after the camera was given moves the eye: 10 + 10 × 0.5 = 15.
    EXPECT_NEAR(camera.getEye().z, 15.0f, 1e-4f);
}

TEST_F(CombinedNavAnimatorTest, PauseAndResumeReachTheChildren)
{
    combined.addAnimator(&lift);
    combined.setCamera(&camera);
    at(100);
    combined.update();
    combined.pause();
    EXPECT_TRUE(lift.paused());
    EXPECT_TRUE(combined.paused());
    at(2100);
    combined.update();
    // Paused after 100 ms, so the eye holds at 10 + 10 × 0.1 = 11 through the two seconds.
    EXPECT_NEAR(camera.getEye().z, 11.0f, 1e-4f);
    combined.resume();
    EXPECT_FALSE(lift.paused());
    at(2200);
    combined.update();
    EXPECT_NEAR(camera.getEye().z, 12.0f, 1e-4f) << "200 ms of motion, the pause not counted";
}

TEST_F(CombinedNavAnimatorTest, ResetRestartsEveryChild)
{
    combined.addAnimator(&lift);
    combined.setCamera(&camera);
    at(1000);
    combined.update();
    // One second at 10 per second: 10 + 10 = 20.
    ASSERT_NEAR(camera.getEye().z, 20.0f, 1e-4f);
    combined.reset();
    // reset leaves the children without a camera, so it is given again.
    combined.setCamera(&camera);
    at(1500);
    combined.update();
    EXPECT_NEAR(camera.getEye().z, 25.0f, 1e-4f) << "half a second from the reset, forwards";
}

} // namespace
} // namespace tamov
