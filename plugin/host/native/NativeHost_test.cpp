/*
 * Exercises the native host pieces with GoogleTest: the browser host's main-thread queue, shutdown
 * and recording; downloads answered from a temporary folder; the plug-in window's attach, detach,
 * resize and invalidate cycle with a recording plug-in; and the drawing target's nearest-pixel
 * scaling. The test thread makes each host and so becomes its main thread. Work happens only where
 * a test calls pump or pumpUntilIdle. Table-driven tests pass each row's guards text to
 * SCOPED_TRACE, so a failure names its case.
 */
#include "plugin/host/native/NativeBrowserHost.h"
#include "plugin/host/native/NativeDrawingTarget.h"
#include "plugin/host/native/NativePluginWindow.h"
#include "plugin/host/native/NativeRecordingPlugin.h"

#include "plugin/host/ScriptableObject.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamov::host {
namespace {

// --- Main-thread queue ---

TEST(NativeBrowserHostTest, RunsPostedCallsInOrderOnlyWhenPumped)
{
    // Made on the test thread, so every pump below runs on the main thread.
    NativeBrowserHost host;
    std::vector<int> ran;
    // The first call posts a third one while the pump is running.
    host.scheduleOnMainThread([&] {
        ran.push_back(1);
        // Posted during a pump: waits for the next one, so a call re-posting itself cannot
        // keep a pump from ending.
        host.scheduleOnMainThread([&] { ran.push_back(3); });
    });
    host.scheduleOnMainThread([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    // Two calls run here: the third was posted after the pump had swapped the queue out.
    EXPECT_EQ(host.pump(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(host.pump(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // An empty queue gives a pump that runs nothing.
    EXPECT_EQ(host.pump(), 0u);
}

TEST(NativeBrowserHostTest, TakesCallsFromAnyThreadAndRunsThemOnTheMainThread)
{
    // As the scripting object's logger posts from the resource processor's worker. ThreadSanitizer
    // checks the queue; each thread's calls keep their order.
    NativeBrowserHost host;
    // 4 threads of 500 posts each: 2000 calls in all.
    constexpr int Threads = 4;
    constexpr int PerThread = 500;
    std::vector<std::vector<int>> seen(Threads);
    int offMain = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i)
                EXPECT_TRUE(host.scheduleOnMainThread([&, t, i] {
                    seen[t].push_back(i);
                    // Only pumps on the test thread run these calls, so isMainThread should always
                    // hold here.
                    offMain += host.isMainThread() ? 0 : 1;
                }));
        });
    std::size_t ran = 0;
    // Pumps run while the posters are still posting; a pump may run nothing yet. The loop ends
    // once all 2000 calls have run.
    while (ran < std::size_t(Threads) * PerThread)
        ran += host.pump();
    for (std::thread& p : posters)
        p.join();
    // Once the posters are joined and all their calls have run, nothing is left.
    EXPECT_EQ(host.pump(), 0u);
    EXPECT_EQ(offMain, 0);
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t(PerThread));
        for (int i = 0; i < PerThread; ++i)
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(NativeBrowserHostTest, ShutdownDropsQueuedWorkAndRefusesMore)
{
    NativeBrowserHost host;
    // The queued call holds a second reference to token until it is destroyed.
    auto token = std::make_shared<int>(0);
    bool ran = false;
    bool downloaded = false;
    host.scheduleOnMainThread([&ran, token] { ran = true; });
    // A download queued before shutdown; its completion must never run.
    host.httpGet("http://test.local/x", [&](const HttpResult&) { downloaded = true; });
    host.shutdown();
    // Dropped calls are destroyed, releasing what they hold.
    EXPECT_EQ(token.use_count(), 1);
    // A call offered after shutdown is refused rather than queued.
    EXPECT_FALSE(host.scheduleOnMainThread([&] { ran = true; }));
    // Recorded as requested, but not queued.
    host.httpGet("http://test.local/y", [&](const HttpResult&) { downloaded = true; });
    // Both queues are empty, so not a single pump happens.
    EXPECT_EQ(host.pumpUntilIdle(), 0u);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(downloaded);
}

TEST(NativeBrowserHostTest, CallThatShutsTheHostDownEndsThePump)
{
    NativeBrowserHost host;
    bool second = false;
    // The first call shuts the host down; the pump sees the flag before the second call and
    // returns.
    host.scheduleOnMainThread([&] { host.shutdown(); });
    host.scheduleOnMainThread([&] { second = true; });
    host.pump();
    EXPECT_FALSE(second);
}

TEST(NativeBrowserHostTest, CountsMainThreadOperationsFromOtherThreads)
{
    // Lets tests catch a page script or event fired from a worker instead of being posted.
    NativeBrowserHost host;
    ScriptableObject object;
    // On the main thread: not counted.
    host.evaluateScript("on main");
    // The worker's evaluateScript and fireEvent count, and scheduleOnMainThread does not, which
    // gives 2.
    std::thread([&] {
        host.evaluateScript("from a worker");
        host.fireEvent(object, "onlog", {ScriptValue(1), ScriptValue("x")});
        EXPECT_TRUE(host.scheduleOnMainThread([] {})); // allowed anywhere
    }).join();
    EXPECT_EQ(host.offMainThreadCalls(), 2u);
}

TEST(NativeBrowserHostTest, RecordsScriptsAndEvents)
{
    NativeBrowserHost host;
    ScriptableObject object;
    host.evaluateScript("a();");
    host.fireEvent(object, "onlog", {ScriptValue(1), ScriptValue("Invalid window handle.")});
    host.fireEvent(object, "onscenarioloaded", {});
    EXPECT_EQ(host.scripts(), std::vector<std::string>{"a();"});
    const std::vector<NativeBrowserHost::FiredEvent> events = host.events();
    ASSERT_EQ(events.size(), 2u);
    // The source is kept as a pointer, so the comparison is by address.
    EXPECT_EQ(events[0].source, &object);
    EXPECT_EQ(events[0].name, "onlog");
    EXPECT_EQ(events[0].args, (std::vector<ScriptValue>{ScriptValue(1), ScriptValue("Invalid window handle.")}));
    EXPECT_EQ(events[1].name, "onscenarioloaded");
    EXPECT_TRUE(events[1].args.empty());
    host.clearRecords();
    EXPECT_TRUE(host.scripts().empty());
    EXPECT_TRUE(host.events().empty());
}

// --- Downloads from a folder ---

class NativeDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name make the folder unique to this run and this test.
        root = std::filesystem::path(::testing::TempDir()) /
               ("tamo_native_host_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier run that did not tear down.
        std::filesystem::remove_all(root);
        // The space in the folder name is what the %20 rows need.
        std::filesystem::create_directories(root / "site/sub dir");
        write("site/a.txt", "alpha");
        write("site/sub dir/b.txt", "beta");
        // Beside the served folder, not in it: the target of the traversal rows.
        write("outside.txt", "secret");
        // The trailing slash makes the rest of each URL a relative path.
        host.serveFolder("http://test.local/", (root / "site").string());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void write(const std::string& name, const std::string& bytes)
    {
        std::FILE* f = std::fopen((root / name).string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    /// Downloads url to the end; the body, or nothing for a failure.
    std::optional<std::string> get(const std::string& url)
    {
        std::optional<std::string> body;
        bool done = false;
        // The body is kept only on success with a body; failures leave it empty.
        host.httpGet(url, [&](const HttpResult& r) {
            done = true;
            if (r.success && r.body)
                body = std::string(r.body->begin(), r.body->end());
        });
        // With no delay set, the download is due in the first pump.
        host.pumpUntilIdle();
        // A failed download still completes, with success false.
        EXPECT_TRUE(done) << url;
        return body;
    }

    std::filesystem::path root;
    NativeBrowserHost host;
};

TEST_F(NativeDownloadTest, ServesFilesUnderThePrefixAndNothingElse)
{
    struct Row {
        const char* url;
        std::optional<std::string> body;
        const char* guards;
    };
    // Fails only this exact URL; "a.txt?v=2#top" is still served, because failures match the whole
    // URL.
    host.failDownloadsOf("http://test.local/a.txt?fail");
    const Row rows[] = {
        {"http://test.local/a.txt", std::string("alpha"), "a file below the prefix"},
        {"http://test.local/sub%20dir/b.txt", std::string("beta"), "escapes decoded, subfolders followed"},
        {"http://test.local/%61.txt", std::string("alpha"), "any escaped character"},
        {"http://test.local/a.txt?v=2#top", std::string("alpha"), "query and fragment are not part of the path"},
        {"http://test.local/a.txt?fail", std::nullopt, "an injected failure"},
        {"http://test.local/missing.txt", std::nullopt, "a missing file"},
        {"http://test.local/sub%20dir", std::nullopt, "a folder is no file"},
        {"http://test.local/", std::nullopt, "the folder itself"},
        {"http://test.local/../outside.txt", std::nullopt, "a parent step must not leave the folder"},
        {"http://test.local/sub%20dir/../../outside.txt", std::nullopt, "nor one further down the path"},
        {"http://test.local/%2e%2e/outside.txt", std::nullopt, "nor an encoded one"},
        {"http://test.local//etc/passwd", std::nullopt, "an absolute path would start at the root"},
        {"http://test.local/sub%20dir\\b.txt", std::nullopt, "backslashes are no separators here"},
        {"http://test.local/a.txt%00.png", std::nullopt, "an encoded zero byte would cut the name"},
        {"http://test.local/%zz", std::nullopt, "a malformed escape"},
        {"http://test.local/a.txt%6", std::nullopt, "an escape cut short at the end"},
        {"http://other.local/a.txt", std::nullopt, "a URL without the prefix (there is no network)"},
        {"", std::nullopt, "an empty URL"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        EXPECT_EQ(get(row.url), row.body) << row.url;
    }
}

TEST_F(NativeDownloadTest, CompletesOnTheMainThreadDuringAPumpAfterTheDelay)
{
    // Delay 2: the download is due in the third pump from now.
    host.setDownloadDelay(2);
    int completions = 0;
    bool onMain = false;
    host.httpGet("http://test.local/a.txt", [&](const HttpResult& r) {
        ++completions;
        onMain = host.isMainThread();
        EXPECT_TRUE(r.success);
    });
    // Never from within httpGet, and not before the delay has passed.
    EXPECT_EQ(completions, 0);
    // Pumps one and two come before the due pump.
    host.pump();
    host.pump();
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(host.pendingDownloads(), 1u);
    // The third pump completes it.
    host.pump();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(host.pendingDownloads(), 0u);
}

TEST_F(NativeDownloadTest, DownloadStartedDuringAPumpWaitsForTheNext)
{
    std::vector<std::string> order;
    // Run in pump 1, this call starts a download that is due in pump 2.
    host.scheduleOnMainThread([&] {
        order.push_back("call");
        host.httpGet("http://test.local/a.txt", [&](const HttpResult&) { order.push_back("late download"); });
    });
    // Started before any pump, so it is due in pump 1.
    host.httpGet("http://test.local/a.txt", [&](const HttpResult&) { order.push_back("download"); });
    // Pump 1 runs its calls first, then the downloads due in it.
    host.pump();
    // Calls first, then the downloads that were due when the pump began.
    EXPECT_EQ(order, (std::vector<std::string>{"call", "download"}));
    host.pump();
    EXPECT_EQ(order.back(), "late download");
    // Both URLs are recorded, the one started during the pump as well.
    EXPECT_EQ(host.requestedUrls().size(), 2u);
}

// --- Windows ---

TEST(NativePluginWindowTest, AttachesAndDetachesThePlugin)
{
    auto plugin = std::make_shared<NativeRecordingPlugin>();
    NativePluginWindow window(64, 48);
    // Attaching links the plug-in to the window and delivers Attached.
    EXPECT_TRUE(window.attach(plugin));
    EXPECT_EQ(plugin->window(), &window);
    EXPECT_TRUE(window.detach());
    EXPECT_EQ(plugin->window(), nullptr);
    ASSERT_EQ(plugin->received.size(), 2u);
    EXPECT_EQ(plugin->received[0].type, EventType::Attached);
    EXPECT_EQ(plugin->received[1].type, EventType::Detached);
    // Nothing attached any more: events go nowhere.
    EXPECT_FALSE(window.send(MouseMoveEvent(1, 1)));
    // A second detach finds nothing attached.
    EXPECT_FALSE(window.detach());
}

TEST(NativePluginWindowTest, DestroyedWindowLeavesNoDanglingPointerInThePlugin)
{
    auto plugin = std::make_shared<NativeRecordingPlugin>();
    {
        // The window goes out of scope while attached and detaches the plug-in as it is destroyed.
        NativePluginWindow window(64, 48);
        window.attach(plugin);
    }
    EXPECT_EQ(plugin->window(), nullptr);
    EXPECT_EQ(plugin->received.back().type, EventType::Detached);
}

TEST(NativePluginWindowTest, OutlivingItsPluginIsHarmless)
{
    NativePluginWindow window(64, 48);
    // The plug-in dies at the end of this statement, and the window must cope.
    window.attach(std::make_shared<NativeRecordingPlugin>()); // the only reference goes away here
    EXPECT_FALSE(window.refresh());
    EXPECT_FALSE(window.detach());
}

TEST(NativePluginWindowTest, ResizesRefreshesAndCountsInvalidations)
{
    auto plugin = std::make_shared<NativeRecordingPlugin>();
    // Page pixels 10 to 74 across and 20 to 68 down: a 64 by 48 window.
    NativePluginWindow window(Rect{10, 20, 74, 68});
    window.attach(plugin);
    EXPECT_EQ(window.width(), 64u);
    EXPECT_EQ(window.height(), 48u);
    EXPECT_TRUE(window.isWindowless());

    plugin->received.clear();
    // Same size, new place: no Resized event.
    EXPECT_TRUE(window.setPosition(Rect{0, 0, 64, 48})); // moved only
    EXPECT_TRUE(plugin->received.empty()) << "a move is no resize";
    // Resizing keeps the origin, so the position becomes {0, 0, 32, 16}.
    EXPECT_TRUE(window.resize(32, 16));
    ASSERT_EQ(plugin->received.size(), 1u);
    EXPECT_EQ(plugin->received[0].type, EventType::Resized);
    EXPECT_EQ(window.positionRect(), (Rect{0, 0, 32, 16}));
    EXPECT_EQ(window.target().width(), 32u) << "the drawing target follows the size";

    // Nothing is invalidated yet, so nothing is refreshed.
    EXPECT_FALSE(window.refreshIfInvalidated());
    window.invalidate();
    window.invalidate();
    // Each invalidation is counted, even while one is still pending.
    EXPECT_EQ(window.invalidations(), 2u);
    // One refresh answers both and clears the flag.
    EXPECT_TRUE(window.refreshIfInvalidated());
    EXPECT_FALSE(window.isInvalidated()) << "two invalidations, one refresh";
    EXPECT_EQ(plugin->received.back().type, EventType::Refresh);
    EXPECT_EQ(plugin->lastRefreshBounds, window.positionRect());
}

// --- Drawing target ---

std::vector<std::uint8_t> image(std::uint32_t width, std::uint32_t height)
{
    // Every pixel distinct: blue = column, green = row, red = 7, alpha = 255.
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * width + x) * 4];
            // Bytes wrap above 255; the frames here stay small enough that no wrapping happens.
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = 7;
            p[3] = 255;
        }
    return px;
}

TEST(NativeDrawingTargetTest, ScalesFramesOntoTheAreaByNearestPixel)
{
    struct Row {
        Rect area;
        std::uint32_t frameWidth, frameHeight;
        Rect destination;
        // Expected source column and row at target pixels (x, y), -1 for untouched.
        std::vector<std::array<int, 4>> probes; // x, y, source column, source row
        const char* guards;
    };
    // Each source index is floor((offset + 0.5) * frameSize / destinationSize). Shrinking 4 to 2
    // gives 0.5 * 2 = 1 and 1.5 * 2 = 3; enlarging 2 to 4 at x = 2 gives 2.5 / 2 = 1.25, so column
    // 1. For the clipped row x = 0 is offset 2, so 2.5 becomes column 2, while (2, 1) lies past
    // the destination's right edge. In the whole-page row the width is 2^32 - 1 and x = 0 is
    // offset 2^31, which maps to column 2.
    const Row rows[] = {
        {Rect{0, 0, 4, 4},
         4,
         4,
         Rect{0, 0, 4, 4},
         {{0, 0, 0, 0}, {3, 3, 3, 3}, {1, 2, 1, 2}},
         "same size copies exactly"},
        {Rect{0, 0, 4, 4},
         2,
         2,
         Rect{0, 0, 4, 4},
         {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}, {3, 3, 1, 1}},
         "enlarging repeats pixels"},
        {Rect{0, 0, 2, 2}, 4, 4, Rect{0, 0, 2, 2}, {{0, 0, 1, 1}, {1, 1, 3, 3}}, "shrinking samples pixel centres"},
        {Rect{100, 50, 104, 54},
         4,
         4,
         Rect{100, 50, 104, 54},
         {{0, 0, 0, 0}, {3, 3, 3, 3}},
         "page coordinates: an area away from the page's corner"},
        {Rect{0, 0, 4, 4},
         4,
         4,
         Rect{-2, 1, 2, 5},
         {{0, 1, 2, 0}, {1, 3, 3, 2}, {2, 1, -1, -1}, {0, 0, -1, -1}},
         "a destination partly off the area is clipped, not written out of bounds"},
        {Rect{0, 0, 4, 4},
         4,
         4,
         Rect{INT32_MIN, 0, INT32_MAX, 4},
         {{0, 0, 2, 0}, {3, 3, 2, 3}},
         "a destination spanning the whole page: no overflow in the scaling (UBSan watches)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        // A new target for each row, so each row counts exactly one copy.
        NativeDrawingTarget target(row.area);
        const std::vector<std::uint8_t> px = image(row.frameWidth, row.frameHeight);
        EXPECT_TRUE(target.copyFrame(FrameView{px.data(), row.frameWidth, row.frameHeight}, row.destination));
        for (const auto& p : row.probes) {
            const std::uint8_t* got = target.pixelAt(p[0], p[1]);
            ASSERT_NE(got, nullptr);
            // A target starts all zero, so alpha 0 marks a pixel no copy touched; copied pixels
            // have alpha 255.
            if (p[2] < 0) {
                EXPECT_EQ(got[3], 0) << "touched at " << p[0] << "," << p[1];
            } else {
                EXPECT_EQ(got[0], p[2]) << "column at " << p[0] << "," << p[1];
                EXPECT_EQ(got[1], p[3]) << "row at " << p[0] << "," << p[1];
                EXPECT_EQ(got[2], 7);
                EXPECT_EQ(got[3], 255);
            }
        }
        EXPECT_EQ(target.framesCopied(), 1u);
    }
}

TEST(NativeDrawingTargetTest, RefusesCopiesThatCannotLandAnywhere)
{
    NativeDrawingTarget target(Rect{0, 0, 4, 4});
    const std::vector<std::uint8_t> px = image(2, 2);
    // No pixels at all.
    EXPECT_FALSE(target.copyFrame(FrameView{nullptr, 2, 2}, Rect{0, 0, 4, 4}));
    EXPECT_FALSE(target.copyFrame(FrameView{px.data(), 0, 2}, Rect{0, 0, 4, 4})) << "an empty frame";
    EXPECT_FALSE(target.copyFrame(FrameView{px.data(), 2, 2}, Rect{0, 0, 0, 4})) << "an empty destination";
    // The destination starts at the area's right and bottom edges, so they share no pixel.
    EXPECT_FALSE(target.copyFrame(FrameView{px.data(), 2, 2}, Rect{4, 4, 8, 8})) << "entirely off the area";
    EXPECT_EQ(target.framesCopied(), 0u);
    // x = 4 equals the width, one past the last column.
    EXPECT_EQ(target.pixelAt(4, 0), nullptr);
}

TEST(NativeDrawingTargetTest, RecordsCentredText)
{
    NativeDrawingTarget target(Rect{0, 0, 640, 480});
    // The text is recorded with its centre point, as given.
    target.drawCentredText(320, 240, "No frames");
    ASSERT_EQ(target.texts().size(), 1u);
    EXPECT_EQ(target.texts()[0].x, 320);
    EXPECT_EQ(target.texts()[0].y, 240);
    EXPECT_EQ(target.texts()[0].text, "No frames");
}

} // namespace
} // namespace tamov::host
