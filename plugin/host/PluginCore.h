#pragma once

#include "plugin/host/PluginEvents.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tamov::host {

class BrowserHost;
class PluginWindow;
class ScriptableObject;

/// The base of a plug-in object: one per embedded viewer. The host gives it its browser host and
/// window and delivers the window's events through handleEvent, which dispatches by type to the
/// handlers. Created by a plug-in factory and always held by shared pointer. Main thread only.
class PluginCore : public std::enable_shared_from_this<PluginCore> {
public:
    PluginCore();
    PluginCore(const PluginCore&) = delete;
    PluginCore& operator=(const PluginCore&) = delete;
    virtual ~PluginCore();

    /// Hands event to its handler when source is a plug-in window; true when the handler took
    /// it. Events of other types, and events from other sources, answer false.
    bool handleEvent(const PluginEvent& event, EventSource* source);

    void setHost(std::shared_ptr<BrowserHost> host);
    const std::shared_ptr<BrowserHost>& host() const { return m_host; }

    /// The window the plug-in currently draws into (not owned); null when it has none.
    void setWindow(PluginWindow* window);
    PluginWindow* window() const { return m_window; }
    void clearWindow();

    /// The page's parameters for the plug-in (the attributes of its element); set before ready.
    void setParams(std::map<std::string, std::string> params);
    std::optional<std::string> param(const std::string& name) const;

    /// The host marks the plug-in ready once window and parameters are set, then calls
    /// onPluginReady.
    void setReady();
    bool isReady() const { return m_ready; }
    virtual void onPluginReady();
    /// The host is about to let go of the plug-in.
    virtual void shutdown();

    /// The scripting object the page sees, made once through createScriptableObject.
    std::shared_ptr<ScriptableObject> rootScriptableObject();
    /// Whether the plug-in wants a windowless area (a part of the page) rather than a window of
    /// its own; false unless a plug-in says otherwise.
    virtual bool isWindowless() const;

protected:
    /// Makes the scripting object; called at most once, by rootScriptableObject.
    virtual std::shared_ptr<ScriptableObject> createScriptableObject() = 0;
    /// Drops the scripting object (a later rootScriptableObject makes a new one).
    void releaseRootScriptableObject();

    // Event handlers: true when the event was handled. The defaults handle nothing.
    virtual bool onMouseDown(const MouseDownEvent& event, PluginWindow& window);
    virtual bool onMouseUp(const MouseUpEvent& event, PluginWindow& window);
    virtual bool onMouseDblClick(const MouseDblClickEvent& event, PluginWindow& window);
    virtual bool onMouseMove(const MouseMoveEvent& event, PluginWindow& window);
    virtual bool onMouseScroll(const MouseScrollEvent& event, PluginWindow& window);
    virtual bool onKeyDown(const KeyDownEvent& event, PluginWindow& window);
    virtual bool onKeyUp(const KeyUpEvent& event, PluginWindow& window);
    virtual bool onWindowAttached(const AttachedEvent& event, PluginWindow& window);
    virtual bool onWindowDetached(const DetachedEvent& event, PluginWindow& window);
    virtual bool onWindowChanged(const ChangedEvent& event, PluginWindow& window);
    virtual bool onWindowResized(const ResizedEvent& event, PluginWindow& window);
    virtual bool onWindowRefresh(const RefreshEvent& event, PluginWindow& window);

private:
    std::shared_ptr<BrowserHost> m_host;
    PluginWindow* m_window = nullptr;
    std::map<std::string, std::string> m_params;
    std::shared_ptr<ScriptableObject> m_rootObject;
    bool m_ready = false;
};

} // namespace tamov::host
