/*
 * Gives every plug-in object its shared state and default behaviour. The host hands in its browser
 * host, the window and the page parameters, then calls setReady, which sets the ready flag and
 * runs the onPluginReady hook. Window events arrive at handleEvent, which checks that the source
 * is a plug-in window and downcasts by type tag to one virtual handler; every default handler
 * declines. The scripting object is made on first request and kept until it is released.
 */
#include "plugin/host/PluginCore.h"

#include "plugin/host/BrowserHost.h"
#include "plugin/host/PluginWindow.h"
#include "plugin/host/ScriptableObject.h"

namespace tamov::host {

PluginCore::PluginCore() = default;

PluginCore::~PluginCore() = default;

bool PluginCore::handleEvent(const PluginEvent& event, EventSource* source)
{
    // Only plug-in windows are dispatched: a null source, or one whose asPluginWindow answers
    // null, gets false and no handler runs.
    PluginWindow* window = source ? source->asPluginWindow() : nullptr;
    if (!window)
        return false;
    // The type tag names the structure: only the concrete event structures can set it.
    switch (event.type) {
    case EventType::MouseDown: return onMouseDown(static_cast<const MouseDownEvent&>(event), *window);
    case EventType::MouseUp: return onMouseUp(static_cast<const MouseUpEvent&>(event), *window);
    case EventType::MouseDblClick: return onMouseDblClick(static_cast<const MouseDblClickEvent&>(event), *window);
    case EventType::MouseMove: return onMouseMove(static_cast<const MouseMoveEvent&>(event), *window);
    case EventType::MouseScroll: return onMouseScroll(static_cast<const MouseScrollEvent&>(event), *window);
    case EventType::KeyDown: return onKeyDown(static_cast<const KeyDownEvent&>(event), *window);
    case EventType::KeyUp: return onKeyUp(static_cast<const KeyUpEvent&>(event), *window);
    case EventType::Attached: return onWindowAttached(static_cast<const AttachedEvent&>(event), *window);
    case EventType::Detached: return onWindowDetached(static_cast<const DetachedEvent&>(event), *window);
    case EventType::Changed: return onWindowChanged(static_cast<const ChangedEvent&>(event), *window);
    case EventType::Resized: return onWindowResized(static_cast<const ResizedEvent&>(event), *window);
    case EventType::Refresh: return onWindowRefresh(static_cast<const RefreshEvent&>(event), *window);
    // Focus changes are declined here, with no handler for a plug-in to override.
    case EventType::FocusChanged: return false;
    }
    // Reached only for a tag outside the enumeration, which is declined too.
    return false;
}

void PluginCore::setHost(std::shared_ptr<BrowserHost> host)
{
    // Holds shared ownership, so the host stays alive at least as long as the plug-in keeps it.
    m_host = std::move(host);
}

void PluginCore::setWindow(PluginWindow* window)
{
    // Stored without ownership; only clearWindow or another setWindow replaces it.
    m_window = window;
}

void PluginCore::clearWindow()
{
    m_window = nullptr;
}

void PluginCore::setParams(std::map<std::string, std::string> params)
{
    // Replaces the whole map; parameters from an earlier call are not merged in.
    m_params = std::move(params);
}

std::optional<std::string> PluginCore::param(const std::string& name) const
{
    const auto it = m_params.find(name);
    // A missing name gives nullopt, so callers can tell an absent parameter from any stored value.
    if (it == m_params.end())
        return std::nullopt;
    return it->second;
}

void PluginCore::setReady()
{
    // The flag is set before the hook runs, so onPluginReady and anything it calls already see
    // isReady as true.
    m_ready = true;
    onPluginReady();
}

void PluginCore::onPluginReady()
{
}

void PluginCore::shutdown()
{
}

std::shared_ptr<ScriptableObject> PluginCore::rootScriptableObject()
{
    // Made on the first request and kept; later calls return the same object until
    // releaseRootScriptableObject drops it.
    if (!m_rootObject)
        m_rootObject = createScriptableObject();
    return m_rootObject;
}

bool PluginCore::isWindowless() const
{
    return false;
}

void PluginCore::releaseRootScriptableObject()
{
    m_rootObject.reset();
}

// Each default handler declines, so handleEvent answers false for that event type until a derived
// plug-in overrides it.
bool PluginCore::onMouseDown(const MouseDownEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onMouseUp(const MouseUpEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onMouseDblClick(const MouseDblClickEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onMouseMove(const MouseMoveEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onMouseScroll(const MouseScrollEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onKeyDown(const KeyDownEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onKeyUp(const KeyUpEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onWindowAttached(const AttachedEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onWindowDetached(const DetachedEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onWindowChanged(const ChangedEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onWindowResized(const ResizedEvent&, PluginWindow&)
{
    return false;
}
bool PluginCore::onWindowRefresh(const RefreshEvent&, PluginWindow&)
{
    return false;
}

} // namespace tamov::host
