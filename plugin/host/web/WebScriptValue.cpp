/*
 * Converts values between the page's JavaScript and the plug-in's ScriptValue.
 */
#include "plugin/host/web/WebScriptValue.h"

#include <string>

namespace tamov::host {

ScriptValue fromJs(const emscripten::val& value)
{
    const std::string type = value.typeOf().as<std::string>();
    if (type == "boolean")
        return ScriptValue(value.as<bool>());
    if (type == "number")
        return ScriptValue(value.as<double>());
    if (type == "string")
        return ScriptValue(value.as<std::string>());
    // This test comes after the typeof checks because typeof null is "object"; null and undefined
    // both become the null script value.
    if (value.isNull() || value.isUndefined())
        return ScriptValue();
    // String() rather than toString: it also works on objects without a prototype.
    return ScriptValue(emscripten::val::global("String")(value).as<std::string>());
}

emscripten::val toJs(const ScriptValue& value)
{
    switch (value.type()) {
    case ScriptValue::Type::Null: return emscripten::val::null();
    case ScriptValue::Type::Bool: return emscripten::val(value.toBool());
    // value_or falls back to 0 or to an empty string when toNumber or toString gives nothing.
    case ScriptValue::Type::Number: return emscripten::val(value.toNumber().value_or(0.0));
    case ScriptValue::Type::String: return emscripten::val(value.toString().value_or(std::string()));
    }
    // Reached only for a type outside the cases above.
    return emscripten::val::null();
}

} // namespace tamov::host
