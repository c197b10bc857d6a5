// The plug-in's application interface in a page of the native test host: the camera on the
// globe and flights to a place, picking, explicit play and pause, credits, and the events the
// page hears of them and of what failed to load.
#include "plugin/TamoViewerWeb.h"

#include "core/camera/Camera.h"
#include "plugin/host/native/EmbeddedViewer.h"
#include "vis/scenario/ScenarioManager.h"

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tamov::viewertest {
namespace {

using host::MouseButton;
using host::MouseDownEvent;
using host::MouseUpEvent;

// The home view that SetUp writes into the city; camera() reads back from here until a test moves
// it.
const glm::vec3 HomeEye(15.0f, -5.0f, 30.0f);
const glm::vec3 HomeLookAt(15.0f, 5.0f, 3.0f);
// The city's scene origin, in UTM zone 32 north: near 48.1 N, 11.6 E.
const glm::dvec3 Origin(691000.0, 5334000.0, 0.0);
// A NaN field tells flyTo to keep the camera's current value, or, for seconds, to choose the
// duration itself.
const double Nan = std::numeric_limits<double>::quiet_NaN();
// SetUp rewrites the height field at this height, replacing WriteCity's flat zero, so heights are
// distinguishable from sea level.
const double TerrainHeight = 2.5;

// Public: the tables of cases act on the fixture through functions.
class ApplicationApiTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Two flights of 2 s and 3 s from the home eye; play(0) and play(1) below refer to them by
        // position, and play(2) has nothing to play.
        WriteCity(city, HomeEye, HomeLookAt,
                  {Flight("Harbour", 2.0f, HomeEye, HomeEye + glm::vec3(6, 0, 0)),
                   Flight("Old town", 3.0f, HomeEye, HomeEye + glm::vec3(0, 6, 0))});
        // The coordinate system and origin let scene2latLon and geoCamera convert scene points to
        // latitude and longitude.
        city.info().setCS("UTM84-32N");
        city.info().setOrigin(glm::vec3(Origin));
        city.info().setCredits({{"Buildings: City survey", "https://survey.example/licence"}, {"Sample data", ""}});
        // Written again so the coordinate system, origin and credits set above are in the
        // description the viewer loads.
        ASSERT_TRUE(city.writeDescription());
        // Terrain above sea level, so that heights are not all zero.
        ASSERT_TRUE(city.writeHeightField(8, 5.0f, static_cast<float>(TerrainHeight)));
        // The fixture folder is served under RemoteRoot, so loading goes through the host's
        // downloads.
        v.host->serveFolder(RemoteRoot, city.dir() + "/");
        v.call("loadRemoteScenario", {ScriptValue(RemoteRoot)});
        // Waits until the load's downloads, posted calls and requested frames are all done.
        ASSERT_TRUE(v.settle());
        ASSERT_NE(v.manager(), nullptr);
        // Drops the events of the load so each test sees only its own.
        v.host->clearRecords();
    }

    GeoPose camera()
    {
        GeoPose pose;
        glm::dvec3 eye;
        // EXPECT rather than ASSERT: a viewer without geographic coordinates fails the test but
        // still returns a default pose.
        EXPECT_TRUE(v.plugin->geoCamera(pose, eye));
        return pose;
    }

    /// The (lat, lon) of scene point (x, y).
    GeoPose placeOf(double x, double y)
    {
        GeoPose pose;
        EXPECT_TRUE(v.manager()->scene2latLon(pose.lat, pose.lon, x, y));
        return pose;
    }

    /// Runs the clock on in steps of 50 ms for ms milliseconds, a frame (when one is asked for)
    /// and the page's side after each step.
    void runFor(long long ms)
    {
        // Rounds up to whole 50 ms steps: runFor(120) advances the clock by 150 ms in three steps.
        for (long long t = 0; t < ms; t += 50) {
            clock.advance(50);
            // A frame only when one was asked for, then pumping delivers the events that frame
            // posted.
            v.window->refreshIfInvalidated();
            v.host->pumpUntilIdle();
        }
    }

    /// The "_flightend" events as (number, arrived).
    std::vector<std::pair<double, bool>> flightEnds() const
    {
        std::vector<std::pair<double, bool>> ends;
        for (const auto& e : v.events("_flightend"))
            ends.emplace_back(e.args.at(0).toNumber().value_or(-1), e.args.at(1).toBool());
        return ends;
    }

    /// Window pixel of scene point p.
    std::pair<std::int32_t, std::int32_t> pixelOf(const glm::vec3& p)
    {
        // Projects through the current view-projection; x maps normalised -1..1 to 0..width and y
        // is flipped because window rows grow downward. E.g. clip x/w = 0 gives 192 / 2 = 96.
        const glm::vec4 clip = v.manager()->camera()->getViewProj() * glm::vec4(p, 1.0f);
        const float x = (clip.x / clip.w + 1.0f) / 2.0f * float(v.window->width());
        const float y = (1.0f - clip.y / clip.w) / 2.0f * float(v.window->height());
        // Truncation toward zero can put the pixel up to one off the exact projection, hence the
        // 1-unit tolerances in the pick test.
        return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    }

    testing::ScenarioFixture city;
    TestClock clock;
    // 192 x 128 pixels; pickAt(4, 128) is one row past the bottom.
    Viewer v{192, 128};
};

double headingDifference(double a, double b)
{
    // Folds the absolute difference to the shorter way round: 359.5 against 0.5 gives d = 359,
    // min(359, 1) = 1.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST_F(ApplicationApiTest, FlightsArriveWhereAskedAndTheCameraReadsBack)
{
    struct Case {
        double x, y, height, heading, pitch, seconds;
        const char* comment;
    };
    // seconds 0 is an instant jump and NaN lets the plug-in pick the duration; heading 359.5
    // checks wrap-around through headingDifference.
    const Case cases[] = {
        {20, 10, 60, 0, -45, 1.5, "north, looking down"},
        {5, 15, 12.25, 271.5, -5, 0.5, "low, looking west"},
        {30, 0, 200, 135, -80, 0, "a jump: at once"},
        {1500, -900, 800, 359.5, 10, Nan, "far away, looking up, the time chosen by distance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        GeoPose target = placeOf(c.x, c.y);
        target.height = c.height;
        target.heading = c.heading;
        target.pitch = c.pitch;
        v.host->clearRecords();
        const std::int64_t flight = v.plugin->flyTo(target, c.seconds);
        // A jump returns ArrivedAtOnce instead of a flight number, so there is no end event to
        // wait for.
        if (c.seconds == 0) {
            EXPECT_EQ(flight, TamoViewerWeb::ArrivedAtOnce);
        } else {
            ASSERT_GT(flight, 0);
            // 7 s is taken to cover the longest explicit duration and the duration chosen for the
            // far case.
            runFor(7000);
            // Exactly one end event: this flight's, marked as arrived.
            EXPECT_EQ(flightEnds(), (std::vector<std::pair<double, bool>>{{double(flight), true}}));
        }
        const GeoPose back = camera();
        // 1e-7 degrees of latitude is about a centimetre on the ground.
        EXPECT_NEAR(back.lat, target.lat, 1e-7);
        EXPECT_NEAR(back.lon, target.lon, 1e-7);
        EXPECT_NEAR(back.height, target.height, 0.01);
        EXPECT_LT(headingDifference(back.heading, target.heading), 0.01);
        EXPECT_NEAR(back.pitch, target.pitch, 0.01);
    }
}

TEST_F(ApplicationApiTest, KeptFieldsAndPlacesUnderTheTerrain)
{
    const GeoPose before = camera();
    GeoPose target = placeOf(10, 10);
    target.height = -50.0; // below the terrain: lifted above it
    // NaN heading and pitch keep the camera's current ones, compared with before below.
    target.heading = Nan;
    target.pitch = Nan;
    EXPECT_EQ(v.plugin->flyTo(target, 0.0), TamoViewerWeb::ArrivedAtOnce);
    const GeoPose after = camera();
    // Lifted to somewhere in the 10 units above the 2.5 terrain.
    EXPECT_GT(after.height, TerrainHeight);
    EXPECT_LT(after.height, TerrainHeight + 10.0);
    EXPECT_LT(headingDifference(after.heading, before.heading), 0.01);
    EXPECT_NEAR(after.pitch, before.pitch, 0.01);

    GeoPose offGlobe = target;
    // A latitude beyond 90 is off the globe: flyTo starts no flight and returns NoFlight.
    offGlobe.lat = 95.0;
    EXPECT_EQ(v.plugin->flyTo(offGlobe, 1.0), TamoViewerWeb::NoFlight);
}

TEST_F(ApplicationApiTest, InterruptedFlightsEndWithoutArriving)
{
    struct Case {
        const char* interruption;
        std::function<void(ApplicationApiTest&)> interrupt;
    };
    // Each case interrupts a 3 s flight half a second in, in its own way.
    const Case cases[] = {
        {"another flight", [](ApplicationApiTest& t) { t.v.plugin->flyTo(t.placeOf(1, 1), 2.0); }},
        {"the visitor's button",
         [](ApplicationApiTest& t) { t.v.window->send(MouseDownEvent(5, 5, MouseButton::Left)); }},
        {"resetCamera", [](ApplicationApiTest& t) { t.v.call("resetCamera"); }},
        {"the page's setLookAt",
         [](ApplicationApiTest& t) {
             t.v.call("setLookAt", {ScriptValue(1.0f), ScriptValue(2.0f), ScriptValue(0.0f)});
         }},
        {"a recorded flight", [](ApplicationApiTest& t) { t.v.plugin->play(0); }},
        {"another scenario", [](ApplicationApiTest& t) { t.v.call("loadRemoteScenario", {ScriptValue(RemoteRoot)}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interruption);
        GeoPose target = placeOf(25, 15);
        target.height = 100;
        v.host->clearRecords();
        const std::int64_t flight = v.plugin->flyTo(target, 3.0);
        ASSERT_GT(flight, 0);
        // 500 ms into the 3 s flight, so the camera is still under way when interrupted.
        runFor(500);
        c.interrupt(*this);
        // Releases the button the mouse case pressed; for the other cases the release is sent
        // alone.
        v.window->send(MouseUpEvent(5, 5, MouseButton::Left));
        // Long enough that the flight would have arrived had it not been interrupted.
        runFor(4000);
        const auto ends = flightEnds();
        ASSERT_FALSE(ends.empty());
        // The first end event belongs to this flight and says it did not arrive.
        EXPECT_EQ(ends.front(), std::make_pair(double(flight), false));
        // The camera stopped more than half a unit away from the target height of 100.
        EXPECT_GT(std::abs(camera().height - 100.0), 0.5) << "never arrived";
    }
}

TEST_F(ApplicationApiTest, CameraChangesComeBeforeOneIdle)
{
    GeoPose target = placeOf(20, 10);
    target.height = 50;
    // > 0 means a real flight, not ArrivedAtOnce or NoFlight.
    ASSERT_GT(v.plugin->flyTo(target, 1.0), 0);
    runFor(2000);
    std::vector<std::string> order;
    for (const auto& e : v.host->events())
        if (e.name == "oncamerachange" || e.name == "oncameraidle" || e.name == "_flightend")
            order.push_back(e.name);
    // Changes during the flight, the flight end and the single idle make at least four.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "oncamerachange");
    EXPECT_EQ(std::count(order.begin(), order.end(), "oncameraidle"), 1);
    // The idle comes last, after the flight end as well.
    EXPECT_EQ(order.back(), "oncameraidle") << "idle after the last change";

    v.host->clearRecords();
    runFor(500);
    EXPECT_TRUE(v.events("oncamerachange").empty()) << "a camera at rest changes nothing";
}

TEST_F(ApplicationApiTest, PicksTellTheFeatureItsLayerAndTheGround)
{
    // Looking down at the building on tile (0, 1) (x 10 to 20, y 0 to 10, roof at 3).
    Camera& camera = *v.manager()->camera();
    // Eye 57 units above the roof, looking almost straight down, so the roof and the ground beside
    // it are both in view.
    camera.setEye(glm::vec3(15, 2, 60));
    camera.setLookAt(glm::vec3(15, 5, 0));
    // Invalidating makes settle draw a frame with the new view before anything is picked.
    v.window->invalidate();
    ASSERT_TRUE(v.settle());

    struct Case {
        glm::vec3 point;
        bool feature;
        const char* comment;
    };
    const Case cases[] = {
        {{15, 5, 3}, true, "the building's roof"},
        {{5, 5, TerrainHeight}, false, "the ground beside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        const auto [x, y] = pixelOf(c.point);
        TamoViewerWeb::Pick pick;
        ASSERT_TRUE(v.plugin->pickAt(x, y, pick));
        EXPECT_EQ(pick.feature.isValid(), c.feature);
        // A ground pick names no layer.
        EXPECT_EQ(pick.layer, c.feature ? "Buildings" : "");
        if (c.feature) {
            EXPECT_EQ(pick.feature, Building);
        }
        // Even a feature pick reports the ground point under the pixel.
        ASSERT_TRUE(pick.ground);
        // 1 unit of tolerance absorbs pixelOf's truncation to whole pixels.
        EXPECT_NEAR(pick.x, c.point.x, 1.0);
        EXPECT_NEAR(pick.y, c.point.y, 1.0);
        double height = 0.0;
        ASSERT_TRUE(v.plugin->heightAt(pick.lat, pick.lon, height));
        // The pick's height equals heightAt at the pick's latitude and longitude exactly.
        EXPECT_EQ(pick.height, height);

        // A click tells the page the same.
        v.host->clearRecords();
        v.window->send(MouseDownEvent(x, y, MouseButton::Left));
        // A press and a release at the same pixel make a click, which must produce exactly one
        // onpick.
        v.window->send(MouseUpEvent(x, y, MouseButton::Left));
        ASSERT_TRUE(v.settle());
        const auto picks = v.events("onpick");
        ASSERT_EQ(picks.size(), 1u);
        const std::vector<ScriptValue>& a = picks[0].args;
        // Eight arguments; those checked are 0 the feature (null on ground), 2 the layer, 3 the
        // latitude and 5 the height.
        ASSERT_EQ(a.size(), 8u);
        EXPECT_EQ(a[0].isNull(), !c.feature);
        EXPECT_EQ(a[2], c.feature ? ScriptValue("Buildings") : ScriptValue());
        EXPECT_NEAR(a[3].toNumber().value_or(0), pick.lat, 1e-9);
        EXPECT_EQ(a[5].toNumber(), pick.height);
    }
    TamoViewerWeb::Pick outside;
    // x = -1 is left of the window and y = 128 one past its last row, so both miss.
    EXPECT_FALSE(v.plugin->pickAt(-1, 4, outside));
    EXPECT_FALSE(v.plugin->pickAt(4, 128, outside));
}

TEST_F(ApplicationApiTest, HeightsInsideTheHeightFieldOnly)
{
    double height = 0.0;
    const GeoPose inside = placeOf(12, 30);
    ASSERT_TRUE(v.plugin->heightAt(inside.lat, inside.lon, height));
    // The height field is flat at TerrainHeight, so any point inside returns that value.
    EXPECT_FLOAT_EQ(height, TerrainHeight);
    // Points outside the height field's extent give false, even those next to the tiles.
    for (const glm::dvec2 p : {glm::dvec2(-1, 5), glm::dvec2(5, 36), glm::dvec2(40, 40)}) {
        const GeoPose outside = placeOf(p.x, p.y);
        EXPECT_FALSE(v.plugin->heightAt(outside.lat, outside.lon, height)) << p.x << ", " << p.y;
    }
    // A NaN latitude gives false rather than a height.
    EXPECT_FALSE(v.plugin->heightAt(Nan, 11.0, height));
}

TEST_F(ApplicationApiTest, PlayAndPauseAreExplicitAndTold)
{
    struct Step {
        std::function<void(ApplicationApiTest&)> act;
        long long runMs;
        const char* expectedStates; // the "onsequencechange" states heard, in order
        int index;
    };
    // Steps build on the state the previous one left: play resumes after pause, runs to its end at
    // 3 s, restarts an ended sequence, switches to sequence 0, and play(2) fails with no sequence
    // at index 2.
    const Step steps[] = {
        {[](ApplicationApiTest& t) { EXPECT_TRUE(t.v.plugin->play(1)); }, 500, "playing", 1},
        {[](ApplicationApiTest& t) { t.v.plugin->pause(); }, 300, "paused", 1},
        {[](ApplicationApiTest& t) { EXPECT_TRUE(t.v.plugin->play(1)); }, 4000, "playing ended", 1},
        {[](ApplicationApiTest& t) { EXPECT_TRUE(t.v.plugin->play(1)); }, 300, "playing", 1},
        {[](ApplicationApiTest& t) { EXPECT_TRUE(t.v.plugin->play(0)); }, 300, "playing", 0},
        {[](ApplicationApiTest& t) { EXPECT_FALSE(t.v.plugin->play(2)); }, 300, "", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expectedStates);
        v.host->clearRecords();
        step.act(*this);
        runFor(step.runMs);
        std::string states;
        for (const auto& e : v.events("onsequencechange")) {
            ASSERT_EQ(e.args.size(), 3u);
            EXPECT_EQ(e.args[0], ScriptValue(step.index));
            // States heard in one step are joined with spaces, e.g. "playing ended".
            states += (states.empty() ? "" : " ") + e.args[1].toString().value_or("?");
            if (e.args[1] == ScriptValue("ended")) {
                // The Old town flight lasts 3 s; its end is reported at 3, not at the time of the
                // frame past it.
                EXPECT_EQ(e.args[2].toNumber(), 3.0) << "ended at its end, not a frame beyond";
            }
        }
        EXPECT_EQ(states, step.expectedStates);
    }
}

// The page decides whether a scenario's auto-play sequence plays (the element's autoplay).
TEST_F(ApplicationApiTest, AutoplayAsThePageAsks)
{
    // A third sequence, index 2, marked for auto-play.
    ShowMotionSequence marked = Flight("Tour", 2.0f, HomeEye, HomeEye + glm::vec3(4, 0, 0));
    marked.isAutoPlay = true;
    city.addSequence(marked);
    ASSERT_TRUE(city.writeDescription());
    for (const bool autoplay : {false, true}) {
        SCOPED_TRACE(autoplay);
        v.plugin->setAutoplay(autoplay);
        v.call("loadRemoteScenario", {ScriptValue(RemoteRoot)});
        runFor(1000);
        // playingSequence is -1 when nothing plays, and 2 when the marked sequence started.
        EXPECT_EQ(v.value("playingSequence"), ScriptValue(autoplay ? 2 : -1));
    }
}

TEST_F(ApplicationApiTest, CreditsOfTheLoadedDescription)
{
    EXPECT_EQ(v.plugin->credits(),
              (std::vector<Credit>{{"Buildings: City survey", "https://survey.example/licence"}, {"Sample data", ""}}));
    // A viewer without a scenario: no credits, no geographic camera and no flight.
    Viewer empty;
    EXPECT_TRUE(empty.plugin->credits().empty());
    GeoPose pose;
    glm::dvec3 eye;
    EXPECT_FALSE(empty.plugin->geoCamera(pose, eye));
    EXPECT_EQ(empty.plugin->flyTo(pose, 1.0), TamoViewerWeb::NoFlight);
}

TEST_F(ApplicationApiTest, FailuresReachThePageWithTheirCode)
{
    struct Case {
        std::function<void(ApplicationApiTest&)> breakIt;
        const char* code;
        const char* file;
    };
    // Each case breaks the city differently: a missing description, a truncated one, and a missing
    // height field.
    const Case cases[] = {
        {[](ApplicationApiTest& t) { std::filesystem::remove(t.city.dir() + "/scenario.json"); }, "scenario-not-found",
         "scenario.json"},
        {[](ApplicationApiTest& t) { t.city.writeText("scenario.json", "{\"version\": 2, \"tiling\": [1,"); },
         "scenario-invalid", "scenario.json"},
        {[](ApplicationApiTest& t) { std::filesystem::remove(t.city.dir() + "/hf.grd"); }, "resource-failed", "hf.grd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Rewritten every round, undoing the previous case's damage before the next break.
        ASSERT_TRUE(city.writeDescription());
        ASSERT_TRUE(city.writeHeightField(8, 5.0f, static_cast<float>(TerrainHeight)));
        c.breakIt(*this);
        v.host->clearRecords();
        v.call("loadRemoteScenario", {ScriptValue(RemoteRoot)});
        ASSERT_TRUE(v.settle());
        const auto errors = v.events("onerror");
        ASSERT_EQ(errors.size(), 1u);
        ASSERT_EQ(errors[0].args.size(), 3u);
        EXPECT_EQ(errors[0].args[0], ScriptValue(c.code));
        // The failing file's URL is the third argument and must also appear in the message text.
        EXPECT_EQ(errors[0].args[2], ScriptValue(RemoteRoot + c.file));
        EXPECT_NE(errors[0].args[1].toString().value_or("").find(RemoteRoot + c.file), std::string::npos);
    }
}

} // namespace
} // namespace tamov::viewertest
