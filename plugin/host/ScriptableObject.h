#pragma once

#include "plugin/host/ScriptValue.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tamov::host {

using ScriptArgs = std::vector<ScriptValue>;

/// The outcome of a scripted call: a value, or a script error whose message the host raises in
/// the page as an exception. A plain value; any thread.
class ScriptResult {
public:
    ScriptResult() = default;
    ScriptResult(ScriptValue value) : m_value(std::move(value)) {}
    static ScriptResult Error(std::string message);

    bool ok() const { return !m_failed; }
    /// The value; null for an error.
    const ScriptValue& value() const { return m_value; }
    /// The error message; empty for a value.
    const std::string& error() const { return m_error; }

private:
    ScriptValue m_value;
    std::string m_error;
    bool m_failed = false;
};

/// An object the page's script sees: named methods and read-only properties, registered by the
/// owner (usually in its constructor). Nothing a method does escapes as an exception: the host
/// receives a ScriptResult. Main thread only.
class ScriptableObject {
public:
    using Method = std::function<ScriptResult(const ScriptArgs& args)>;
    using Getter = std::function<ScriptValue()>;

    ScriptableObject() = default;
    ScriptableObject(const ScriptableObject&) = delete;
    ScriptableObject& operator=(const ScriptableObject&) = delete;
    virtual ~ScriptableObject();

    /// Registers (or replaces) a method. An empty name or function registers nothing.
    void registerMethod(const std::string& name, Method method);
    /// Registers (or replaces) a read-only property. An empty name or function registers nothing.
    void registerProperty(const std::string& name, Getter getter);

    bool hasMethod(const std::string& name) const;
    bool hasProperty(const std::string& name) const;
    /// Names in the order they were first registered.
    const std::vector<std::string>& methodNames() const { return m_methodOrder; }
    const std::vector<std::string>& propertyNames() const { return m_propertyOrder; }

    /// Calls a method; an unknown name, or an exception leaving the method, is a script error.
    ScriptResult invoke(const std::string& name, const ScriptArgs& args);
    /// Reads a property; an unknown name is a script error.
    ScriptResult getProperty(const std::string& name) const;
    /// Every property is read-only: always a script error.
    ScriptResult setProperty(const std::string& name, const ScriptValue& value);

    /// What the object calls itself when the page turns it into a string.
    virtual std::string description() const;

private:
    std::map<std::string, Method> m_methods;
    std::map<std::string, Getter> m_properties;
    std::vector<std::string> m_methodOrder;
    std::vector<std::string> m_propertyOrder;
};

} // namespace tamov::host
