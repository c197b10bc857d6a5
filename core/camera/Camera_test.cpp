/*
 * Tests Camera against GLM's lookAt and perspective, then drives each navigation operation from
 * fixed cameras and checks positions, angles and matrices within tolerances. Most worked examples
 * use exampleCamera, which looks north and down at the origin, and slope, a height field rising
 * along x. Helpers compare vectors per component, check vectors and matrices for finite values,
 * and measure a direction's elevation and heading. A parameterised suite runs every operation from
 * views with no right vector of their own and checks that nothing becomes NaN or infinite.
 */
#include "core/camera/Camera.h"

#include <cmath>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "core/camera/HeightField.h"

namespace tamov {
namespace {

// Scene up is +z for every fixed camera here; the degenerate-view cases pass their own up vectors.
const glm::vec3 kUp(0.0f, 0.0f, 1.0f);

::testing::AssertionResult near3(const glm::vec3& actual, const glm::vec3& expected, float tolerance)
{
    // The error is per component, so the tolerance bounds each axis separately rather than the
    // distance between the vectors.
    const glm::vec3 error = glm::abs(actual - expected);
    if (error.x <= tolerance && error.y <= tolerance && error.z <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << ") is not within " << tolerance << " of (" << expected.x << ", "
                                         << expected.y << ", " << expected.z << ")";
}

// Wrapping near3 in EXPECT_TRUE shows its failure text, and callers can stream a case description
// after the macro.
#define EXPECT_VEC3_NEAR(actual, expected, tolerance) EXPECT_TRUE(near3((actual), (expected), (tolerance)))

bool finite(const glm::vec3& v)
{
    // NaN and both infinities fail this check.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const glm::mat4& m)
{
    // Used after each operation of the degenerate-view suite, since one NaN in a matrix would
    // spread through everything drawn with it.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m[c][r]))
                return false;
        }
    }
    return true;
}

void expectMatNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance)
{
    // Element by element in GLM's [column][row] order; a failure names the element that differs.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "element [" << c << "][" << r << "]";
    }
}

// Degrees above the horizontal plane.
float elevation(const glm::vec3& d)
{
    // Ranges over -90..90. Example: (0, 20, 20) gives 45.
    return glm::degrees(std::atan2(d.z, std::hypot(d.x, d.y)));
}

// Degrees counter-clockwise from +x, seen from above.
float heading(const glm::vec3& d)
{
    // Ranges over -180..180, so callers compare headings modulo 360. Example: (0,1,0) gives 90,
    // north.
    return glm::degrees(std::atan2(d.y, d.x));
}

// South of the origin, 50 up, looking at it: the camera of the worked examples.
Camera exampleCamera()
{
    // The view direction (0,100,-50) points north and about 26.6 degrees down; near 1 is the least
    // height under the terrain lock.
    return Camera(glm::vec3(0, -100, 50), glm::vec3(0), kUp, 60.0f, 1.5f, 1.0f, 10000.0f);
}

// A plane rising by 0.5 per unit of x, with cells of 10, over [0, 100] x [0, 100].
HeightField slope()
{
    // Entry x + n * y holds 5x, and with cells of 10 that is 0.5 per unit of x: 10 at x = 20, 15
    // at x = 30, 50 at x = 100.
    const unsigned int n = 11;
    std::vector<float> heights(n * n);
    for (unsigned int y = 0; y < n; ++y) {
        for (unsigned int x = 0; x < n; ++x)
            heights[x + n * y] = 5.0f * x;
    }
    return HeightField(n, 10.0f, 10.0f, heights.data());
}

TEST(CameraConstruction, MatricesAreThoseOfTheStandardLookAtAndPerspective)
{
    // An oblique, off-axis view, so the comparison cannot pass only because of a view along an
    // axis.
    const Camera camera(glm::vec3(3, -40, 25), glm::vec3(10, 5, 2), kUp, 45.0f, 1.6f, 0.5f, 5000.0f);
    EXPECT_EQ(camera.getProjection(), Camera::Perspective);
    // GLM's own lookAt and perspective are the reference.
    const glm::mat4 view = glm::lookAt(glm::vec3(3, -40, 25), glm::vec3(10, 5, 2), kUp);
    const glm::mat4 proj = glm::perspective(glm::radians(45.0f), 1.6f, 0.5f, 5000.0f);
    expectMatNear(camera.getViewProj(), proj * view, 1e-4f);
    // The sky turns with the view but never moves: no translation, a near plane of 0.1.
    const glm::vec3 d = glm::normalize(glm::vec3(10, 5, 2) - glm::vec3(3, -40, 25));
    const glm::mat4 sky = glm::perspective(glm::radians(45.0f), 1.6f, 0.1f, 5000.0f) *
                          glm::lookAt(glm::vec3(0), d, kUp);
    expectMatNear(camera.getViewProjSky(), sky, 1e-4f);
}

TEST(CameraConstruction, DefaultCameraIsNeutralUntilSet)
{
    // setEye below refreshes with fovY, aspect and clip distances all 0. The projection falls back
    // to identity, so the product is the view matrix alone.
    Camera camera;
    EXPECT_EQ(camera.getProjection(), Camera::Orthographic);
    EXPECT_EQ(camera.getViewProj(), glm::mat4(1.0f));
    EXPECT_EQ(camera.getViewProjSky(), glm::mat4(1.0f));
    EXPECT_EQ(camera.getEye(), glm::vec3(0));
    // The owner has set no projection yet: the matrices stay finite all the same.
    camera.setEye(glm::vec3(1, 2, 3));
    EXPECT_TRUE(finite(camera.getViewProj()));
    EXPECT_TRUE(finite(camera.getViewProjSky()));
}

TEST(CameraConstruction, CopiesKeepTheHeightField)
{
    const HeightField ground = slope();
    Camera camera = exampleCamera();
    camera.setHeightField(&ground);
    camera.setEye(glm::vec3(20, 50, 100));
    // Copying shares the height field pointer, so copy still sees ground 10 under the eye: 100 -
    // 10 = 90.
    const Camera copy = camera;
    // At x = 20 the slope is at 10.
    EXPECT_FLOAT_EQ(copy.heightAboveGround(), 90.0f);
}

TEST(CameraNavigation, PanMovesInTheHorizontalPlane)
{
    const struct {
        float forward, sideways;
        glm::vec3 move;
        const char* what;
    } cases[] = {
        {10, 0, {0, 10, 0}, "forward is the view direction's horizontal part (north)"},
        {0, 10, {-10, 0, 0}, "sideways is to the left (west)"},
        {-5, -5, {5, -5, 0}, "backwards and to the right"},
    };
    // A fresh camera for each case, so moves do not accumulate. Forward uses only the horizontal
    // part of (0,100,-50), so z stays 50 for the eye and 0 for the look-at.
    for (const auto& c : cases) {
        Camera camera = exampleCamera();
        camera.pan(c.forward, c.sideways);
        EXPECT_VEC3_NEAR(camera.getEye(), glm::vec3(0, -100, 50) + c.move, 1e-4f) << c.what;
        EXPECT_VEC3_NEAR(camera.getLookAt(), c.move, 1e-4f) << c.what;
    }
}

TEST(CameraNavigation, ZoomKeepsTheLookAtDistanceAndSpinChangesIt)
{
    // zoom moves both points by 30 along the unit view, so they stay |(0,100,-50)| = 111.8 apart.
    // spin raises only the eye, by 20, which lengthens the direction. lift lowers both points by
    // 5.
    Camera camera = exampleCamera();
    const float distance = glm::length(camera.getDirection());
    const glm::vec3 unit = glm::normalize(camera.getDirection());
    camera.zoom(30.0f);
    EXPECT_NEAR(glm::length(camera.getDirection()), distance, 1e-3f);
    EXPECT_VEC3_NEAR(camera.getEye(), glm::vec3(0, -100, 50) + 30.0f * unit, 1e-4f);

    camera.spin(20.0f);
    EXPECT_VEC3_NEAR(camera.getLookAt(), 30.0f * unit, 1e-4f);
    EXPECT_GT(glm::length(camera.getDirection()), distance + 1.0f);

    camera.lift(-5.0f);
    EXPECT_VEC3_NEAR(camera.getLookAt(), 30.0f * unit + glm::vec3(0, 0, -5), 1e-4f);
}

TEST(CameraNavigation, TerrainLockKeepsTheEyeNearDistanceAboveTheGround)
{
    const HeightField ground = slope();
    const HeightField empty;
    const struct {
        int lock;
        const HeightField* field;
        glm::vec3 eye;
        float expectedZ;
        const char* what;
    } cases[] = {
        {1, nullptr, {0, 0, 0.5f}, 1.0f, "locked, no terrain: z = 0 is the ground"},
        {0, nullptr, {0, 0, 0.5f}, 0.5f, "free"},
        {2, nullptr, {0, 0, 0.5f}, 0.5f, "only 1 locks"},
        {1, nullptr, {0, 0, -3.0f}, 1.0f, "below the ground comes up"},
        {1, nullptr, {0, 0, 7.0f}, 7.0f, "high enough stays"},
        {1, &ground, {30, 40, 15.5f}, 16.0f, "the slope is at 15 under x = 30"},
        {1, &ground, {30, 40, 20.0f}, 20.0f, "above the slope stays"},
        {1, &empty, {30, 40, 0.5f}, 1.0f, "an empty field is no terrain"},
    };
    // The lock and the field are set before setEye, because setEye is where the lock is applied.
    // The near distance of exampleCamera is 1.
    for (const auto& c : cases) {
        Camera camera = exampleCamera();
        camera.setCameraLock(c.lock);
        camera.setHeightField(c.field);
        camera.setEye(c.eye);
        EXPECT_FLOAT_EQ(camera.getEye().z, c.expectedZ) << c.what;
    }
}

TEST(CameraNavigation, HeightAboveGround)
{
    // At x = 40 the slope is 20, so an eye at z = 50 stands 30 above it.
    // setHeightAboveGround(0.25) then puts the eye at 20.25, below the 1 that the lock would
    // require.
    Camera camera = exampleCamera();
    EXPECT_FLOAT_EQ(camera.heightAboveGround(), 50.0f) << "without terrain it is eye.z";
    const HeightField ground = slope();
    camera.setHeightField(&ground);
    camera.setEye(glm::vec3(40, 20, 50));
    EXPECT_FLOAT_EQ(camera.heightAboveGround(), 30.0f);
    // Neither the lock nor a refresh: the matrices still show the eye where it was.
    camera.setCameraLock(1);
    const glm::mat4 before = camera.getViewProj();
    camera.setHeightAboveGround(0.25f);
    EXPECT_FLOAT_EQ(camera.getEye().z, 20.25f);
    EXPECT_EQ(camera.getViewProj(), before);
}

TEST(CameraNavigation, RotateTurnsAboutTheEyeAndKeepsOffTheVertical)
{
    // Looking north, horizontally: 90 degrees from up.
    const struct {
        float yaw, pitch;
        float elevation, heading;
        const char* what;
    } cases[] = {
        {90, 0, 0, 180, "positive yaw turns counter-clockwise seen from above"},
        {0, 30, 30, 90, "positive pitch looks up"},
        {0, 84.5f, 84.5f, 90, "5.5 degrees from straight up is allowed"},
        {0, 85.5f, 0, 90, "4.5 degrees from straight up is not: the pitch is dropped"},
        {0, -84.5f, -84.5f, 90, "nor straight down"},
        {0, -85.5f, 0, 90, "4.5 degrees from straight down is not allowed"},
        {-45, 86, 0, 45, "a dropped pitch still leaves the yaw"},
    };
    for (const auto& c : cases) {
        // Looking from (5,5,10) to (5,25,10): length 20, elevation 0, heading 90. A pitch is kept
        // only while 90 - pitch stays strictly between 5 and 175, so 84.5 leaves 5.5 and -85.5
        // leaves 175.5. Yaw -45 from heading 90 gives 45.
        Camera camera(glm::vec3(5, 5, 10), glm::vec3(5, 25, 10), kUp, 60, 1, 1, 1000);
        camera.rotate(c.yaw, c.pitch);
        EXPECT_EQ(camera.getEye(), glm::vec3(5, 5, 10)) << c.what;
        EXPECT_NEAR(glm::length(camera.getDirection()), 20.0f, 1e-4f) << c.what;
        EXPECT_NEAR(elevation(camera.getDirection()), c.elevation, 1e-3f) << c.what;
        // std::remainder folds the difference into -180..180, so headings 180 and -180 count as
        // equal.
        EXPECT_NEAR(std::remainder(heading(camera.getDirection()) - c.heading, 360.0f), 0.0f, 1e-3f) << c.what;
    }
}

TEST(CameraNavigation, OrbitCirclesTheGroundPointLookedAt)
{
    Camera camera = exampleCamera();
    // The look-at is already at z = 0 and stays there. The view (0,100,-50) turned by -90 degrees
    // is (100,0,-50), and the eye is the look-at minus that.
    camera.orbit(90.0f, 0.0f);
    // The view turns by -90 degrees about the origin: the eye goes from south to west.
    EXPECT_VEC3_NEAR(camera.getLookAt(), glm::vec3(0), 1e-4f);
    EXPECT_VEC3_NEAR(camera.getEye(), glm::vec3(-100, 0, 50), 1e-3f);
}

TEST(CameraNavigation, OrbitOnTerrainCirclesTheTerrainPoint)
{
    const HeightField ground = slope();
    Camera camera(glm::vec3(53, 0, 60), glm::vec3(53, 50, 30), kUp, 60, 1, 1, 1000);
    camera.setHeightField(&ground);
    // orbit first moves the look-at onto the terrain along the view, so the eye circles the
    // terrain point rather than (53,50,30).
    camera.orbit(180.0f, 0.0f);
    // The view ray z = 60 - 0.6 y meets the slope (z = 26.5 at x = 53) at y = 33.5 / 0.6.
    const glm::vec3 target(53, 33.5f / 0.6f, 26.5f);
    EXPECT_VEC3_NEAR(camera.getLookAt(), target, 1e-3f);
    // Half a turn about the vertical through it puts the eye as far beyond it.
    EXPECT_VEC3_NEAR(camera.getEye(), glm::vec3(53, 2 * target.y, 60), 1e-3f);
}

TEST(CameraNavigation, OrbitFallsBackToRotateWithoutAGroundPoint)
{
    const HeightField ground = slope();
    for (const HeightField* field : {static_cast<const HeightField*>(nullptr), &ground}) {
        // Looking upwards: neither the terrain nor z = 0 is ahead.
        Camera orbiting(glm::vec3(50, 50, 60), glm::vec3(50, 80, 70), kUp, 60, 1, 1, 1000);
        orbiting.setHeightField(field);
        // The copy starts equal, so exact equality shows that orbit took rotate's path with
        // nothing added.
        Camera rotating = orbiting;
        orbiting.orbit(20.0f, 10.0f);
        rotating.rotate(20.0f, 10.0f);
        EXPECT_EQ(orbiting.getEye(), rotating.getEye());
        EXPECT_EQ(orbiting.getLookAt(), rotating.getLookAt());
    }
}

TEST(CameraNavigation, MoveLookAtToXYPlane)
{
    const HeightField ground = slope();
    const struct {
        glm::vec3 eye, lookAt;
        const HeightField* field;
        bool result;
        glm::vec3 expected;
        const char* what;
    } cases[] = {
        {{3, 4, 10}, {3, 9, 5}, nullptr, true, {3, 14, 0}, "45 degrees down from z = 10: ten units ahead"},
        {{3, 4, 10}, {3, 9, 15}, nullptr, false, {3, 9, 15}, "looking up: unchanged"},
        {{3, 4, 10}, {3, 9, 10}, nullptr, false, {3, 9, 10}, "looking level: unchanged"},
        {{3, 4, 0}, {3, 9, -5}, nullptr, false, {3, 9, -5}, "eye on the plane"},
        {{3, 4, 10}, {3, 9, 0}, nullptr, true, {3, 9, 0}, "already on the plane"},
        {{3, 4, -10}, {3, 9, -5}, nullptr, true, {3, 14, 0}, "from below, looking up"},
        {{20, 53, 30},
         {40, 53, 10},
         &ground,
         true,
         {100.0f / 3, 53, 50.0f / 3},
         "the terrain first: z = 50 - x meets z = x / 2 at x = 100 / 3"},
        {{20, 53, 30}, {40, 53, 10}, nullptr, true, {50, 53, 0}, "the same ray without terrain"},
    };
    for (const auto& c : cases) {
        // Field of view and clip distances matter only for the matrices, which must stay as they
        // were.
        Camera camera(c.eye, c.lookAt, kUp, 60, 1, 1, 1000);
        camera.setHeightField(c.field);
        const glm::mat4 before = camera.getViewProj();
        EXPECT_EQ(camera.moveLookAtToXYPlane(), c.result) << c.what;
        EXPECT_VEC3_NEAR(camera.getLookAt(), c.expected, 1e-3f) << c.what;
        EXPECT_EQ(camera.getViewProj(), before) << c.what << ": the matrices are not refreshed";
    }
}

TEST(CameraNavigation, ZoomToTheGroundUnderAScreenPoint)
{
    // Level at z = 10, looking north; vertical field of view 60 degrees.
    const glm::vec3 eye(0, 0, 10);
    // Eye height 10, so z = 0 lies 10 below the eye.
    Camera above(eye, glm::vec3(0, 100, 10), kUp, 60, 1, 1, 10000);
    // Screen y = 0.5 unprojects to a far-plane point above the eye's height, which counts as a
    // miss: both points move 10 north.
    above.zoomTo(0.0f, 0.5f, 0.75f);
    EXPECT_VEC3_NEAR(above.getEye(), glm::vec3(0, 10, 10), 1e-3f) << "above the horizon: 10 ahead";
    EXPECT_VEC3_NEAR(above.getLookAt(), glm::vec3(0, 110, 10), 1e-3f);

    Camera below(eye, glm::vec3(0, 100, 10), kUp, 60, 1, 1, 10000);
    below.zoomTo(0.0f, -0.5f, 0.75f);
    // The ray through y = -0.5 falls at atan(0.5 tan 30 degrees) and meets z = 0 at
    // y = 10 / (0.5 tan 30 degrees) = 34.64; three quarters of the way there.
    const glm::vec3 ground(0, 10.0f / (0.5f * std::tan(glm::radians(30.0f))), 0);
    // The wider tolerance allows for rounding in the matrix inverse and the unprojection to the
    // far plane at 10000.
    EXPECT_VEC3_NEAR(below.getEye(), eye + 0.75f * (ground - eye), 2e-3f);
    EXPECT_VEC3_NEAR(below.getLookAt(), ground + 0.75f * (ground - eye), 2e-3f);

    Camera singular(eye, glm::vec3(0, 100, 10), kUp, 60, 1, 1, 10000);
    // The zero matrix has determinant 0, so no far-plane point exists; zoom still moves along the
    // view taken from eye and look-at, not from this matrix.
    singular.setViewProj(glm::mat4(0.0f));
    singular.zoomTo(0.0f, -0.5f, 0.75f);
    EXPECT_VEC3_NEAR(singular.getEye(), glm::vec3(0, 10, 10), 1e-3f) << "a singular matrix shows no ground: 10 ahead";
}

TEST(CameraNavigation, SetOrientationTurnsTheGivenDirectionAboutUp)
{
    Camera camera = exampleCamera();
    // (0,30,-5) turned 90 degrees counter-clockwise about +z is (-30,0,-5); the camera's previous
    // direction plays no part.
    camera.setOrientation(90.0f, glm::vec3(0, 30, -5));
    EXPECT_VEC3_NEAR(camera.getDirection(), glm::vec3(-30, 0, -5), 1e-4f);
}

TEST(CameraFrustum, BoundariesAreInclusiveForPointsAndExclusiveForBoxes)
{
    Camera camera = exampleCamera();
    // The identity makes clip space the scene: the frustum is the cube [-1, 1]^3, exactly.
    camera.setViewProj(glm::mat4(1.0f));
    const struct {
        glm::vec3 p;
        bool inside;
        const char* what;
    } points[] = {
        {{0, 0, 0}, true, "centre"},
        {{1, 0, 0}, true, "on the right plane"},
        {{-1, 1, -1}, true, "on a corner"},
        {{1.0001f, 0, 0}, false, "just beyond the right plane"},
        {{0, 0, -1.0001f}, false, "just in front of the near plane"},
    };
    // Points on a plane count as inside.
    for (const auto& c : points)
        EXPECT_EQ(camera.pointInFrustum(c.p), c.inside) << c.what;

    const struct {
        glm::vec3 min, max;
        bool intersects;
        const char* what;
    } boxes[] = {
        {{1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}, false, "all eight corners on the right plane"},
        {{-1, -1, -1}, {-1, 1, 1}, false, "all eight corners on the left plane"},
        {{0.9f, -0.5f, -0.5f}, {1, 0.5f, 0.5f}, true, "reaching the right plane from inside"},
        {{-5, -5, -5}, {5, 5, 5}, true, "enclosing the frustum"},
        {{2, -5, -5}, {3, 5, 5}, false, "beyond the right plane"},
    };
    // Corners on a plane count as outside, so a box lying in the plane x = 1 is rejected while the
    // point (1,0,0) is accepted.
    for (const auto& c : boxes)
        EXPECT_EQ(camera.boxIntersectsFrustum(c.min, c.max), c.intersects) << c.what;
}

TEST(CameraFrustum, RealCamera)
{
    const Camera camera = exampleCamera();
    EXPECT_TRUE(camera.pointInFrustum(glm::vec3(0)));
    // (0,-200,50) is 100 behind the eye. (0,20000,-5000) is more than 20000 away, beyond the far
    // plane at 10000.
    EXPECT_FALSE(camera.pointInFrustum(glm::vec3(0, -200, 50))) << "behind the eye";
    EXPECT_FALSE(camera.pointInFrustum(glm::vec3(0, 20000, -5000))) << "beyond the far plane";
    EXPECT_TRUE(camera.boxIntersectsFrustum(glm::vec3(-1), glm::vec3(1)));
    // The whole box lies behind the eye, with y from -300 to -200, so all eight corners fall
    // outside the same plane.
    EXPECT_FALSE(camera.boxIntersectsFrustum(glm::vec3(-10, -300, 0), glm::vec3(10, -200, 10)));
}

// Views with no right vector of their own: the frame falls back instead of dividing by zero.
struct DegenerateView {
    // what names the case for both the generated test names and PrintTo.
    glm::vec3 eye, lookAt, up;
    const char* what;
};

// gtest finds this overload by argument-dependent lookup and prints the case name, rather than raw
// bytes, when a check fails.
void PrintTo(const DegenerateView& v, std::ostream* os)
{
    *os << v.what;
}

class CameraDegenerateView : public ::testing::TestWithParam<DegenerateView> {};

TEST_P(CameraDegenerateView, NoOperationProducesNaN)
{
    const DegenerateView& v = GetParam();
    const HeightField ground = slope();
    // The height field makes orbit and zoomTo try the terrain first. Each operation continues from
    // the state the previous one left, until the camera is reset below.
    Camera camera(v.eye, v.lookAt, v.up, 60, 1.5f, 1, 1000);
    camera.setHeightField(&ground);
    const auto check = [&](const char* step) {
        EXPECT_TRUE(finite(camera.getEye())) << step;
        EXPECT_TRUE(finite(camera.getLookAt())) << step;
        EXPECT_TRUE(finite(camera.getViewProj())) << step;
        EXPECT_TRUE(finite(camera.getViewProjSky())) << step;
    };
    check("construction");
    camera.pan(10, 5);
    check("pan");
    camera.zoom(3);
    check("zoom");
    camera.rotate(30, 20);
    check("rotate");
    // Back to the degenerate view, then through the remaining operations.
    camera.setEye(v.eye);
    camera.setLookAt(v.lookAt);
    camera.orbit(15, 10);
    check("orbit");
    camera.setEye(v.eye);
    camera.setLookAt(v.lookAt);
    camera.zoomTo(0.3f, -0.4f, 0.75f);
    check("zoomTo");
    camera.setEye(v.eye);
    camera.setLookAt(v.lookAt);
    camera.spin(2);
    camera.lift(1);
    // Passing the camera's own direction turns the current view by 40 degrees about up.
    camera.setOrientation(40, camera.getDirection());
    check("spin, lift, setOrientation");
}

INSTANTIATE_TEST_SUITE_P(Views, CameraDegenerateView,
                         ::testing::Values(
                             // Straight down, as a map view is.
                             DegenerateView{{50, 50, 100}, {50, 50, 0}, {0, 0, 1}, "down"},
                             // Straight up.
                             DegenerateView{{50, 50, 100}, {50, 50, 200}, {0, 0, 1}, "up"},
                             // Eye on the look-at point: no view direction at all.
                             DegenerateView{{50, 50, 100}, {50, 50, 100}, {0, 0, 1}, "none"},
                             // A zero up vector.
                             DegenerateView{{50, 50, 100}, {60, 50, 90}, {0, 0, 0}, "zeroUp"},
                             // Along a tilted up vector.
                             DegenerateView{{50, 50, 100}, {60, 50, 100}, {1, 0, 0}, "alongUp"}),
                         [](const ::testing::TestParamInfo<DegenerateView>& info) {
                             // gtest requires the generated names to be unique and made of
                             // letters, digits and underscores, which these names are.
                             return std::string(info.param.what);
                         });

TEST(CameraDegenerateView, LookingStraightDownPansTowardsTheTopOfTheScreen)
{
    // For a straight-down view, viewFrame's fallback right vector is +x, which makes screen-up +y.
    // So pan forward moves north, and a point at y = 20 projects above the centre.
    Camera camera(glm::vec3(0, 0, 100), glm::vec3(0), kUp, 60, 1, 1, 1000);
    // North is at the top of a map view.
    camera.pan(10, 0);
    EXPECT_VEC3_NEAR(camera.getEye(), glm::vec3(0, 10, 100), 1e-4f);
    const glm::vec4 north = camera.getViewProj() * glm::vec4(0, 20, 0, 1);
    EXPECT_GT(north.y / north.w, 0.0f) << "a point further north is above the centre";
    // The pitch limit lets the view leave the vertical only away from it.
    camera.rotate(0, 30);
    EXPECT_NEAR(elevation(camera.getDirection()), -60.0f, 1e-3f);
}

} // namespace
} // namespace tamov
