/*
 * Tests FlyToAnimator by stepping a test clock in 50 ms steps and recording the eye after each
 * update. The cases check exact arrival at the end time, the arc over a long hop and bounded
 * steps. They also check that the view turns the shorter way, that the eye keeps clear of a ridge,
 * and that the view direction is the one asked for. Further cases cover zero, negative or NaN
 * durations arriving at the first update, and DefaultSeconds growing with distance but staying
 * between 1 and 6 s.
 */
#include "core/camera/FlyToAnimator.h"

#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/testing/TestClock.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tamov {
namespace {

const glm::vec3 kUp(0.0f, 0.0f, 1.0f);

class FlyToAnimatorTest : public ::testing::Test {
protected:
    // The first member: the clock is set before anything below reads it.
    tamov::testing::TestClock clock;

    static void at(long long ms) { tamov::testing::TestClock::at(ms); }

    // Flies camera from (0, 0, 100) looking east to target over seconds; the eye of every 50 ms.
    std::vector<glm::vec3> fly(Camera& camera, const glm::vec3& eye, const glm::vec3& lookAt, float seconds,
                               const HeightField* ground = nullptr, float clearance = 0.0f)
    {
        // Clock at 0 before start, so the flight's clock and its first update read the same time.
        at(0);
        flight.start(camera, eye, lookAt, seconds, ground, clearance);
        flight.setCamera(&camera);
        std::vector<glm::vec3> path;
        // The 20 s cap ends the loop even if the flight never reports done.
        for (long long ms = 0; !flight.done() && ms <= 20000; ms += 50) {
            at(ms);
            flight.update();
            path.push_back(camera.getEye());
        }
        return path;
    }

    Camera camera{glm::vec3(0, 0, 100), glm::vec3(100, 0, 100), kUp, 60, 1.5f, 1, 10000};
    FlyToAnimator flight;
};

TEST_F(FlyToAnimatorTest, ArrivesExactlyAtTheTargetWhenItsTimeIsUp)
{
    const glm::vec3 eye(2000, 1000, 300);
    const glm::vec3 lookAt(2000, 1400, 0);
    const std::vector<glm::vec3> path = fly(camera, eye, lookAt, 2.0f);
    ASSERT_TRUE(flight.done());
    // Samples at 0, 50, …, 2000 ms make 41 eyes; the one at 2000 ms is the first with s = 1.
    EXPECT_EQ(path.size(), 41u) << "done at 2 s, not before";
    EXPECT_EQ(camera.getEye(), eye);
    EXPECT_NEAR(glm::distance(camera.getLookAt(), lookAt), 0.0f, 1e-3f);

    // On the way: ever nearer on the ground, above the straight line (the arc), no jumps.
    for (std::size_t i = 1; i < path.size(); ++i) {
        const float before = std::hypot(eye.x - path[i - 1].x, eye.y - path[i - 1].y);
        const float now = std::hypot(eye.x - path[i].x, eye.y - path[i].y);
        EXPECT_LE(now, before + 1e-3f) << i;
        // A 200 m bound per 50 ms step catches jumps in the path.
        EXPECT_LT(glm::distance(path[i], path[i - 1]), 200.0f) << i;
    }
    const glm::vec3 middle = path[path.size() / 2];
    // Middle sample at 1 s: s = 0.5, so eased 0.5 and the line gives z = 100 + 200 × 0.5 = 200.
    // The hop of about 2236 m gives an arc of min(447, 1500) = 447 × sin(π/2), so z ≈ 647.
    EXPECT_GT(middle.z, 200.0f + 100.0f) << "rises over a long hop";
}

TEST_F(FlyToAnimatorTest, TurnsTheShorterWayRound)
{
    struct Turn {
        float fromDegrees;
        float toDegrees;
        float middleDegrees;
    };
    // 170 to -170 crosses ±180 for a 20° turn, not 340°; -100 to 100 is 200° one way, so it turns
    // -160° and passes 180.
    const Turn turns[] = {{170, -170, 180}, {-170, 170, -180}, {10, 80, 45}, {0, 170, 85}, {-100, 100, 180}};
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.fromDegrees);
        const float from = glm::radians(turn.fromDegrees);
        const float to = glm::radians(turn.toDegrees);
        camera.setEye(glm::vec3(0, 0, 100));
        camera.setLookAt(glm::vec3(0, 0, 100) + glm::vec3(std::cos(from), std::sin(from), 0) * 50.0f);
        at(0);
        flight.start(camera, glm::vec3(0, 0, 100), glm::vec3(0, 0, 100) + glm::vec3(std::cos(to), std::sin(to), 0),
                     1.0f, nullptr, 0.0f);
        flight.setCamera(&camera);
        // Half of the 1 s flight: eased(0.5) = 0.5, so the yaw is halfway through the turn.
        at(500);
        flight.update();
        const glm::vec3 d = camera.getDirection();
        const float middle = glm::radians(turn.middleDegrees);
        // Only the horizontal direction is compared, so -180° and 180° give the same vector.
        EXPECT_NEAR(glm::dot(glm::normalize(glm::vec2(d)), glm::vec2(std::cos(middle), std::sin(middle))), 1.0f, 1e-4f);
    }
}

TEST_F(FlyToAnimatorTest, KeepsClearOfTheTerrain)
{
    // A ridge 500 m high across the path, rising from flat ground 0 m high.
    const unsigned int n = 33;
    std::vector<float> heights(n * n, 0.0f);
    for (unsigned int y = 0; y < n; ++y)
        heights[y * n + n / 2] = 500.0f;
    const HeightField ground(n, 100.0f, 100.0f, heights.data());
    camera.setEye(glm::vec3(100, 1600, 50));
    camera.setLookAt(glm::vec3(200, 1600, 50));

    // The target eye lies 40 below the flat ground, so start lifts it to 0 + 2 = 2.
    const glm::vec3 belowGround(3100, 1600, -40);
    const std::vector<glm::vec3> path = fly(camera, belowGround, belowGround + glm::vec3(100, 0, 0), 3.0f, &ground,
                                            2.0f);
    ASSERT_TRUE(flight.done());
    EXPECT_EQ(flight.targetEye(), glm::vec3(3100, 1600, 2)) << "lifted to the clearance";
    EXPECT_EQ(camera.getEye(), flight.targetEye());
    // The look-at point is at z = -40, but the direction from the unlifted target is level, and
    // that direction is kept.
    EXPECT_NEAR(camera.getDirection().z, 0.0f, 1e-3f) << "the asked direction, not the point looked at";
    for (const glm::vec3& eye : path)
        EXPECT_GE(eye.z, ground.query(eye.x, eye.y) + 2.0f - 1e-3f) << eye.x;
}

TEST_F(FlyToAnimatorTest, NoTimeJumpsAtTheFirstUpdate)
{
    // Each of these makes m_seconds 0, so the first update has s = 1 and lands on the unlifted
    // target.
    for (const float seconds : {0.0f, -1.0f, NAN}) {
        const std::vector<glm::vec3> path = fly(camera, glm::vec3(5000, 0, 20), glm::vec3(5000, 100, 20), seconds);
        EXPECT_EQ(path.size(), 1u);
        EXPECT_EQ(camera.getEye(), glm::vec3(5000, 0, 20));
    }
}

TEST(FlyToAnimatorDuration, GrowsWithTheHopWithinBounds)
{
    EXPECT_EQ(FlyToAnimator::DefaultSeconds(0.0f), 1.0f);
    EXPECT_EQ(FlyToAnimator::DefaultSeconds(NAN), 1.0f);
    float last = 0.0f;
    for (const float metres : {10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f}) {
        const float seconds = FlyToAnimator::DefaultSeconds(metres);
        EXPECT_GT(seconds, last) << metres;
        last = seconds;
    }
    // log10 of about 1e28 gives 1 + 1.5 × 28 = 43, clamped to 6; at 100000 m it is 1 + 1.5 ×
    // log10(1001) ≈ 5.5, still rising.
    EXPECT_EQ(FlyToAnimator::DefaultSeconds(1e30f), 6.0f);
}

} // namespace
} // namespace tamov
