#pragma once

#include "plugin/host/PluginEvents.h"

#include <string>

namespace tamov::host {

/// The plug-in's key for a page key event's code ("ArrowLeft", "NumpadAdd", ...); Unknown for the
/// keys the plug-in knows by their platform code (the event's keyCode) instead.
KeyCode keyCodeOf(const std::string& code);

} // namespace tamov::host
