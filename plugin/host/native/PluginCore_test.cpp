#include "plugin/host/PluginCore.h"

#include "plugin/host/native/NativePluginWindow.h"
#include "plugin/host/native/NativeRecordingPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tamov::host {
namespace {

struct DispatchCase {
    std::function<bool(PluginCore&, EventSource*)> send;
    EventType handledAs;
    const char* guards;
};

// One row per event type: each must reach its own handler, and no other.
TEST(PluginCoreTest, DispatchesEachWindowEventToItsHandler)
{
    const DispatchCase cases[] = {
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(MouseDownEvent(1, 2, MouseButton::Right), s); },
         EventType::MouseDown, "mouse down"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(MouseUpEvent(1, 2, MouseButton::Left), s); },
         EventType::MouseUp, "mouse up"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(MouseDblClickEvent(1, 2, MouseButton::Left), s); },
         EventType::MouseDblClick, "double click"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(MouseMoveEvent(1, 2), s); }, EventType::MouseMove,
         "move"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(MouseScrollEvent(1, 2, 0, -120), s); },
         EventType::MouseScroll, "wheel"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(KeyDownEvent(KeyCode::Home, 36), s); },
         EventType::KeyDown, "key down"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(KeyUpEvent(KeyCode::Unknown, 65), s); },
         EventType::KeyUp, "key up"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(AttachedEvent(), s); }, EventType::Attached,
         "attached"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(DetachedEvent(), s); }, EventType::Detached,
         "detached"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(ChangedEvent(), s); }, EventType::Changed, "changed"},
        {[](PluginCore& p, EventSource* s) { return p.handleEvent(ResizedEvent(), s); }, EventType::Resized, "resized"},
        {[](PluginCore& p, EventSource* s) {
             return p.handleEvent(RefreshEvent(Rect{0, 0, 4, 4}), s);
         },
         EventType::Refresh, "refresh"},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.guards);
        NativeRecordingPlugin plugin;
        NativePluginWindow window(8, 8);
        for (bool answer : {true, false}) {
            plugin.answer = answer;
            plugin.received.clear();
            // The handler's answer is the dispatch's answer.
            EXPECT_EQ(c.send(plugin, &window), answer);
            ASSERT_EQ(plugin.received.size(), 1u);
            EXPECT_EQ(plugin.received[0].type, c.handledAs);
            EXPECT_EQ(plugin.received[0].window, &window);
        }
    }
}

TEST(PluginCoreTest, IgnoresEventsFromOtherSourcesAndOfOtherTypes)
{
    NativeRecordingPlugin plugin;
    NativePluginWindow window(8, 8);
    EventSource notAWindow;

    // An event from something that is not a plug-in window reaches no handler.
    EXPECT_FALSE(plugin.handleEvent(RefreshEvent(Rect{0, 0, 8, 8}), &notAWindow));
    // A missing source must not be dereferenced.
    EXPECT_FALSE(plugin.handleEvent(MouseDownEvent(0, 0, MouseButton::Left), nullptr));
    // An event type without a handler is not handled, even from a window.
    EXPECT_FALSE(plugin.handleEvent(FocusChangedEvent(true), &window));
    EXPECT_TRUE(plugin.received.empty());
}

TEST(PluginCoreTest, HandlersSeeTheEventsFields)
{
    // The casts in the dispatch must hand over the event itself, not a sliced or wrong structure.
    NativeRecordingPlugin plugin;
    NativePluginWindow window(8, 8);
    plugin.handleEvent(MouseScrollEvent(3, 4, 5.0, -120.0), &window);
    EXPECT_EQ(plugin.lastFields, (std::vector<std::int32_t>{3, 4, 5, -120}));
    plugin.handleEvent(MouseUpEvent(7, 9, MouseButton::Middle), &window);
    EXPECT_EQ(plugin.lastFields, (std::vector<std::int32_t>{7, 9, 2}));
    plugin.handleEvent(KeyDownEvent(KeyCode::Unknown, 90), &window);
    EXPECT_EQ(plugin.lastFields, (std::vector<std::int32_t>{int(KeyCode::Unknown), 90}));
    plugin.handleEvent(RefreshEvent(Rect{1, 2, 3, 4}), &window);
    EXPECT_EQ(plugin.lastRefreshBounds, (Rect{1, 2, 3, 4}));
}

TEST(PluginCoreTest, MakesTheRootScriptableObjectOnce)
{
    // The page must always see the same object, whose registrations and listeners it holds.
    NativeRecordingPlugin plugin;
    const std::shared_ptr<ScriptableObject> first = plugin.rootScriptableObject();
    const std::shared_ptr<ScriptableObject> second = plugin.rootScriptableObject();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(plugin.scriptableObjectsMade, 1);
}

TEST(PluginCoreTest, ReadsTheElementsParameters)
{
    NativeRecordingPlugin plugin;
    plugin.setParams({{"src", "http://a/"}, {"empty", ""}});
    EXPECT_EQ(plugin.param("src"), std::string("http://a/"));
    // An empty parameter is present; an absent one is not.
    EXPECT_EQ(plugin.param("empty"), std::string());
    EXPECT_EQ(plugin.param("missing"), std::nullopt);
}

} // namespace
} // namespace tamov::host
