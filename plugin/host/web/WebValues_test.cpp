/*
 * Checks the page-value conversions: key codes to plug-in keys, and JavaScript values to script
 * values and back.
 */
#include "plugin/host/web/WebKeys.h"
#include "plugin/host/web/WebScriptValue.h"

#include <emscripten/val.h>
#include <gtest/gtest.h>

#include <string>

namespace tamov::host {
namespace {

using emscripten::val;

TEST(WebKeys, NamedKeysByTheirCodeOthersByPlatformCode)
{
    // Each named code maps to its key. Other codes, the empty string and a lower-case spelling all
    // give Unknown, because the match is exact.
    const struct {
        const char* code;
        KeyCode key;
    } cases[] = {
        {"ArrowLeft", KeyCode::Left},
        {"ArrowRight", KeyCode::Right},
        {"ArrowUp", KeyCode::Up},
        {"ArrowDown", KeyCode::Down},
        {"PageUp", KeyCode::PageUp},
        {"PageDown", KeyCode::PageDown},
        {"Home", KeyCode::Home},
        {"End", KeyCode::End},
        {"NumpadAdd", KeyCode::NumpadAdd},
        {"NumpadSubtract", KeyCode::NumpadSubtract},
        // The plug-in knows these by their platform codes (65, 187, ...).
        {"KeyA", KeyCode::Unknown},
        {"Equal", KeyCode::Unknown},
        {"", KeyCode::Unknown},
        {"arrowleft", KeyCode::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyCodeOf(c.code), c.key) << c.code;
}

TEST(WebScriptValue, PageValuesBecomeScriptValues)
{
    EXPECT_EQ(fromJs(val(true)), ScriptValue(true));
    EXPECT_EQ(fromJs(val(2.5)), ScriptValue(2.5));
    EXPECT_EQ(fromJs(val(std::string("a \"b\""))), ScriptValue("a \"b\""));
    EXPECT_TRUE(fromJs(val::null()).isNull());
    EXPECT_TRUE(fromJs(val::undefined()).isNull());
    // Anything else as the text the page gives it.
    EXPECT_EQ(fromJs(val::array()), ScriptValue(""));
    EXPECT_EQ(fromJs(val::object()), ScriptValue("[object Object]"));
}

TEST(WebScriptValue, ScriptValuesBecomePageValues)
{
    EXPECT_TRUE(toJs(ScriptValue()).isNull());
    // The type is checked as well as the value, so a false that came back as 0 or as null would
    // fail.
    EXPECT_EQ(toJs(ScriptValue(false)).typeOf().as<std::string>(), "boolean");
    EXPECT_FALSE(toJs(ScriptValue(false)).as<bool>());
    // The integer -3 comes back as a JavaScript number.
    EXPECT_EQ(toJs(ScriptValue(-3)).as<double>(), -3.0);
    EXPECT_EQ(toJs(ScriptValue("9")).typeOf().as<std::string>(), "string");
    EXPECT_EQ(toJs(ScriptValue("9")).as<std::string>(), "9");
}

} // namespace
} // namespace tamov::host
