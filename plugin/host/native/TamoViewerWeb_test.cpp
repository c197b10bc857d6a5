// The plug-in object in a page of the native test host: loading, frames, repainting, pointer and
// keyboard input, and what reaches the page.
#include "plugin/TamoViewerWeb.h"

#include "core/camera/Camera.h"
#include "egl/FrameReadBack.h"
#include "plugin/host/native/EmbeddedViewer.h"
#include "plugin/host/native/NativeGraphicsContext.h"
#include "plugin/testing/PageStatements.h"
#include "vis/scenario/ScenarioManager.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamov::viewertest {
namespace {

using host::KeyCode;
using host::KeyDownEvent;
using host::KeyUpEvent;
using host::MouseButton;
using host::MouseDownEvent;
using host::MouseMoveEvent;
using host::MouseScrollEvent;
using host::MouseUpEvent;

// The home view of the fixture city looks at the building on tile (0, 1) from the south.
const glm::vec3 HomeEye(15.0f, -5.0f, 30.0f);
// The drag, wheel and key tests below take the eye's height of 30 above the flat ground from this
// home view.
const glm::vec3 HomeLookAt(15.0f, 5.0f, 3.0f);

// Base for the tests that need the fixture city; each test makes its own Viewer and calls loadCity
// on it.
class TamoViewerWebTest : public ::testing::Test {
protected:
    /// Loads the fixture city, local or remote, and draws until all is still.
    void loadCity(Viewer& v, bool remote = false, const std::vector<ShowMotionSequence>& sequences = {})
    {
        // The city is written into this fixture's folder with the given sequences each time
        // loadCity is called.
        WriteCity(city, HomeEye, HomeLookAt, sequences);
        if (remote) {
            // The host serves the city folder under RemoteRoot, so a remote load goes through the
            // host's downloads instead of reading files directly.
            v.host->serveFolder(RemoteRoot, city.dir() + "/");
            v.call("loadRemoteScenario", {ScriptValue(RemoteRoot)});
        } else {
            v.call("loadLocalScenario", {ScriptValue(city.dir() + "/")});
        }
        // loadCity fails the calling test if the viewer never comes to rest or ends with no
        // manager.
        ASSERT_TRUE(v.settle());
        ASSERT_NE(v.manager(), nullptr);
    }

    testing::ScenarioFixture city;
};

// --- Loading ---

TEST_F(TamoViewerWebTest, EachLoadTellsThePageOnceWhateverTheSource)
{
    struct Case {
        const char* name;
        bool remote;
        std::vector<ScriptValue> extra; // the second argument of loadRemoteScenario
        // Handed to the host before the load; only the slow-downloads case sets it above 0.
        unsigned int downloadDelay;
    };
    const Case cases[] = {
        {"local folder", false, {}, 0},
        {"remote, one argument", true, {}, 0},
        {"remote, two arguments", true, {ScriptValue("ignored")}, 0},
        {"remote, slow downloads", true, {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder and a fresh viewer, so page events and log text are
        // counted from zero.
        testing::ScenarioFixture scenario;
        WriteCity(scenario, HomeEye, HomeLookAt);
        Viewer v;
        // attached is false when the graphics factory gives no context (see the no-graphics test).
        // It is checked first so a failed load is not mistaken for missing graphics.
        ASSERT_TRUE(v.attached);
        v.host->setDownloadDelay(c.downloadDelay);
        if (c.remote) {
            v.host->serveFolder(RemoteRoot, scenario.dir() + "/");
            std::vector<ScriptValue> args{ScriptValue(RemoteRoot)};
            // The extra argument goes after the URL and must not change the outcome.
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            EXPECT_TRUE(v.call("loadRemoteScenario", args).ok());
        } else {
            EXPECT_TRUE(v.call("loadLocalScenario", {ScriptValue(scenario.dir() + "/")}).ok());
        }
        ASSERT_TRUE(v.settle());
        // Exactly one onscenarioloaded event per load, whether the source was a folder, a server
        // or slow downloads.
        EXPECT_EQ(v.events("onscenarioloaded").size(), 1u);
        EXPECT_EQ(v.value("getLayerCount"), ScriptValue(2u));
        EXPECT_EQ(v.value("getLayerName", {ScriptValue(0u)}), ScriptValue("Buildings"));
        EXPECT_EQ(v.logged(), "");
        if (c.remote) {
            // For remote sources, the files must actually have come through the host's downloads.
            EXPECT_FALSE(v.host->requestedUrls().empty());
        }
    }
}

TEST_F(TamoViewerWebTest, SecondLoadReplacesTheScenarioAndKeepsTheNavigation)
{
    Viewer v;
    loadCity(v);
    WindowContext& ctx = *v.context();
    // A velocity is set on the orbit animator before the second load; it must still be there
    // afterwards.
    ctx.orbit.setVelocity(7.0f, 3.0f);

    // A second scenario with one sequence and a single layer.
    testing::ScenarioFixture other;
    // The second scenario has a 1 by 1 tiling, one "Ground" layer and one 2 s sequence. Its counts
    // of 1 and 1 differ from the city's, which shows the replacement.
    other.setTiling(10.0f, glm::vec2(0.0f), 1, 1);
    other.addLayer("Ground", 0.0f, 0.1f);
    ASSERT_TRUE(other.writeTile("Ground", 0, 0, 0.0f, glm::vec4(0.2f, 0.7f, 0.2f, 1.0f)));
    ASSERT_TRUE(other.writeHeightField(4, 5.0f, 0.0f));
    ASSERT_TRUE(other.writeTexture("lod.rgb.dds", testing::Rgba{90, 90, 90, 255}));
    ASSERT_TRUE(other.writeTexture("sky/sky.rgb.dds", testing::Rgba{60, 120, 220, 255}));
    other.info().setHomePosition(HomeEye, HomeLookAt);
    other.addSequence(Flight("Only", 2.0f, HomeEye, HomeEye + glm::vec3(5, 0, 0)));
    ASSERT_TRUE(other.writeDescription());
    v.call("loadLocalScenario", {ScriptValue(other.dir() + "/")});
    ASSERT_TRUE(v.settle());

    EXPECT_EQ(v.value("getLayerCount"), ScriptValue(1u));
    EXPECT_EQ(v.value("getSequenceCount"), ScriptValue(1u));
    EXPECT_EQ(v.events("onscenarioloaded").size(), 2u);
    // The same WindowContext object survives the reload: its address is unchanged, and so are the
    // orbit velocities 7 and 3.
    EXPECT_EQ(v.context(), &ctx);
    float vx = 0.0f, vy = 0.0f;
    ctx.orbit.getVelocity(vx, vy);
    EXPECT_EQ(vx, 7.0f);
    EXPECT_EQ(vy, 3.0f);
    EXPECT_EQ(v.logged(), "");
}

// --- Frames ---

TEST_F(TamoViewerWebTest, CopiedFrameIsTheRenderedFrame)
{
    TestClock clock;
    Viewer v(96, 64);
    loadCity(v);
    // frame renders one frame and copies it into the window's pixel target.
    ASSERT_TRUE(v.frame());
    // The same view drawn again directly in the plug-in's context, which is still current, and read
    // as the native host reads frames (multisampling resolved, BGRA, top row first).
    ScenarioManager& manager = *v.manager();
    // The manager draws the same view again into the default framebuffer of the context that is
    // still current, at the window's 96 x 64 size.
    manager.prepareDraw();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 96, 64);
    manager.drawMainPass();
    std::vector<std::uint8_t> direct(96 * 64 * 4);
    // Read as BGRA with the top row first, the same layout as the target's pixels.
    ASSERT_TRUE(egl::readFrameBgraTopFirst(96, 64, direct.data(), direct.size()));
    const host::NativeDrawingTarget& target = v.window->target();
    // The two whole 96 x 64 x 4 buffers must be byte-for-byte equal.
    EXPECT_TRUE(target.pixels() == direct);
    // The frame shows the city: the building in the middle differs from the sky at the top.
    EXPECT_NE(std::memcmp(target.pixelAt(48, 32), target.pixelAt(48, 1), 3), 0);
}

TEST_F(TamoViewerWebTest, WindowWithoutAreaDrawsAt640By480)
{
    Viewer v(96, 64);
    loadCity(v);
    struct Case {
        std::uint32_t width, height, surfaceWidth, surfaceHeight;
    };
    // A width or height of 0 makes the surface 640 x 480. Only 50 x 40, with both sides non-zero,
    // is used as given.
    const Case cases[] = {{0, 0, 640, 480}, {120, 0, 640, 480}, {50, 40, 50, 40}, {0, 30, 640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        v.window->resize(c.width, c.height);
        const WindowContext& ctx = *v.context();
        EXPECT_EQ(ctx.surfaceWidth, c.surfaceWidth);
        EXPECT_EQ(ctx.surfaceHeight, c.surfaceHeight);
        // The read-back buffer holds 4 bytes per surface pixel, so each zero-area case needs 640 x
        // 480 x 4 = 1228800 bytes.
        EXPECT_EQ(ctx.readBackPixels.size(), std::size_t(c.surfaceWidth) * c.surfaceHeight * 4);
        EXPECT_TRUE(v.settle());
    }
    EXPECT_EQ(v.logged(), "");
}

/// Graphics that show their frames to the page themselves, as a canvas does: the native pixel
/// buffer underneath, answering that it presents directly and counting what the plug-in asks.
class DirectlyPresentingContext : public host::GraphicsContext {
public:
    // The counters live behind a shared_ptr, so the test can still read them after the factory
    // hands the context to the viewer.
    struct Calls {
        int swaps = 0;
        int readBacks = 0;
    };
    // m_inner does the real drawing and presenting; this class only adds counting and changes the
    // two answers about presenting and read-back.
    DirectlyPresentingContext(std::shared_ptr<Calls> calls, Logger& log) : m_inner(log), m_calls(std::move(calls)) {}

    bool create(host::Multisampling multisampling) override { return m_inner.create(multisampling); }
    bool resize(std::uint32_t width, std::uint32_t height) override { return m_inner.resize(width, height); }
    bool makeCurrent() override { return m_inner.makeCurrent(); }
    void bindSurface() override { m_inner.bindSurface(); }
    bool swap() override
    {
        ++m_calls->swaps;
        return m_inner.swap();
    }
    // Answering true tells the plug-in its frames reach the page without a copy. readBack is
    // counted and returns false, so any call to it shows up.
    bool presentsDirectly() const override { return true; }
    bool readBack(std::uint8_t*, std::size_t) override
    {
        ++m_calls->readBacks;
        return false;
    }
    void logErrors(const char* where) override { m_inner.logErrors(where); }
    void release() override { m_inner.release(); }

private:
    host::NativeGraphicsContext m_inner;
    std::shared_ptr<Calls> m_calls;
};

TEST_F(TamoViewerWebTest, GraphicsThatPresentDirectlyGetFramesButNoReadBack)
{
    const auto calls = std::make_shared<DirectlyPresentingContext::Calls>();
    // The factory captures the shared counters and wraps a native context around the viewer's
    // logger.
    Viewer v(96, 64, [calls](Logger& log) { return std::make_unique<DirectlyPresentingContext>(calls, log); });
    ASSERT_TRUE(v.attached);
    loadCity(v);
    for (const std::uint32_t width : {96u, 50u}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        v.window->resize(width, 40);
        ASSERT_TRUE(v.settle());
        const WindowContext& ctx = *v.context();
        EXPECT_EQ(ctx.surfaceWidth, width);
        // Capacity 0 means no read-back buffer was ever allocated, at either width.
        EXPECT_EQ(ctx.readBackPixels.capacity(), 0u);
        // The frames went into the surface: the building in the middle differs from the sky at the top.
        std::vector<std::uint8_t> shown(std::size_t(width) * 40 * 4);
        // The surface is read directly, because this context never copies frames into the window
        // target.
        ASSERT_TRUE(egl::readFrameBgraTopFirst(int(width), 40, shown.data(), shown.size()));
        // Pixel (x, y) starts at byte (y * width + x) * 4. At width 50, the middle of row 20
        // starts at byte 4100 and that of row 1 at byte 300. The first 3 bytes are B, G and R, so
        // alpha is not compared.
        EXPECT_NE(std::memcmp(&shown[(20 * width + width / 2) * 4], &shown[(1 * width + width / 2) * 4], 3), 0);
    }
    // Frames were presented by swapping; none were read back or copied into the window target.
    EXPECT_GT(calls->swaps, 0);
    EXPECT_EQ(calls->readBacks, 0);
    EXPECT_EQ(v.window->target().framesCopied(), 0u);
    // The page still hears how loading goes and when the view is complete.
    EXPECT_FALSE(v.events("onloadprogress").empty());
    EXPECT_FALSE(v.events("onviewcomplete").empty());
    EXPECT_EQ(v.logged(), "");
}

TEST_F(TamoViewerWebTest, RepaintsWhileSomethingMovesAndRestsWhenStill)
{
    TestClock clock;
    Viewer v;
    // A single 1 s flight moving 8 along x, used to keep the view moving.
    loadCity(v, false, {Flight("Tour", 1.0f, HomeEye, HomeEye + glm::vec3(8, 0, 0))});
    // Settled: a frame asks for no other.
    v.window->refresh();
    // The refresh above drew a frame of the settled city, and that frame must not request another.
    EXPECT_FALSE(v.window->isInvalidated());

    v.call("playSequence", {ScriptValue(0u)}); // reset, paused at the start
    v.call("playSequence", {ScriptValue(0u)}); // playing
    for (int i = 0; i < 5; ++i) {
        // Each pass takes the pending repaint, then draws one frame. While the sequence plays,
        // every frame must request the next. Five steps of 100 ms stay inside the 1 s flight.
        v.window->takeInvalidation();
        v.window->refresh();
        EXPECT_TRUE(v.window->isInvalidated()) << "frame " << i << " of a playing sequence asks for the next";
        clock.advance(100);
    }
    // 500 ms played plus 1000 ms is past the 1 s end. Settling therefore finishes the sequence,
    // and playingSequence answers -1.
    clock.advance(1000); // past the end
    EXPECT_TRUE(v.settle());
    EXPECT_EQ(v.value("playingSequence"), ScriptValue(std::int32_t(-1)));
}

TEST_F(TamoViewerWebTest, WithoutGraphicsTheAreaShowsTheMessageAndNothingLoads)
{
    Viewer v(200, 100, [](Logger&) { return std::unique_ptr<host::GraphicsContext>(); });
    EXPECT_FALSE(v.attached);
    EXPECT_FALSE(v.plugin->graphicsReady());
    v.call("loadLocalScenario", {ScriptValue(city.dir() + "/")});
    // refresh still succeeds; the window shows one text line instead of a rendered frame.
    EXPECT_TRUE(v.window->refresh());
    ASSERT_EQ(v.window->target().texts().size(), 1u);
    const host::NativeDrawingTarget::TextLine& line = v.window->target().texts()[0];
    EXPECT_EQ(line.text, "Direct3D is not available on your system.");
    // The message is placed at the centre of the 200 x 100 window, (100, 50).
    EXPECT_EQ(line.x, 100);
    EXPECT_EQ(line.y, 50);
    // The load call had no effect: there is no manager.
    EXPECT_EQ(v.manager(), nullptr);
    // Input finds no scenario to move.
    EXPECT_FALSE(v.window->send(MouseDownEvent(5, 5, MouseButton::Left)));
}

// --- Pointer ---

class TamoViewerWebPointerTest : public TamoViewerWebTest {
protected:
    // Each pointer and key test starts with the city loaded in a 96 x 64 viewer at the home view.
    void SetUp() override { loadCity(v); }

    WindowContext& ctx() { return *v.context(); }
    // The manager's running animator, or null when nothing is moving.
    IAnimator* animator() { return v.manager()->getAnimator(); }

    // Declared before v, so the clock exists for the viewer's whole life.
    TestClock clock;
    Viewer v{96, 64};
};

TEST_F(TamoViewerWebPointerTest, KeepsTheLastTenSamplesAndThrowsWithTheirVelocity)
{
    // A press at (10, 20), followed by 11 moves of 1 pixel to the right at 10 ms intervals.
    ASSERT_TRUE(v.window->send(MouseDownEvent(10, 20, MouseButton::Left)));
    for (int i = 1; i <= 11; ++i) {
        clock.advance(10);
        ASSERT_TRUE(v.window->send(MouseMoveEvent(10 + i, 20)));
    }
    // Only the last ten samples are kept. The press at x 10 and the first move at x 11 have been
    // dropped, leaving x 12 to 21.
    ASSERT_EQ(v.plugin->samples().size(), 10u);
    EXPECT_EQ(v.plugin->samples().front().x, 12.0f);
    EXPECT_EQ(v.plugin->samples().back().x, 21.0f);

    clock.advance(10);
    // Released 10 ms after the last move, at the same position.
    ASSERT_TRUE(v.window->send(MouseUpEvent(21, 20, MouseButton::Left)));
    // The release sample pushes out (12, t 20): 8 pixels over the 90 ms from (13, t 30).
    ASSERT_EQ(animator(), &ctx().orbit);
    float vx = 0.0f, vy = 0.0f;
    ctx().orbit.getVelocity(vx, vy);
    // 8 pixels over 0.09 s is about 88.9 pixels per second. The 96-pixel width counts as 180
    // degrees, so vx is 180 * 88.9 / 96, about 166.7.
    EXPECT_FLOAT_EQ(vx, 180.0f * (8.0f / 0.09f) / 96.0f);
    EXPECT_FLOAT_EQ(vy, 0.0f);
    // The release clears the samples and resets the pressed button.
    EXPECT_TRUE(v.plugin->samples().empty());
    EXPECT_EQ(v.plugin->pressedButton(), TamoViewerWeb::NoButton);
}

TEST_F(TamoViewerWebPointerTest, ReleaseThrowsOnlyAMovingPointer)
{
    // restBeforeRelease and releaseOffset set how still the pointer is at release; the button
    // decides which animator is thrown.
    struct Case {
        const char* name;
        MouseButton button;
        int restBeforeRelease; // ms between the last move and the release
        int releaseOffset;     // pixels the release lies beyond the last move
        bool throws;
    };
    // After 150 ms of rest, a release 1 pixel on is not thrown but 2 pixels on is. After 101 ms of
    // rest with no offset, nothing is thrown. A release 50 ms after the last move is thrown even
    // with no offset.
    const Case cases[] = {
        {"moving left drag", MouseButton::Left, 10, 1, true},
        {"left drag come to rest", MouseButton::Left, 150, 1, false},
        {"resting but released 2 pixels on", MouseButton::Left, 150, 2, true},
        {"quick release, no movement", MouseButton::Left, 50, 0, true},
        {"moving right drag", MouseButton::Right, 10, 1, true},
        {"middle drag come to rest", MouseButton::Middle, 101, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(v.window->send(MouseDownEvent(20, 20, c.button)));
        for (int i = 1; i <= 4; ++i) {
            clock.advance(10);
            // Four moves of (5, 2) end the drag at (40, 28); the release x adds the offset to 40.
            v.window->send(MouseMoveEvent(20 + 5 * i, 20 + 2 * i));
        }
        clock.advance(c.restBeforeRelease);
        v.window->send(MouseUpEvent(40 + c.releaseOffset, 28, c.button));
        // A left drag throws the orbit animator, a right drag the pan animator, and a middle drag
        // the lift animator.
        NavAnimator* expected = c.button == MouseButton::Left    ? static_cast<NavAnimator*>(&ctx().orbit)
                                : c.button == MouseButton::Right ? static_cast<NavAnimator*>(&ctx().pan)
                                                                 : static_cast<NavAnimator*>(&ctx().lift);
        EXPECT_EQ(animator(), c.throws ? expected : nullptr);
        EXPECT_FALSE(ctx().lastPick.has_value()) << "a drag never picks";
        // The animator is cleared so the next case starts with nothing moving.
        v.manager()->setAnimator(nullptr);
    }
}

TEST_F(TamoViewerWebPointerTest, ClickOfLessThanThreePixelsPicks)
{
    struct Case {
        const char* name;
        int x, y, releaseDx, releaseDy;
        // std::nullopt means the release counts as a drag and no pick may be recorded. An empty
        // FeatureInfo means a click that picked but hit nothing.
        std::optional<FeatureInfo> picked; // empty: a drag, no pick
    };
    // Offsets of up to 2 pixels on each axis still count as a click; 3 pixels along x makes it a
    // drag.
    const Case cases[] = {
        {"on the building", 48, 32, 0, 0, Building},
        {"on the building, 2 pixels of play", 48, 32, 2, -2, Building},
        {"on the empty sky", 48, 1, 0, 0, FeatureInfo()},
        {"3 pixels is a drag", 48, 32, 3, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last pick is cleared first, so a pick left over from an earlier case cannot pass the
        // check.
        ctx().lastPick.reset();
        ASSERT_TRUE(v.window->send(MouseDownEvent(c.x, c.y, MouseButton::Left)));
        clock.advance(20);
        ASSERT_TRUE(v.window->send(MouseUpEvent(c.x + c.releaseDx, c.y + c.releaseDy, MouseButton::Left)));
        EXPECT_EQ(ctx().lastPick, c.picked);
        if (c.picked) {
            EXPECT_EQ(animator(), nullptr) << "a click starts no animator";
        }
        v.manager()->setAnimator(nullptr);
    }
    EXPECT_EQ(v.logged(), "");
}

TEST_F(TamoViewerWebPointerTest, DragsAndDoubleClicksMoveTheCameraByTheirFactors)
{
    using host::MouseDblClickEvent;
    // The window is 96 x 64; at home the eye is 30 above the flat ground.
    struct Case {
        const char* name;
        std::function<void(host::NativePluginWindow&)> input;
        std::function<void(Camera&)> expected;
    };
    // A press at (40, 30) and one move by (dx, dy). The button is released only after the camera
    // has been compared.
    const auto drag = [](MouseButton button, int dx, int dy) {
        return [=](host::NativePluginWindow& w) {
            w.send(MouseDownEvent(40, 30, button));
            w.send(MouseMoveEvent(40 + dx, 30 + dy));
        };
    };
    // Expected moves for the 96 x 64 window at height 30: 48 pixels is half the width, 90 degrees
    // of orbit, and 16 pixels is a quarter of the height, 22.5 degrees. The right drag pans 24/96
    // and 16/64 of 30, 7.5 each, and 32 pixels up lifts half of 30, 15. The double click maps (24,
    // 16) to x = 24/96*2-1 = -0.5 and y = 1-16/64*2 = 0.5.
    const Case cases[] = {
        {"left across half the width", drag(MouseButton::Left, 48, 0), [](Camera& c) { c.orbit(90.0f, 0.0f); }},
        {"left down a quarter of the height", drag(MouseButton::Left, 0, 16), [](Camera& c) { c.orbit(0.0f, 22.5f); }},
        {"right", drag(MouseButton::Right, 24, 16), [](Camera& c) { c.pan(7.5f, 7.5f); }},
        {"middle up half the height", drag(MouseButton::Middle, 0, -32), [](Camera& c) { c.lift(15.0f); }},
        {"double click", [](host::NativePluginWindow& w) { w.send(MouseDblClickEvent(24, 16, MouseButton::Left)); },
         [](Camera& c) { c.zoomTo(-0.5f, 0.5f, 0.75f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.call("resetCamera");
        Camera& camera = *v.manager()->camera();
        // A copy of the camera gets the expected move applied directly; the real camera's eye and
        // look-at must then match it within 1e-3.
        Camera expected = camera;
        c.expected(expected);
        c.input(*v.window);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(camera.getEye()[i], expected.getEye()[i], 1e-3f);
            EXPECT_NEAR(camera.getLookAt()[i], expected.getLookAt()[i], 1e-3f);
        }
        // Releasing the button and clearing the animator keep a thrown motion from carrying into
        // the next case.
        v.window->send(MouseUpEvent(0, 0, MouseButton::Left));
        v.manager()->setAnimator(nullptr);
    }
    // Other buttons' double clicks do nothing.
    EXPECT_FALSE(v.window->send(host::MouseDblClickEvent(24, 16, MouseButton::Right)));
}

TEST_F(TamoViewerWebPointerTest, WheelZoomsByTheDeltaTimesTheHeightFactor)
{
    struct Case {
        float height; // of the eye over the flat ground
        double delta;
        float moved; // along the view, towards the look-at point
    };
    // The move is the delta times a factor of height / 10, never below 1. Heights 5 and 10 both
    // give a factor of 1, so 120 and -120. Height 200 gives 20, so 2400. Height 50 gives 5, so 240
    // * 5 = 1200.
    const Case cases[] = {
        {5.0f, 120.0, 120.0f}, {10.0f, -120.0, -120.0f}, {200.0f, 120.0, 2400.0f}, {50.0f, 240.0, 1200.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "height " << c.height << ", delta " << c.delta);
        Camera& camera = *v.manager()->camera();
        // The eye sits 100 south of its look-at, at the same height. A move along the view changes
        // only y, so y + 100 is the distance moved.
        camera.setEye(glm::vec3(0.0f, -100.0f, c.height));
        camera.setLookAt(glm::vec3(0.0f, 0.0f, c.height));
        ASSERT_TRUE(v.window->send(MouseScrollEvent(5, 5, 0.0, c.delta)));
        // The tolerance is relative: 1e-3 of the expected move.
        EXPECT_NEAR(camera.getEye().y + 100.0f, c.moved, 1e-3f * std::fabs(c.moved));
        // Each wheel step must request a repaint; taking the request resets the flag for the next
        // case.
        EXPECT_TRUE(v.window->takeInvalidation());
    }
}

// --- Keys ---

TEST_F(TamoViewerWebPointerTest, HeldKeyMovesAtConstantSpeedAndStopsSoonAfterRelease)
{
    struct Case {
        const char* name;
        KeyCode key;
        std::uint32_t platformCode;
        // Returns the NavAnimator the key is expected to start, taken from the window context.
        NavAnimator& (*animator)(WindowContext&);
        glm::vec2 velocity; // at the fixture's home height of 30
    };
    // Velocities at the home height: the orbit keys run at 60, the pan and lift keys at 30, with
    // the sign following the key's direction. For z, KeyCode is Unknown and platformCode alone
    // identifies the key.
    const Case cases[] = {
        {"left arrow", KeyCode::Left, 0, [](WindowContext& w) -> NavAnimator& { return w.orbit; }, {-60.0f, 0.0f}},
        {"page up", KeyCode::PageUp, 0, [](WindowContext& w) -> NavAnimator& { return w.orbit; }, {0.0f, 60.0f}},
        {"down arrow", KeyCode::Down, 0, [](WindowContext& w) -> NavAnimator& { return w.pan; }, {-30.0f, 0.0f}},
        {"home", KeyCode::Home, 0, [](WindowContext& w) -> NavAnimator& { return w.lift; }, {30.0f, 0.0f}},
        {"z", KeyCode::Unknown, 122, [](WindowContext& w) -> NavAnimator& { return w.lift; }, {-30.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.call("resetCamera");
        NavAnimator& animator = c.animator(ctx());
        // A key-down starts its animator at once and requests a repaint.
        ASSERT_TRUE(v.window->send(KeyDownEvent(c.key, c.platformCode)));
        EXPECT_TRUE(v.window->takeInvalidation());
        ASSERT_EQ(v.manager()->getAnimator(), &animator);
        float vx = 0.0f, vy = 0.0f;
        animator.getVelocity(vx, vy);
        EXPECT_FLOAT_EQ(vx, c.velocity.x);
        EXPECT_FLOAT_EQ(vy, c.velocity.y);

        // Held for two seconds, repeating: the motion does not decay.
        for (int i = 0; i < 4; ++i) {
            // Every 500 ms a frame is drawn and the key-down repeats; after each repeat the
            // animator must still be running.
            clock.advance(500);
            v.frame();
            ASSERT_TRUE(v.window->send(KeyDownEvent(c.key, c.platformCode)));
            EXPECT_FALSE(animator.done());
        }
        // Released: the decay counts from the first press, so it is over almost at once.
        ASSERT_TRUE(v.window->send(KeyUpEvent(c.key, c.platformCode)));
        // The key-up leaves the animator running, to finish on its own.
        EXPECT_EQ(v.manager()->getAnimator(), &animator);
        // 20 ms later a frame finds it done, because its decay counted from the first press, over
        // 2 s earlier.
        clock.advance(20);
        v.frame();
        EXPECT_TRUE(animator.done());
        v.manager()->setAnimator(nullptr);
    }
}

TEST_F(TamoViewerWebPointerTest, ZoomKeysStepAndOtherKeysAreNotHandled)
{
    Camera& camera = *v.manager()->camera();
    const glm::vec3 eye = camera.getEye();
    const float h = camera.heightAboveGround(); // 30 at home
    // NumpadAdd moves the eye at once by a quarter of the height, 7.5 at home, without starting an
    // animator.
    ASSERT_TRUE(v.window->send(KeyDownEvent(KeyCode::NumpadAdd, 0)));
    EXPECT_NEAR(glm::length(camera.getEye() - eye), 0.25f * h, 1e-3f);
    EXPECT_EQ(v.manager()->getAnimator(), nullptr);
    // The zoom keys handle only key-down. Their key-up, and an Unknown key with platform code 'Q',
    // are reported as not handled.
    EXPECT_FALSE(v.window->send(KeyUpEvent(KeyCode::NumpadAdd, 0)));
    EXPECT_FALSE(v.window->send(KeyDownEvent(KeyCode::Unknown, 'Q')));
    // Releasing a key whose animator is not the running one leaves that one alone.
    ASSERT_TRUE(v.window->send(KeyDownEvent(KeyCode::Left, 0)));
    EXPECT_FALSE(v.window->send(KeyUpEvent(KeyCode::Up, 0)));
    EXPECT_EQ(v.manager()->getAnimator(), &ctx().orbit);
}

// --- The page ---

TEST_F(TamoViewerWebTest, CaptionStatementsReachThePageAfterTheFrameWithTheirTextIntact)
{
    TestClock clock;
    Viewer v;
    // The caption holds a quote, a newline, a backslash and a closing script tag. All of them must
    // be escaped inside a script string literal and arrive unchanged.
    const std::string text = "She said \"stop\"\nthen left \\ </script>";
    loadCity(v, false, {Flight("Tour", 2.0f, HomeEye, HomeEye + glm::vec3(8, 0, 0), text)});
    // Two calls: the first resets and pauses the tour at its start, the second plays it.
    v.call("playSequence", {ScriptValue(0u)});
    v.call("playSequence", {ScriptValue(0u)});
    // Records from loading and the play calls are dropped, so the script count below covers this
    // one frame.
    v.host->clearRecords();

    ASSERT_TRUE(v.window->refresh());
    // refresh only queues the page statements; they run when the host pumps.
    EXPECT_TRUE(v.host->scripts().empty()) << "statements run after the frame, not during it";
    v.host->pumpUntilIdle();
    const std::vector<std::string> scripts = v.host->scripts();
    ASSERT_EQ(scripts.size(), 1u) << "one evaluation per frame";

    // The caption's element arrives with the text as it was written.
    std::vector<std::string> appended;
    // Each ".append(" in the script is followed by reading the string literal that comes after it;
    // a position with no readable literal is skipped.
    for (std::size_t at = scripts[0].find(".append("); at != std::string::npos;
         at = scripts[0].find(".append(", at + 1)) {
        std::size_t i = at + std::strlen(".append(");
        if (const std::optional<std::string> fragment = testing::readStringLiteral(scripts[0], i))
            appended.push_back(*fragment);
    }
    ASSERT_EQ(appended.size(), 1u) << scripts[0];
    // find rather than equality, because the fragment is the caption element with the text inside
    // it.
    EXPECT_NE(appended[0].find(text), std::string::npos) << appended[0];

    // The next frame updates the caption in its own evaluation; the end of the flight removes it.
    v.host->clearRecords();
    // 500 ms later, one frame yields exactly one more evaluation.
    clock.advance(500);
    v.frame();
    EXPECT_EQ(v.host->scripts().size(), 1u);
    // 2.5 s in total passes the 2 s flight's end. Settling runs the remaining frames, and one of
    // their scripts must remove the caption.
    clock.advance(2000);
    v.host->clearRecords();
    EXPECT_TRUE(v.settle());
    std::string all;
    for (const std::string& s : v.host->scripts())
        all += s;
    EXPECT_NE(all.find(".remove();"), std::string::npos) << all;
}

} // namespace
} // namespace tamov::viewertest
