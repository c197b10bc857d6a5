/*
 * Out-of-line destructors; a generic event source is not a plug-in window.
 */
#include "plugin/host/PluginEvents.h"

namespace tamov::host {

EventSource::~EventSource() = default;

PluginWindow* EventSource::asPluginWindow()
{
    return nullptr;
}

PluginEvent::~PluginEvent() = default;

} // namespace tamov::host
