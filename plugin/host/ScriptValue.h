#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace tamov::host {

/// A value passed between the page's script and the plug-in: nothing (null or undefined), a
/// boolean, a number (always a double, as in the page) or a string. The conversions never throw;
/// those that cannot succeed answer an empty optional. A plain value; any thread.
class ScriptValue {
public:
    enum class Type { Null, Bool, Number, String };

    ScriptValue() = default;
    ScriptValue(bool b) : m_value(b) {}
    ScriptValue(double d) : m_value(d) {}
    ScriptValue(float f) : m_value(static_cast<double>(f)) {}
    ScriptValue(std::int32_t i) : m_value(static_cast<double>(i)) {}
    ScriptValue(std::uint32_t u) : m_value(static_cast<double>(u)) {}
    ScriptValue(const char* s) : m_value(std::string(s ? s : "")) {}
    ScriptValue(std::string s) : m_value(std::move(s)) {}

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }

    /// A number: numbers as they are, booleans as 0 or 1, strings holding a decimal number
    /// (surrounding white space and "Infinity" allowed; "", trailing text and numbers beyond
    /// double's range not). Null converts to nothing.
    std::optional<double> toNumber() const;
    /// Integers: a finite number truncated toward zero, which must fit the type.
    std::optional<std::int32_t> toInt32() const;
    std::optional<std::uint32_t> toUint32() const;
    /// Single precision: a finite number beyond float's range converts to nothing; NaN and the
    /// infinities carry over.
    std::optional<float> toFloat() const;
    /// The page's truth: false for null, false, 0, NaN and "", true otherwise.
    bool toBool() const;
    /// Text: strings as they are, "true"/"false", numbers in the shortest form that reads back
    /// the same ("3", "0.1", "1e+21", "NaN", "Infinity"), with a decimal point (never a comma)
    /// whatever the locale. Null converts to nothing.
    std::optional<std::string> toString() const;

    bool operator==(const ScriptValue& o) const { return m_value == o.m_value; }
    bool operator!=(const ScriptValue& o) const { return !(*this == o); }

private:
    std::variant<std::monostate, bool, double, std::string> m_value;
};

/// For test messages.
std::ostream& operator<<(std::ostream& out, const ScriptValue& value);

} // namespace tamov::host
