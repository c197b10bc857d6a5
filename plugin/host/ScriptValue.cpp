#include "plugin/host/ScriptValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tamov::host {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/// Whether [first, last) is a decimal number: an optional '-', digits with an optional point
/// (at least one digit on either side), an optional exponent. Checked here so that both parsers
/// below accept exactly this (strtod would also take hexadecimal, "inf" and "nan").
bool isDecimalNumber(const char* first, const char* last)
{
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    std::size_t digits = 0;
    for (; p != last && *p >= '0' && *p <= '9'; ++p)
        ++digits;
    if (p != last && *p == '.')
        for (++p; p != last && *p >= '0' && *p <= '9'; ++p)
            ++digits;
    if (digits == 0)
        return false;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != last && (*p == '+' || *p == '-'))
            ++p;
        const char* exponent = p;
        while (p != last && *p >= '0' && *p <= '9')
            ++p;
        if (p == exponent)
            return false;
    }
    return p == last;
}

/// The whole of text as a decimal number, read the same whatever the C locale (which the
/// embedding application may have changed).
std::optional<double> parseNumber(const std::string& text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && isSpace(*first))
        ++first;
    while (last != first && isSpace(last[-1]))
        --last;
    // The page's conversion also takes a leading '+' and "Infinity".
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    const char* unsignedPart = first != last && *first == '-' ? first + 1 : first;
    if (std::string(unsignedPart, last) == "Infinity")
        return *first == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (!isDecimalNumber(first, last))
        return std::nullopt;
    double value = 0.0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const std::from_chars_result result = std::from_chars(first, last, value);
    // Out of double's range counts as no number rather than as a guess at one.
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
#else
    // No floating-point from_chars (Emscripten's libc++); its strtod ignores the locale.
    const std::string terminated(first, last);
    value = std::strtod(terminated.c_str(), nullptr);
    if (std::isinf(value))
        return std::nullopt;
#endif
    return value;
}

/// The shortest text of d (finite, not zero) that reads back as d.
std::string shortestText(double d)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, result.ptr);
#else
    // Emscripten's printf ignores the locale as well.
    char buffer[32];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, d);
        if (std::strtod(buffer, nullptr) == d)
            break;
    }
    return buffer;
#endif
}

} // namespace

std::optional<double> ScriptValue::toNumber() const
{
    switch (type()) {
    case Type::Null: return std::nullopt;
    case Type::Bool: return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Type::Number: return std::get<double>(m_value);
    case Type::String: return parseNumber(std::get<std::string>(m_value));
    }
    return std::nullopt;
}

std::optional<std::int32_t> ScriptValue::toInt32() const
{
    const std::optional<double> d = toNumber();
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    const double t = std::trunc(*d);
    if (t < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        t > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(t);
}

std::optional<std::uint32_t> ScriptValue::toUint32() const
{
    const std::optional<double> d = toNumber();
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    const double t = std::trunc(*d);
    if (t < 0.0 || t > static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;
    return static_cast<std::uint32_t>(t);
}

std::optional<float> ScriptValue::toFloat() const
{
    const std::optional<double> d = toNumber();
    if (!d)
        return std::nullopt;
    // Converting a finite double beyond float's range is undefined behaviour, not an infinity.
    if (std::isfinite(*d) && std::fabs(*d) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*d);
}

bool ScriptValue::toBool() const
{
    switch (type()) {
    case Type::Null: return false;
    case Type::Bool: return std::get<bool>(m_value);
    case Type::Number: {
        const double d = std::get<double>(m_value);
        return d == d && d != 0.0;
    }
    case Type::String: return !std::get<std::string>(m_value).empty();
    }
    return false;
}

std::optional<std::string> ScriptValue::toString() const
{
    switch (type()) {
    case Type::Null: return std::nullopt;
    case Type::Bool: return std::string(std::get<bool>(m_value) ? "true" : "false");
    case Type::Number: {
        const double d = std::get<double>(m_value);
        if (std::isnan(d))
            return std::string("NaN");
        if (std::isinf(d))
            return std::string(d > 0 ? "Infinity" : "-Infinity");
        if (d == 0.0)
            return std::string("0"); // also for -0, as the page writes it
        return shortestText(d);
    }
    case Type::String: return std::get<std::string>(m_value);
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, const ScriptValue& value)
{
    switch (value.type()) {
    case ScriptValue::Type::Null: return out << "null";
    case ScriptValue::Type::Bool:
    case ScriptValue::Type::Number: return out << *value.toString();
    case ScriptValue::Type::String: return out << '"' << *value.toString() << '"';
    }
    return out;
}

} // namespace tamov::host
