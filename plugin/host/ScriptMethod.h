#pragma once
// Typed script methods: makeScriptMethod turns a callable with ordinary parameters into a
// ScriptableObject::Method that converts the page's arguments and the result, e.g.
//     object.registerMethod("setLayerVisibility",
//                           makeScriptMethod([this](std::uint32_t index, bool visible) { ... }));
// Parameter types: bool, std::int32_t, std::uint32_t, float, double, std::string, ScriptValue,
// and std::optional of one of them for trailing arguments the page may leave out (or pass as
// null). Results: void (null), those value types, ScriptValue, or ScriptResult to raise a script
// error. An argument that does not convert, too few or too many arguments are script errors and
// the callable is not called.

#include "plugin/host/ScriptableObject.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tamov::host {

namespace script_method_detail {

template <typename T>
struct Argument;
template <>
struct Argument<bool> {
    static std::optional<bool> from(const ScriptValue& v) { return v.toBool(); }
    static constexpr const char* expected = "a boolean";
};
template <>
struct Argument<std::int32_t> {
    static std::optional<std::int32_t> from(const ScriptValue& v) { return v.toInt32(); }
    static constexpr const char* expected = "a 32-bit integer";
};
template <>
struct Argument<std::uint32_t> {
    static std::optional<std::uint32_t> from(const ScriptValue& v) { return v.toUint32(); }
    static constexpr const char* expected = "an unsigned 32-bit integer";
};
template <>
struct Argument<float> {
    static std::optional<float> from(const ScriptValue& v) { return v.toFloat(); }
    static constexpr const char* expected = "a single-precision number";
};
template <>
struct Argument<double> {
    static std::optional<double> from(const ScriptValue& v) { return v.toNumber(); }
    static constexpr const char* expected = "a number";
};
template <>
struct Argument<std::string> {
    static std::optional<std::string> from(const ScriptValue& v) { return v.toString(); }
    static constexpr const char* expected = "a string";
};
template <>
struct Argument<ScriptValue> {
    static std::optional<ScriptValue> from(const ScriptValue& v) { return v; }
    static constexpr const char* expected = "a value";
};

template <typename T>
struct IsOptional : std::false_type {
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
};

template <typename T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <typename... A>
constexpr std::size_t requiredCount()
{
    constexpr bool optional[] = {IsOptional<Bare<A>>::value..., false};
    std::size_t n = 0;
    while (n < sizeof...(A) && !optional[n])
        ++n;
    return n;
}

template <typename... A>
constexpr bool optionalsTrail()
{
    constexpr bool optional[] = {IsOptional<Bare<A>>::value..., false};
    for (std::size_t i = requiredCount<A...>(); i < sizeof...(A); ++i)
        if (!optional[i])
            return false;
    return true;
}

template <typename T>
bool convert(const ScriptArgs& args, std::size_t i, T& out, std::string& error)
{
    if constexpr (IsOptional<T>::value) {
        if (i >= args.size() || args[i].isNull()) {
            out.reset();
            return true;
        }
        typename T::value_type inner{};
        if (!convert(args, i, inner, error))
            return false;
        out = std::move(inner);
        return true;
    } else {
        std::optional<T> value = Argument<T>::from(args[i]);
        if (!value) {
            error = "Argument " + std::to_string(i + 1) + " is not " + Argument<T>::expected;
            return false;
        }
        out = std::move(*value);
        return true;
    }
}

template <typename F, typename R, typename... A, std::size_t... I>
ScriptResult call(F& f, const ScriptArgs& args, std::index_sequence<I...>)
{
    std::tuple<Bare<A>...> values;
    std::string error;
    const bool converted = (convert(args, I, std::get<I>(values), error) && ...);
    if (!converted)
        return ScriptResult::Error(error);
    if constexpr (std::is_void_v<R>) {
        f(std::move(std::get<I>(values))...);
        return ScriptResult();
    } else if constexpr (std::is_same_v<Bare<R>, ScriptResult> || std::is_same_v<Bare<R>, ScriptValue>) {
        return f(std::move(std::get<I>(values))...);
    } else {
        return ScriptResult(ScriptValue(f(std::move(std::get<I>(values))...)));
    }
}

template <typename F, typename R, typename... A>
ScriptableObject::Method make(F f)
{
    static_assert(optionalsTrail<A...>(), "optional parameters must come last");
    return [f = std::move(f)](const ScriptArgs& args) mutable -> ScriptResult {
        constexpr std::size_t required = requiredCount<A...>();
        constexpr std::size_t total = sizeof...(A);
        if (args.size() < required || args.size() > total) {
            std::string expected = std::to_string(required);
            if (total != required)
                expected += " to " + std::to_string(total);
            return ScriptResult::Error("Expected " + expected + " argument" + (total == 1 ? "" : "s") + ", got " +
                                       std::to_string(args.size()));
        }
        return call<F, R, A...>(f, args, std::index_sequence_for<A...>{});
    };
}

template <typename F, typename R, typename... A>
ScriptableObject::Method deduce(F f, R (F::*)(A...) const)
{
    return make<F, R, A...>(std::move(f));
}
template <typename F, typename R, typename... A>
ScriptableObject::Method deduce(F f, R (F::*)(A...))
{
    return make<F, R, A...>(std::move(f));
}

} // namespace script_method_detail

/// A Method from a lambda or function object (one call operator, not a template).
template <typename F>
ScriptableObject::Method makeScriptMethod(F f)
{
    return script_method_detail::deduce(std::move(f), &F::operator());
}

} // namespace tamov::host
