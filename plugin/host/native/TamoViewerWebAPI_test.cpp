// The scripting object as the page calls it: every method's result, its neutral value before a
// load and without graphics, the log events, and a plug-in that is gone.
#include "plugin/TamoViewerWebAPI.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/scenario/Watermark.h"
#include "plugin/host/native/EmbeddedViewer.h"
#include "vis/scenario/ScenarioManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tamov::viewertest {
namespace {

// Home view written into every city loaded here. resetCamera must bring the eye back to HomeEye
// exactly, and the wheel test below counts on the eye being 30 above the ground.
const glm::vec3 HomeEye(15.0f, -5.0f, 30.0f);
const glm::vec3 HomeLookAt(15.0f, 5.0f, 3.0f);

// One scripted call: the method name, arguments a page could pass, and the answer expected with
// nothing to act on. A non-null neutral marks a question with a result; a null one marks an
// action.
struct Call {
    const char* name;
    std::vector<ScriptValue> args;
    ScriptValue neutral; // null: a method without a result
};

// Every method of the page's interface, with arguments a page could pass and the value it answers
// when there is nothing to act on.
const std::vector<Call>& EveryMethod()
{
    // Built once on first use and shared by every test. The tests walk it in this order, so the
    // two load methods come last: every other method first meets a viewer that holds no scenario.
    static const std::vector<Call> calls = {
        {"setCameraPos", {ScriptValue(1.0), ScriptValue(2.0), ScriptValue(3.0)}, ScriptValue()},
        {"setLookAt", {ScriptValue(1.0), ScriptValue(2.0), ScriptValue(3.0)}, ScriptValue()},
        {"rotateCamera", {ScriptValue(10.0)}, ScriptValue()},
        {"resetCamera", {}, ScriptValue()},
        {"runningRequests", {}, ScriptValue(0u)},
        {"getLayerCount", {}, ScriptValue(0u)},
        {"getLayerName", {ScriptValue(0u)}, ScriptValue("")},
        {"getLayerVisibility", {ScriptValue(0u)}, ScriptValue(false)},
        {"setLayerVisibility", {ScriptValue(0u), ScriptValue(true)}, ScriptValue()},
        {"getNumberOfTilesToDraw", {}, ScriptValue(std::int32_t(9))},
        {"getDefaultNumberOfTilesToDraw", {}, ScriptValue(std::int32_t(9))},
        {"setNumberOfTilesToDraw", {ScriptValue(4)}, ScriptValue()},
        {"getSequenceCount", {}, ScriptValue(0u)},
        {"getSequencePreviewPath", {ScriptValue(0u)}, ScriptValue("")},
        {"getSequenceLabel", {ScriptValue(0u)}, ScriptValue("")},
        {"getSequenceDuration", {ScriptValue(0u)}, ScriptValue(0.0f)},
        {"playSequence", {ScriptValue(0u)}, ScriptValue()},
        {"playingSequence", {}, ScriptValue(std::int32_t(-1))},
        {"timeInCurrentSequence", {}, ScriptValue(0.0f)},
        {"setTimeInCurrentSequence", {ScriptValue(1.0)}, ScriptValue()},
        {"toggleBackfaces", {}, ScriptValue()},
        {"getDrawWatermarks", {}, ScriptValue(false)},
        {"setDrawWatermarks", {ScriptValue(true)}, ScriptValue()},
        {"canUpdateWatermarkSettings", {}, ScriptValue(false)},
        {"onMouseWheel", {ScriptValue(1), ScriptValue(2), ScriptValue(0), ScriptValue(120)}, ScriptValue()},
        {"setDrawBackground", {}, ScriptValue()},
        {"requestBinaryResource", {}, ScriptValue()},
        // Last: before a load they load (a folder that does not exist).
        {"loadLocalScenario", {ScriptValue("/nowhere/")}, ScriptValue()},
        {"loadRemoteScenario", {ScriptValue("http://test.local/none/")}, ScriptValue()},
    };
    return calls;
}

TEST(TamoViewerWebAPITest, OffersTheTwentyNineMethodsAndTheVersion)
{
    Viewer v;
    // The table is counted before the interface, so a row missing from the table and a method
    // missing from the interface fail on different checks.
    ASSERT_EQ(EveryMethod().size(), 29u);
    EXPECT_EQ(v.api->methodNames().size(), 29u);
    for (const Call& call : EveryMethod())
        EXPECT_TRUE(v.api->hasMethod(call.name)) << call.name;
    // "version" is the only property, and it keeps the same value in each situation tested below,
    // including without graphics.
    EXPECT_EQ(v.api->propertyNames(), std::vector<std::string>{"version"});
    EXPECT_EQ(v.api->getProperty("version").value(), ScriptValue("1.0.0"));
    EXPECT_EQ(v.api->description(), "<JSAPI-Auto Javascript Object>");
}

TEST(TamoViewerWebAPITest, TellsThePageEachMethodsKindAndNeutralAnswer)
{
    // The page script learns the interface from here: a question with a result, an action without.
    Viewer v;
    // methods(), with its kinds and neutral values, belongs to the concrete class and not to the
    // host's generic scriptable object, so the pointer is cast down. A null result means v.api
    // holds another implementation.
    const auto api = std::dynamic_pointer_cast<TamoViewerWebAPI>(v.api);
    ASSERT_NE(api, nullptr);
    const std::vector<TamoViewerWebAPI::MethodInfo> methods = api->methods();
    ASSERT_EQ(methods.size(), EveryMethod().size());
    // methods() and methodNames() must list the same names in the same order, index by index.
    for (std::size_t i = 0; i < methods.size(); ++i)
        EXPECT_EQ(methods[i].name, v.api->methodNames()[i]);
    for (const Call& call : EveryMethod()) {
        const auto it = std::find_if(methods.begin(), methods.end(),
                                     [&](const auto& m) { return m.name == call.name; });
        ASSERT_NE(it, methods.end()) << call.name;
        // question is true exactly when the table gives a non-null neutral. For example,
        // "getLayerCount" (neutral 0u) is a question and "resetCamera" (null) is an action.
        EXPECT_EQ(it->question, !call.neutral.isNull()) << call.name;
        EXPECT_EQ(it->neutral, call.neutral) << call.name;
    }
}

TEST(TamoViewerWebAPITest, AnswersNeutralValuesWithNothingToActOn)
{
    // One way to have nothing to act on: a viewer whose graphics work but which has loaded
    // nothing, or one whose graphics factory returns no context.
    struct Situation {
        const char* name;
        host::GraphicsContextFactory graphics;
    };
    // The second factory returns an empty unique_ptr, so that viewer never gets a graphics
    // context.
    const Situation situations[] = {
        {"before a load", host::NativeGraphicsContext::Factory()},
        {"without graphics", [](Logger&) { return std::unique_ptr<host::GraphicsContext>(); }},
    };
    for (const Situation& s : situations) {
        Viewer v(96, 64, s.graphics);
        for (const Call& call : EveryMethod()) {
            SCOPED_TRACE(std::string(s.name) + ": " + call.name);
            // Every call must succeed as a script call, even with nothing to act on. Only a
            // plug-in that is gone answers with an error, as the next test shows.
            const ScriptResult result = v.call(call.name, call.args);
            ASSERT_TRUE(result.ok()) << result.error();
            // loadLocalScenario before a load is no neutral case: it loads (an empty folder).
            if (std::string(call.name) != "loadLocalScenario" && std::string(call.name) != "loadRemoteScenario") {
                // A plain questions-and-actions row must answer exactly its neutral value; for
                // actions that value is null.
                EXPECT_EQ(result.value(), call.neutral);
            }
        }
        // The property stays readable in both situations, after all the calls.
        EXPECT_EQ(v.api->getProperty("version").value(), ScriptValue("1.0.0"));
    }
    // Without graphics nothing was loaded, and nothing asked for a frame.
    Viewer failed(96, 64, [](Logger&) { return std::unique_ptr<host::GraphicsContext>(); });
    // A load without graphics must neither create a ScenarioManager nor ask the window for a
    // repaint; both are checked right after.
    failed.call("loadLocalScenario", {ScriptValue("/nowhere/")});
    EXPECT_EQ(failed.manager(), nullptr);
    EXPECT_EQ(failed.window->invalidations(), 0u);
}

TEST(TamoViewerWebAPITest, GoneAPluginEveryMethodRaisesTheScriptError)
{
    Viewer v;
    // This copy of the shared pointer keeps the scripting object alive after the window, the
    // viewer's own api pointer and the plug-in are all released.
    std::shared_ptr<host::ScriptableObject> api = v.api;
    v.window.reset();
    v.api.reset();
    v.plugin.reset();
    for (const Call& call : EveryMethod()) {
        // Each method, questions included, must fail with the same message instead of answering
        // its neutral value.
        const ScriptResult result = api->invoke(call.name, call.args);
        EXPECT_FALSE(result.ok()) << call.name;
        EXPECT_EQ(result.error(), "The plugin is invalid") << call.name;
    }
}

class LoadedAPITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two flights from the home eye: "Harbour" lasts 2 s and moves 6 along x, "Old town" lasts
        // 3 s and moves 6 along y. The getter and playback tests read back their labels, durations
        // and preview names.
        WriteCity(city, HomeEye, HomeLookAt,
                  {Flight("Harbour", 2.0f, HomeEye, HomeEye + glm::vec3(6, 0, 0)),
                   Flight("Old town", 3.0f, HomeEye, HomeEye + glm::vec3(0, 6, 0))});
        // settle drives frames and queued work until the viewer is still. If it or the manager
        // check fails, SetUp stops and the test body is skipped.
        v.call("loadLocalScenario", {ScriptValue(city.dir() + "/")});
        ASSERT_TRUE(v.settle());
        ASSERT_NE(v.manager(), nullptr);
        // Log text, page events and scripts from the load are dropped, so each test sees only what
        // its own calls cause.
        v.host->clearRecords();
    }

    // Members are built in declaration order and destroyed in reverse. The fixture folder and the
    // clock therefore exist before v is built and are destroyed only after it.
    testing::ScenarioFixture city;
    TestClock clock;
    Viewer v;
};

TEST_F(LoadedAPITest, GettersDescribeTheScenario)
{
    // Two layers; index 1 is "Ground" (the loading tests in the other file show index 0 is
    // "Buildings").
    EXPECT_EQ(v.value("getLayerCount"), ScriptValue(2u));
    EXPECT_EQ(v.value("getLayerName", {ScriptValue(1u)}), ScriptValue("Ground"));
    // Index 5 lies beyond the two layers. The getter answers its neutral empty string and, as the
    // last check shows, logs nothing.
    EXPECT_EQ(v.value("getLayerName", {ScriptValue(5u)}), ScriptValue(""));
    EXPECT_EQ(v.value("getLayerVisibility", {ScriptValue(1u)}), ScriptValue(true));
    EXPECT_EQ(v.value("getSequenceCount"), ScriptValue(2u));
    EXPECT_EQ(v.value("getSequenceLabel", {ScriptValue(1u)}), ScriptValue("Old town"));
    EXPECT_EQ(v.value("getSequenceDuration", {ScriptValue(1u)}), ScriptValue(3.0f));
    // Index 2 is one past the two sequences, so the duration falls back to 0.
    EXPECT_EQ(v.value("getSequenceDuration", {ScriptValue(2u)}), ScriptValue(0.0f));
    const std::string preview = v.value("getSequencePreviewPath", {ScriptValue(0u)}).toString().value_or("");
    // Only the end of the preview path is checked; whatever comes before "previews/" is left open.
    EXPECT_NE(preview.find("previews/Harbour.jpg"), std::string::npos) << preview;
    EXPECT_EQ(v.value("getSequencePreviewPath", {ScriptValue(9u)}), ScriptValue(""));
    // Compared with the request queue's own in-flight count, read at the same point, rather than
    // with a fixed number.
    EXPECT_EQ(v.value("runningRequests").toUint32(), v.context()->session->queue().inFlight());
    EXPECT_EQ(v.logged(), "") << "an index out of range in a getter is no error";
}

TEST_F(LoadedAPITest, SettersChangeTheScenarioAndRepaint)
{
    struct Case {
        const char* name;
        std::vector<ScriptValue> args;
        const char* getter;
        std::vector<ScriptValue> getterArgs;
        ScriptValue after;
    };
    // The setter rows show the tile count held at a minimum of 1: both 0 and -3 read back as 1.
    // The array is built before the loop, so the watermark row expects the getter's answer from
    // before any setter ran.
    const Case cases[] = {
        {"setNumberOfTilesToDraw", {ScriptValue(4)}, "getNumberOfTilesToDraw", {}, ScriptValue(std::int32_t(4))},
        {"setNumberOfTilesToDraw", {ScriptValue(0)}, "getNumberOfTilesToDraw", {}, ScriptValue(std::int32_t(1))},
        {"setNumberOfTilesToDraw", {ScriptValue(-3)}, "getNumberOfTilesToDraw", {}, ScriptValue(std::int32_t(1))},
        {"setLayerVisibility",
         {ScriptValue(1u), ScriptValue(false)},
         "getLayerVisibility",
         {ScriptValue(1u)},
         ScriptValue(false)},
        // The scenario does not let the page override its watermark setting: ignored.
        {"setDrawWatermarks", {ScriptValue(false)}, "getDrawWatermarks", {}, v.value("getDrawWatermarks")},
    };
    EXPECT_EQ(v.value("canUpdateWatermarkSettings"), ScriptValue(false));
    for (const Case& c : cases) {
        // The trace names the method and its first argument, which tells apart the three
        // tile-count rows.
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.args[0].toNumber().value_or(0));
        // The pending repaint is taken first, so isInvalidated afterwards reflects this setter
        // alone. Every setter here repaints except the ignored watermark setter.
        v.window->takeInvalidation();
        ASSERT_TRUE(v.call(c.name, c.args).ok());
        EXPECT_EQ(v.value(c.getter, c.getterArgs), c.after);
        EXPECT_EQ(v.window->isInvalidated(), std::string(c.name) != "setDrawWatermarks");
    }

    // toggleBackfaces must flip the manager's culling flag, whatever its starting state.
    const bool culling = v.manager()->getCulling();
    v.call("toggleBackfaces");
    EXPECT_EQ(v.manager()->getCulling(), !culling);

    Camera& camera = *v.manager()->camera();
    // The eye becomes (1, -20, 40) exactly, and the following setLookAt must not move it.
    v.call("setCameraPos", {ScriptValue(1.0), ScriptValue(-20.0), ScriptValue(40.0)});
    v.call("setLookAt", {ScriptValue(1.0), ScriptValue(0.0), ScriptValue(0.0)});
    EXPECT_EQ(camera.getEye(), glm::vec3(1, -20, 40));
    v.call("resetCamera");
    EXPECT_EQ(camera.getEye(), HomeEye);
    // A rotation of 0 degrees leaves the eye at home; a rotation of 90 degrees moves it.
    v.call("rotateCamera", {ScriptValue(0.0)});
    EXPECT_EQ(camera.getEye(), HomeEye);
    v.call("rotateCamera", {ScriptValue(90.0)});
    EXPECT_NE(camera.getEye(), HomeEye);
}

TEST_F(LoadedAPITest, PlaySequenceTogglesBetweenPausedAndPlaying)
{
    // playingSequence answers -1 whenever no sequence is playing, including while one is paused.
    const ScriptValue none(std::int32_t(-1));
    v.call("playSequence", {ScriptValue(1u)});
    EXPECT_EQ(v.value("playingSequence"), none) << "first call: reset and paused at the start";
    v.call("playSequence", {ScriptValue(1u)});
    EXPECT_EQ(v.value("playingSequence"), ScriptValue(std::int32_t(1))) << "second call: playing";
    // After the test clock advances 1000 ms the sequence time reads 1.0 s, so playback time
    // follows this clock.
    clock.advance(1000);
    EXPECT_NEAR(v.value("timeInCurrentSequence").toNumber().value_or(-1), 1.0, 1e-3);
    v.call("playSequence", {ScriptValue(1u)});
    EXPECT_EQ(v.value("playingSequence"), none) << "third call: paused";

    // A jump to 2.5 s of the 3 s "Old town" flight pauses it. The next play call resumes from 2.5
    // s, and 1000 ms later the time is past 3 s, so the next frame finishes the sequence.
    v.call("setTimeInCurrentSequence", {ScriptValue(2.5)});
    EXPECT_NEAR(v.value("timeInCurrentSequence").toNumber().value_or(-1), 2.5, 1e-3);
    EXPECT_EQ(v.value("playingSequence"), none) << "a jump pauses";
    v.call("playSequence", {ScriptValue(1u)});
    clock.advance(1000);
    v.frame();
    EXPECT_EQ(v.value("playingSequence"), none) << "finished";

    // Index 2 is one past the two sequences. Unlike an out-of-range getter, playing it logs an
    // error, which reaches the page only after the host pumps.
    v.call("playSequence", {ScriptValue(2u)});
    v.host->pumpUntilIdle();
    EXPECT_EQ(v.logged(), "Invalid show motion sequence index.");
}

TEST_F(LoadedAPITest, WheelCallZoomsLikeTheWheel)
{
    Camera& camera = *v.manager()->camera();
    const glm::vec3 eye = camera.getEye(); // 30 above the ground: a factor of 3
    // A delta of -120 times the factor 3 moves the eye 360 along the view. The negative sign moves
    // it away from the look-at point.
    v.call("onMouseWheel", {ScriptValue(10), ScriptValue(10), ScriptValue(0), ScriptValue(-120)});
    EXPECT_NEAR(glm::length(camera.getEye() - eye), 360.0f, 0.01f);
    EXPECT_TRUE(v.window->isInvalidated());
}

TEST_F(LoadedAPITest, MessagesFromAnyThreadArriveAsOneLogEventEach)
{
    Logger& log = v.plugin->log();
    // notify is called on a thread other than the host's main thread.
    std::thread worker([&log] { log.notify(Logger::Info, "from the worker"); });
    worker.join();
    // Delivery is queued for the main thread, so nothing reaches the page until the host pumps.
    EXPECT_TRUE(v.events("onlog").empty()) << "delivered on the main thread, not in the logging thread";
    v.host->pumpUntilIdle();
    const auto logged = v.events("onlog");
    ASSERT_EQ(logged.size(), 1u);
    ASSERT_EQ(logged[0].args.size(), 2u);
    // An onlog event carries two arguments: the level as an int32, then the message text.
    EXPECT_EQ(logged[0].args[0], ScriptValue(std::int32_t(Logger::Info)));
    EXPECT_EQ(logged[0].args[1], ScriptValue("from the worker"));
    // The host counts any call made into it off its main thread; the logging thread made none.
    EXPECT_EQ(v.host->offMainThreadCalls(), 0u);
}

// Two viewers in one process, as two plug-in elements of one page: each page element hears its own
// viewer only, whichever scripting object was made last and whichever thread reports.
TEST(ViewerLogTest, EachPageElementReceivesOnlyItsOwnViewersMessages)
{
    // This folder has no description, so the load fails on its first resource and logs
    // missingText.
    testing::ScenarioFixture missing; // no "scenario.json" at all
    testing::ScenarioFixture refusing;
    WriteCity(refusing, HomeEye, HomeLookAt);
    // The watermark image name "../outside" points outside the scenario folder. Requesting it is
    // refused and logged, so this viewer logs a different message from the first.
    refusing.info().setWatermark(Watermark("logo", true, "../outside", WatermarkInfoEnums::TopLeft, 1.0f,
                                           glm::vec2(0.2f), glm::vec2(0.0f), glm::vec2(4.0f)));
    ASSERT_TRUE(refusing.writeDescription());
    const std::string missingText = "Failed to access resource 'scenario.json'.";
    const std::string refusedText = "Refused to request \"../outside.dds\": the name leaves the scenario's folder.\n";

    Viewer first;
    // Made second, so its scripting object is the newest. Each viewer's messages must still reach
    // only its own page element.
    Viewer second; // its scripting object is the newest
    first.call("loadLocalScenario", {ScriptValue(missing.dir())});
    second.call("loadLocalScenario", {ScriptValue(refusing.dir())});
    ASSERT_TRUE(first.settle());
    ASSERT_TRUE(second.settle());
    EXPECT_NE(first.logged().find(missingText), std::string::npos) << first.logged();
    EXPECT_NE(second.logged().find(refusedText), std::string::npos) << second.logged();
    // Neither viewer's log contains the other viewer's message.
    EXPECT_EQ(first.logged().find("Refused"), std::string::npos) << first.logged();
    EXPECT_EQ(second.logged().find(missingText), std::string::npos) << second.logged();

    // Both viewers' parts report at once from other threads, as their resource workers may.
    first.host->clearRecords();
    second.host->clearRecords();
    // Each of the two threads reports this many errors, concurrently with the other.
    constexpr int Count = 200;
    auto reportFrom = [](Logger& log, const char* text) {
        // The thread captures the logger by reference. Both loggers belong to viewers that outlive
        // the threads, which are joined before any check.
        return std::thread([&log, text] {
            for (int i = 0; i < Count; ++i)
                log.error(text);
        });
    };
    std::thread a = reportFrom(first.plugin->log(), "a");
    std::thread b = reportFrom(second.plugin->log(), "b");
    a.join();
    b.join();
    first.host->pumpUntilIdle();
    second.host->pumpUntilIdle();
    // Each log is exactly 200 copies of its own letter: no message was lost, duplicated or
    // delivered to the other viewer.
    EXPECT_EQ(first.logged(), std::string(Count, 'a'));
    EXPECT_EQ(second.logged(), std::string(Count, 'b'));
    EXPECT_EQ(first.host->offMainThreadCalls() + second.host->offMainThreadCalls(), 0u);
}

TEST_F(LoadedAPITest, DetachedWindowIsReportedAsInvalid)
{
    // After detaching, a getter answers its neutral 0 instead of failing. The problem reaches the
    // page as a log message once the host pumps.
    v.window->detach();
    EXPECT_EQ(v.value("getLayerCount"), ScriptValue(0u));
    v.host->pumpUntilIdle();
    EXPECT_EQ(v.logged(), "Invalid window handle.");
}

} // namespace
} // namespace tamov::viewertest
