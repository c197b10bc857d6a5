#include "core/camera/NavAnimator.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/camera/LiftAnimator.h"
#include "core/camera/OrbitAnimator.h"
#include "core/camera/PanAnimator.h"
#include "core/camera/RotateAnimator.h"
#include "core/testing/TestClock.h"

namespace tamov {
namespace {

const glm::vec3 kUp(0.0f, 0.0f, 1.0f);

// The animators read the clock; the tests set it instead of sleeping.
class NavAnimatorTest : public ::testing::Test {
protected:
    // The first member: the clock is set before anything below reads it.
    tamov::testing::TestClock clock;

    // Milliseconds after the start of the test.
    static void at(long long ms) { tamov::testing::TestClock::at(ms); }

    // Level at z = 10, looking north.
    static Camera levelCamera() { return Camera(glm::vec3(0, 0, 10), glm::vec3(0, 100, 10), kUp, 60, 1.5f, 1, 10000); }
    // South of the origin and above it, looking at it.
    static Camera orbitCamera() { return Camera(glm::vec3(0, -100, 50), glm::vec3(0), kUp, 60, 1.5f, 1, 10000); }
};

float headingOf(const glm::vec3& d)
{
    return glm::degrees(std::atan2(d.y, d.x));
}

TEST_F(NavAnimatorTest, OrbitThrowTurnsByVelocityTimesHalflifeOverLn2)
{
    Camera camera = orbitCamera();
    OrbitAnimator orbit;
    orbit.reset(90.0f, 0.0f, 0.1f);
    orbit.setCamera(&camera);
    long long doneAt = -1;
    for (long long ms = 10; ms <= 2000; ms += 10) {
        at(ms);
        orbit.update();
        if (doneAt < 0 && orbit.done())
            doneAt = ms;
    }
    // 90 x 0.1 / ln 2 = 12.98 degrees in all, of which 2^-20 is still to come at t = 2 s.
    const float total = 90.0f * 0.1f / std::log(2.0f) * (1.0f - std::exp2(-20.0f));
    const float turned = -90.0f - headingOf(camera.getEye() - camera.getLookAt());
    EXPECT_NEAR(turned, total, 0.01f);
    EXPECT_NEAR(total, 12.98f, 0.01f);
    // Done once 90 x 0.5^(t / 0.1) < 0.01, at t > 0.1 log2(9000) = 1.3136 s: the 1320 ms frame.
    EXPECT_EQ(doneAt, 1320);
    float vx = 0, vy = 0;
    orbit.getVelocity(vx, vy);
    EXPECT_EQ(vx, 90.0f) << "the starting velocity, not the decayed one";
}

TEST_F(NavAnimatorTest, ConstantVelocityMovesInProportionToTimeAndNeverEnds)
{
    const struct {
        std::function<std::unique_ptr<NavAnimator>()> make;
        std::function<Camera()> camera;
        std::function<float(const Camera&)> measure;
        const char* what;
    } cases[] = {
        {[] { return std::make_unique<PanAnimator>(10.0f, 0.0f, 0.0f); }, levelCamera,
         [](const Camera& c) { return c.getEye().y; }, "pan: 10 units a second forward"},
        {[] { return std::make_unique<LiftAnimator>(10.0f, 0.0f); }, levelCamera,
         [](const Camera& c) { return c.getEye().z; }, "lift: 10 units a second up"},
        {[] { return std::make_unique<RotateAnimator>(10.0f, 0.0f, 0.0f); }, levelCamera,
         [](const Camera& c) { return headingOf(c.getDirection()); }, "rotate: 10 degrees a second"},
        {[] { return std::make_unique<OrbitAnimator>(10.0f, 0.0f, 0.0f); }, orbitCamera,
         [](const Camera& c) { return -headingOf(c.getEye() - c.getLookAt()); },
         "orbit: 10 degrees a second, clockwise"},
    };
    for (const auto& c : cases) {
        at(0);
        Camera camera = c.camera();
        const std::unique_ptr<NavAnimator> animator = c.make();
        animator->setCamera(&camera);
        const float start = c.measure(camera);
        at(500);
        animator->update();
        EXPECT_NEAR(c.measure(camera) - start, 5.0f, 1e-3f) << c.what;
        at(1000);
        animator->update();
        EXPECT_NEAR(c.measure(camera) - start, 10.0f, 1e-3f) << c.what;
        EXPECT_FALSE(animator->done()) << c.what;
    }
}

TEST_F(NavAnimatorTest, DecayedMovementFollowsTheHalfLifeLawWhateverTheFrameRate)
{
    Camera everyFrame = levelCamera(), once = levelCamera();
    LiftAnimator a(10.0f, 0.5f), b(10.0f, 0.5f);
    a.setCamera(&everyFrame);
    b.setCamera(&once);
    for (long long ms = 16; ms <= 500; ms += 16) {
        at(ms);
        a.update();
    }
    at(500);
    a.update();
    b.update();
    // 10 x 0.5 / ln 2 x (1 - 2^-1): the integral of 10 x 2^(-t / 0.5) over half a second.
    const float expected = 10.0f * 0.5f / std::log(2.0f) * 0.5f;
    EXPECT_NEAR(once.getEye().z - 10.0f, expected, 1e-4f);
    EXPECT_NEAR(everyFrame.getEye().z, once.getEye().z, 1e-4f);
}

TEST_F(NavAnimatorTest, PausedTimeDoesNotCount)
{
    Camera pausedCamera = levelCamera(), twinCamera = levelCamera();
    LiftAnimator paused(10.0f, 0.2f), twin(10.0f, 0.2f);
    paused.setCamera(&pausedCamera);
    twin.setCamera(&twinCamera);
    at(100);
    paused.update();
    paused.pause();
    EXPECT_TRUE(paused.paused());
    const float z = pausedCamera.getEye().z;
    at(1100);
    paused.pause(); // a second pause must not restart the paused span
    at(2100);
    paused.update();
    paused.update();
    EXPECT_EQ(pausedCamera.getEye().z, z) << "updates while paused move nothing";
    paused.resume();
    EXPECT_FALSE(paused.paused());
    paused.resume(); // resuming a running animator changes nothing
    at(2200);
    paused.update();

    // The twin runs 200 ms without a pause.
    at(200);
    twin.update();
    EXPECT_NEAR(pausedCamera.getEye().z, twinCamera.getEye().z, 1e-5f);
}

TEST_F(NavAnimatorTest, LiftUsesTheFirstVelocityComponentOnly)
{
    Camera camera = levelCamera();
    LiftAnimator lift(0.0f, 0.0f);
    lift.setCamera(&camera);
    lift.setVelocity(10.0f, 1000.0f);
    at(500);
    lift.update();
    EXPECT_EQ(camera.getEye(), glm::vec3(0, 0, 15));

    // The second component would keep a two-component animator going; not a lift.
    LiftAnimator still(0.0f, 0.1f);
    PanAnimator pan(0.0f, 50.0f, 0.1f);
    still.setVelocity(0.0f, 50.0f);
    at(510);
    still.update();
    pan.update();
    EXPECT_TRUE(still.done());
    EXPECT_FALSE(pan.done());
}

TEST_F(NavAnimatorTest, PanFollowsSlopingTerrain)
{
    // A slope rising by 0.5 per unit of x.
    const unsigned int n = 11;
    std::vector<float> heights(n * n);
    for (unsigned int i = 0; i < n * n; ++i)
        heights[i] = 5.0f * (i % n);
    const HeightField ground(n, 10.0f, 10.0f, heights.data());
    Camera camera(glm::vec3(20, 50, 40), glm::vec3(40, 60, 20), kUp, 60, 1.5f, 1, 10000);
    camera.setHeightField(&ground);
    camera.setCameraLock(1);
    const glm::vec3 direction = camera.getDirection();
    ASSERT_FLOAT_EQ(camera.heightAboveGround(), 30.0f);

    PanAnimator pan(8.0f, 3.0f, 0.0f);
    pan.setCamera(&camera);
    at(1000);
    pan.update();
    // 8 along the horizontal view direction (2, 1) / sqrt 5, 3 to its left (-1, 2) / sqrt 5.
    const glm::vec2 forward = glm::normalize(glm::vec2(2, 1));
    const glm::vec2 moved = glm::vec2(20, 50) + 8.0f * forward + 3.0f * glm::vec2(-forward.y, forward.x);
    EXPECT_NEAR(camera.getEye().x, moved.x, 1e-4f);
    EXPECT_NEAR(camera.getEye().y, moved.y, 1e-4f);
    EXPECT_NEAR(camera.heightAboveGround(), 30.0f, 1e-4f);
    EXPECT_NEAR(glm::length(camera.getDirection() - direction), 0.0f, 1e-4f);
}

TEST_F(NavAnimatorTest, HalflifeSetLateEndsTheMotionAtOnce)
{
    Camera camera = levelCamera();
    PanAnimator pan(10.0f, 0.0f, 0.0f);
    pan.setCamera(&camera);
    at(5000);
    pan.update();
    ASSERT_NEAR(camera.getEye().y, 50.0f, 1e-3f);
    // t counts from the reset: 5 s at a half-life of 0.1 s leaves 10 x 0.1 / ln 2 x 2^-50.
    pan.setHalflife(0.1f);
    EXPECT_EQ(pan.getHalflife(), 0.1f);
    at(5010);
    pan.update();
    EXPECT_NEAR(camera.getEye().y, 50.0f, 1e-5f);
    EXPECT_TRUE(pan.done());
}

TEST_F(NavAnimatorTest, ResetRestartsTheClockWithoutRunningBackwards)
{
    Camera camera = levelCamera();
    LiftAnimator lift(10.0f, 0.0f);
    lift.setCamera(&camera);
    at(1000);
    lift.update();
    ASSERT_NEAR(camera.getEye().z, 20.0f, 1e-4f);

    lift.reset();
    lift.update();
    EXPECT_NEAR(camera.getEye().z, 20.0f, 1e-4f) << "reset unsets the camera";
    lift.setCamera(&camera);
    at(1500);
    lift.update();
    EXPECT_NEAR(camera.getEye().z, 25.0f, 1e-4f) << "half a second after the reset, same velocity";

    lift.reset(-4.0f, 0.0f);
    lift.setCamera(&camera);
    at(2000);
    lift.update();
    EXPECT_NEAR(camera.getEye().z, 23.0f, 1e-4f) << "a new velocity from the new start";
}

TEST_F(NavAnimatorTest, TimeWithoutACameraOrBeforeTheStartMovesNothing)
{
    Camera camera = levelCamera();
    LiftAnimator lift(10.0f, 0.0f);
    at(-300);
    lift.update(); // a clock behind the start
    at(1000);
    lift.update(); // no camera yet
    lift.setCamera(&camera);
    at(1500);
    lift.update();
    EXPECT_NEAR(camera.getEye().z, 15.0f, 1e-4f) << "only the time with a camera moves it";
}

} // namespace
} // namespace tamov
