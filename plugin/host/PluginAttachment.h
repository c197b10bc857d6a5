#pragma once

#include <memory>

namespace tamov::host {

class PluginCore;
class PluginWindow;
struct PluginEvent;

/// The plug-in object a host's window is attached to, kept without owning it: attaching makes the
/// window the plug-in's current one, detaching lets it go, and events reach the plug-in from the
/// window, the same way in every host. Main thread only.
class PluginAttachment {
public:
    /// Detaches an earlier plug-in, then makes window plugin's current window and delivers the
    /// attached event; the handler's answer (false without a plug-in).
    bool attach(PluginWindow& window, const std::shared_ptr<PluginCore>& plugin);
    /// Delivers the detached event and clears the plug-in's window if it is window; false when
    /// nothing was attached (or it is gone) or the handler declined.
    bool detach(PluginWindow& window);
    /// Delivers event from window to the attached plug-in; false when there is none or it did not
    /// handle the event.
    bool send(PluginWindow& window, const PluginEvent& event) const;

private:
    std::weak_ptr<PluginCore> m_plugin;
};

} // namespace tamov::host
