#pragma once

#include "plugin/host/ScriptValue.h"

#include <emscripten/val.h>

namespace tamov::host {

/// A page value as the plug-in takes it: booleans, numbers and strings as they are, null and
/// undefined as nothing, anything else (an object, a function) as the text the page gives it.
ScriptValue fromJs(const emscripten::val& value);
/// The page value of a script value: null, a boolean, a number or a string.
emscripten::val toJs(const ScriptValue& value);

} // namespace tamov::host
