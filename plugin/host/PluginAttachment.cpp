/*
 * Keeps a non-owning link from a host window to one plug-in object, so the window's events reach
 * it: attach replaces any earlier link, detach ends it, and send forwards events while the plug-in
 * still lives.
 */
#include "plugin/host/PluginAttachment.h"

#include "plugin/host/PluginCore.h"
#include "plugin/host/PluginEvents.h"
#include "plugin/host/PluginWindow.h"

namespace tamov::host {

bool PluginAttachment::attach(PluginWindow& window, const std::shared_ptr<PluginCore>& plugin)
{
    detach(window);
    if (!plugin)
        return false;
    m_plugin = plugin;
    plugin->setWindow(&window);
    return plugin->handleEvent(AttachedEvent(), &window);
}

bool PluginAttachment::detach(PluginWindow& window)
{
    const std::shared_ptr<PluginCore> plugin = m_plugin.lock();
    // Cleared before the handler runs, so a detach made from inside the handler finds nothing and
    // answers false.
    m_plugin.reset();
    if (!plugin)
        return false;
    const bool handled = plugin->handleEvent(DetachedEvent(), &window);
    // Clears only when the plug-in still points at this window; a different window it was given
    // meanwhile is kept.
    if (plugin->window() == &window)
        plugin->clearWindow();
    return handled;
}

bool PluginAttachment::send(PluginWindow& window, const PluginEvent& event) const
{
    const std::shared_ptr<PluginCore> plugin = m_plugin.lock();
    return plugin && plugin->handleEvent(event, &window);
}

} // namespace tamov::host
