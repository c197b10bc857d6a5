/*
 * Keeps each script-visible method and property getter in a map keyed by name, together with a
 * vector recording the order in which names were first registered. invoke and getProperty look a
 * name up and turn both an unknown name and any exception from the called function into an error
 * ScriptResult, so nothing is thrown back to the caller. setProperty never stores anything: it
 * only distinguishes an unknown name from a known, read-only one.
 */
#include "plugin/host/ScriptableObject.h"

#include <exception>

namespace tamov::host {

ScriptResult ScriptResult::Error(std::string message)
{
    // Starts from a default result, whose value is null.
    ScriptResult result;
    result.m_error = std::move(message);
    // ok() reads this flag, not the message, so an error with an empty message still reports
    // failure.
    result.m_failed = true;
    return result;
}

ScriptableObject::~ScriptableObject() = default;

void ScriptableObject::registerMethod(const std::string& name, Method method)
{
    // Rejected registrations are silently ignored, leaving any earlier entry under that name in
    // place.
    if (name.empty() || !method)
        return;
    // The order vector grows only on first registration, so replacing a method keeps its original
    // position while the map assignment swaps the function.
    if (m_methods.count(name) == 0)
        m_methodOrder.push_back(name);
    m_methods[name] = std::move(method);
}

void ScriptableObject::registerProperty(const std::string& name, Getter getter)
{
    if (name.empty() || !getter)
        return;
    if (m_properties.count(name) == 0)
        m_propertyOrder.push_back(name);
    m_properties[name] = std::move(getter);
}

bool ScriptableObject::hasMethod(const std::string& name) const
{
    return m_methods.count(name) != 0;
}

bool ScriptableObject::hasProperty(const std::string& name) const
{
    return m_properties.count(name) != 0;
}

ScriptResult ScriptableObject::invoke(const std::string& name, const ScriptArgs& args)
{
    const auto it = m_methods.find(name);
    if (it == m_methods.end())
        return ScriptResult::Error("No method named '" + name + "'");
    // Copied so that a method that re-registers itself does not destroy the running function.
    const Method method = it->second;
    try {
        // Any ScriptResult the method builds, error or value, is returned unchanged.
        return method(args);
    } catch (const std::exception& e) {
        // std::exception keeps its what() text in the message, for example "Method 'fails' failed:
        // boom".
        return ScriptResult::Error(std::string("Method '") + name + "' failed: " + e.what());
    } catch (...) {
        // Anything that is not a std::exception has no text to report, so only the name is given.
        return ScriptResult::Error("Method '" + name + "' failed");
    }
}

ScriptResult ScriptableObject::getProperty(const std::string& name) const
{
    const auto it = m_properties.find(name);
    if (it == m_properties.end())
        return ScriptResult::Error("No property named '" + name + "'");
    try {
        // The getter is called through the map entry without a copy.
        return it->second();
    } catch (const std::exception& e) {
        return ScriptResult::Error(std::string("Property '") + name + "' failed: " + e.what());
    } catch (...) {
        return ScriptResult::Error("Property '" + name + "' failed");
    }
}

ScriptResult ScriptableObject::setProperty(const std::string& name, const ScriptValue&)
{
    // An unknown name gets the same message as in getProperty, so a write cannot be used to tell
    // the two cases apart differently from a read.
    if (m_properties.count(name) == 0)
        return ScriptResult::Error("No property named '" + name + "'");
    return ScriptResult::Error("Property '" + name + "' is read-only");
}

std::string ScriptableObject::description() const
{
    // The base answer for every object that does not override it.
    return "[object]";
}

} // namespace tamov::host
