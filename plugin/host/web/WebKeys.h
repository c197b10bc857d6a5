#pragma once

#include "plugin/host/PluginEvents.h"

#include <cstdint>
#include <string>

namespace tamov::host {

/// The plug-in's key for a page key event's code ("ArrowLeft", "NumpadAdd", ...); Unknown for the
/// keys the plug-in knows by their platform code (the event's keyCode) instead.
KeyCode keyCodeOf(const std::string& code);

/// A page key event's keyCode in the plug-in's convention: Firefox's codes of the main keyboard's
/// plus and minus keys (61 "=", 171 "+", 173 "-") become the ones other browsers send (187, 189).
std::uint32_t platformCodeOf(std::uint32_t keyCode);

} // namespace tamov::host
