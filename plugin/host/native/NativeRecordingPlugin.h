#pragma once
// A plug-in object for tests of hosts and of the event dispatch: it records every event that
// reaches a handler and answers as told.

#include "plugin/host/PluginCore.h"
#include "plugin/host/PluginWindow.h"
#include "plugin/host/ScriptableObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tamov::host {

/// Records the handled events in order. Main thread only.
class NativeRecordingPlugin : public PluginCore {
public:
    struct Received {
        EventType type;
        PluginWindow* window;
    };

    /// What every handler answers.
    bool answer = true;
    std::vector<Received> received;
    /// The last refresh event's bounds, and the fields of the last mouse or key event: x, y and
    /// button; x and y; x, y, dx and dy; key and platform code.
    Rect lastRefreshBounds;
    std::vector<std::int32_t> lastFields;
    /// How often createScriptableObject ran.
    int scriptableObjectsMade = 0;

protected:
    std::shared_ptr<ScriptableObject> createScriptableObject() override
    {
        ++scriptableObjectsMade;
        return std::make_shared<ScriptableObject>();
    }

    bool record(EventType type, PluginWindow& window, std::vector<std::int32_t> fields = {})
    {
        received.push_back(Received{type, &window});
        if (!fields.empty())
            lastFields = std::move(fields);
        return answer;
    }
    bool onMouseDown(const MouseDownEvent& e, PluginWindow& w) override
    {
        return record(e.type, w, {e.x, e.y, int(e.button)});
    }
    bool onMouseUp(const MouseUpEvent& e, PluginWindow& w) override
    {
        return record(e.type, w, {e.x, e.y, int(e.button)});
    }
    bool onMouseDblClick(const MouseDblClickEvent& e, PluginWindow& w) override
    {
        return record(e.type, w, {e.x, e.y, int(e.button)});
    }
    bool onMouseMove(const MouseMoveEvent& e, PluginWindow& w) override { return record(e.type, w, {e.x, e.y}); }
    bool onMouseScroll(const MouseScrollEvent& e, PluginWindow& w) override
    {
        return record(e.type, w, {e.x, e.y, static_cast<std::int32_t>(e.dx), static_cast<std::int32_t>(e.dy)});
    }
    bool onKeyDown(const KeyDownEvent& e, PluginWindow& w) override
    {
        return record(e.type, w, {int(e.key), int(e.platformCode)});
    }
    bool onKeyUp(const KeyUpEvent& e, PluginWindow& w) override
    {
        return record(e.type, w, {int(e.key), int(e.platformCode)});
    }
    bool onWindowAttached(const AttachedEvent& e, PluginWindow& w) override { return record(e.type, w); }
    bool onWindowDetached(const DetachedEvent& e, PluginWindow& w) override { return record(e.type, w); }
    bool onWindowChanged(const ChangedEvent& e, PluginWindow& w) override { return record(e.type, w); }
    bool onWindowResized(const ResizedEvent& e, PluginWindow& w) override { return record(e.type, w); }
    bool onWindowRefresh(const RefreshEvent& e, PluginWindow& w) override
    {
        lastRefreshBounds = e.bounds;
        return record(e.type, w);
    }
};

} // namespace tamov::host
