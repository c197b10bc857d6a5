/*
 * Tests ScriptableObject's name-based dispatch, its error reporting and its registration order,
 * then typed methods built with makeScriptMethod, which the tests expect to convert each
 * ScriptValue argument with the matching ScriptValue conversion before the call and to wrap the
 * result afterwards. A conversion failure is expected to become a script error naming the
 * argument, and a wrong argument count an error giving the accepted range. The fixture records
 * what void methods did in pos and loaded, so a test can check that a call did or did not happen.
 */
#include "plugin/host/ScriptableObject.h"
#include "plugin/host/ScriptMethod.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamov::host {
namespace {

TEST(ScriptableObjectTest, CallsRegisteredMethodsAndReadsProperties)
{
    ScriptableObject object;
    // args.at(0) throws std::out_of_range when no argument is given, which invoke would report as
    // a script error; here 21 doubles to 42.
    object.registerMethod("twice",
                          [](const ScriptArgs& args) { return ScriptResult(ScriptValue(2 * *args.at(0).toNumber())); });
    object.registerProperty("version", [] { return ScriptValue("1.0.0"); });

    const ScriptResult twice = object.invoke("twice", {ScriptValue(21.0)});
    // On failure the streamed error message explains why.
    ASSERT_TRUE(twice.ok()) << twice.error();
    EXPECT_EQ(twice.value(), ScriptValue(42.0));
    const ScriptResult version = object.getProperty("version");
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.value(), ScriptValue("1.0.0"));
}

TEST(ScriptableObjectTest, ReportsUnknownNamesAndWritesAsScriptErrors)
{
    ScriptableObject object;
    object.registerProperty("version", [] { return ScriptValue("1.0.0"); });

    const ScriptResult unknownMethod = object.invoke("nope", {});
    EXPECT_FALSE(unknownMethod.ok());
    EXPECT_EQ(unknownMethod.error(), "No method named 'nope'");
    // Unknown properties fail like unknown methods.
    EXPECT_FALSE(object.getProperty("nope").ok());
    // Properties are read-only: a write fails and the value stays.
    const ScriptResult write = object.setProperty("version", ScriptValue("2"));
    EXPECT_FALSE(write.ok());
    EXPECT_EQ(write.error(), "Property 'version' is read-only");
    EXPECT_EQ(object.getProperty("version").value(), ScriptValue("1.0.0"));
}

TEST(ScriptableObjectTest, KeepsExceptionsFromLeavingTheObject)
{
    // Nothing may throw across the library boundary into the host.
    ScriptableObject object;
    // A std::exception, so its what() text should appear in the error.
    object.registerMethod("fails", [](const ScriptArgs&) -> ScriptResult { throw std::runtime_error("boom"); });
    // A thrown int is caught only by invoke's catch-all branch.
    object.registerMethod("failsOddly", [](const ScriptArgs&) -> ScriptResult { throw 7; });
    // Getters are guarded the same way as methods.
    object.registerProperty("broken", []() -> ScriptValue { throw std::runtime_error("no value"); });

    ScriptResult r = object.invoke("fails", {});
    EXPECT_FALSE(r.ok());
    // The format is "Method '" + name + "' failed: " + what().
    EXPECT_EQ(r.error(), "Method 'fails' failed: boom");
    EXPECT_FALSE(object.invoke("failsOddly", {}).ok());
    EXPECT_FALSE(object.getProperty("broken").ok());
}

TEST(ScriptableObjectTest, ListsNamesInRegistrationOrderOnce)
{
    // The order is the page's view of the object; re-registering replaces, never duplicates.
    ScriptableObject object;
    // Trace: "b" first, then "a", then "b" replaced in place; the empty name and the empty
    // function are both ignored, leaving {"b", "a"}.
    object.registerMethod("b", [](const ScriptArgs&) { return ScriptResult(ScriptValue(1.0)); });
    object.registerMethod("a", [](const ScriptArgs&) { return ScriptResult(); });
    object.registerMethod("b", [](const ScriptArgs&) { return ScriptResult(ScriptValue(2.0)); });
    object.registerMethod("", [](const ScriptArgs&) { return ScriptResult(); });
    object.registerMethod("empty", ScriptableObject::Method());

    EXPECT_EQ(object.methodNames(), (std::vector<std::string>{"b", "a"}));
    // The replacement's result, 2.0, shows the map entry was overwritten.
    EXPECT_EQ(object.invoke("b", {}).value(), ScriptValue(2.0));
    // A default-constructed Method is empty, so nothing was registered under that name.
    EXPECT_FALSE(object.hasMethod("empty"));
}

TEST(ScriptableObjectTest, MethodMayReplaceItselfWhileRunning)
{
    // invoke must not run a function that the call itself destroyed (AddressSanitizer reports a
    // use after free of the closure otherwise).
    ScriptableObject object;
    // Captured by value, so the string lives inside the closure that the call replaces.
    const std::string payload(64, 'x');
    // The first call swaps in a new function and then still reads its own captured payload, which
    // only works because invoke runs a copy.
    object.registerMethod("once", [&object, payload](const ScriptArgs&) {
        object.registerMethod("once", [](const ScriptArgs&) { return ScriptResult(ScriptValue("replaced")); });
        return ScriptResult(ScriptValue(payload)); // reads the closure after the replacement
    });
    EXPECT_EQ(object.invoke("once", {}).value(), ScriptValue(payload));
    // The second call reaches the replacement.
    EXPECT_EQ(object.invoke("once", {}).value(), ScriptValue("replaced"));
}

// Typed methods: arguments converted before the call, results converted after it.

struct TypedCase {
    // Name of the fixture method to invoke.
    const char* method;
    ScriptArgs args;
    bool ok;
    // Compared only when ok is true.
    ScriptValue value; // the result when ok
    // Compared only when ok is false.
    const char* error; // the message when not
    const char* guards;
};

// Each test gets a fresh fixture, so pos and loaded start empty.
class TypedMethodTest : public ::testing::Test {
protected:
    TypedMethodTest()
    {
        // Three floats and no result; a successful call fills pos.
        object.registerMethod("setPos", makeScriptMethod([this](float x, float y, float z) { pos = {x, y, z}; }));
        // An unsigned index turned into a string result.
        object.registerMethod("layerName", makeScriptMethod([](std::uint32_t index) {
                                  return std::string("layer ") + std::to_string(index);
                              }));
        // Clamps anything below 1 up to 1, so -5 comes back as 1.
        object.registerMethod("tiles", makeScriptMethod([](std::int32_t n) { return n < 1 ? 1 : n; }));
        // The first argument is only converted, never used; the boolean is answered as given.
        object.registerMethod("visible", makeScriptMethod([](std::uint32_t, bool v) { return v; }));
        // The second parameter is an optional string, which the tests expect may be left out or
        // passed as null.
        object.registerMethod("load",
                              makeScriptMethod([this](const std::string& url, const std::optional<std::string>& extra) {
                                  loaded = url + "|" + extra.value_or("<none>");
                              }));
        // A method returning ScriptResult decides for itself between a value and a script error.
        object.registerMethod("guarded", makeScriptMethod([](double d) -> ScriptResult {
                                  if (d < 0)
                                      return ScriptResult::Error("The plugin is invalid");
                                  return ScriptValue(d);
                              }));
        // ScriptValue in and out: no conversion either way.
        object.registerMethod("raw", makeScriptMethod([](ScriptValue v) { return v; }));
    }

    ScriptableObject object;
    std::vector<float> pos;
    std::string loaded;
};

// Argument errors number arguments from 1, and count errors give the expected count before the
// actual one.
TEST_F(TypedMethodTest, ConvertsArgumentsAndResults)
{
    const TypedCase cases[] = {
        {"layerName", {ScriptValue(2.0)}, true, ScriptValue("layer 2"), "", "an unsigned index and a string result"},
        {"layerName", {ScriptValue("3")}, true, ScriptValue("layer 3"), "", "a number given as a string"},
        {"layerName",
         {ScriptValue(-1.0)},
         false,
         {},
         "Argument 1 is not an unsigned 32-bit integer",
         "a negative index must not wrap to 4294967295"},
        {"layerName",
         {ScriptValue(4294967296.0)},
         false,
         {},
         "Argument 1 is not an unsigned 32-bit integer",
         "an index past 32 bits must not wrap to 0"},
        {"layerName",
         {ScriptValue("two")},
         false,
         {},
         "Argument 1 is not an unsigned 32-bit integer",
         "text that is no number"},
        {"layerName",
         {ScriptValue()},
         false,
         {},
         "Argument 1 is not an unsigned 32-bit integer",
         "null for a required number"},
        {"layerName", {}, false, {}, "Expected 1 argument, got 0", "a missing argument"},
        {"layerName",
         {ScriptValue(1.0), ScriptValue(2.0)},
         false,
         {},
         "Expected 1 argument, got 2",
         "one argument too many"},
        {"tiles",
         {ScriptValue(-5.0)},
         true,
         ScriptValue(1.0),
         "",
         "signed ints take negatives; int results become numbers"},
        {"visible",
         {ScriptValue(0.0), ScriptValue("")},
         true,
         ScriptValue(false),
         "",
         "booleans by the page's truth, result a boolean"},
        {"visible",
         {ScriptValue(0.0), ScriptValue()},
         true,
         ScriptValue(false),
         "",
         "null passed for a boolean is false"},
        {"guarded", {ScriptValue(-1.0)}, false, {}, "The plugin is invalid", "a method raising its own script error"},
        {"guarded", {ScriptValue(1.5)}, true, ScriptValue(1.5), "", "a method answering a value through ScriptResult"},
        {"raw", {ScriptValue("x")}, true, ScriptValue("x"), "", "ScriptValue parameters and results pass through"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.guards);
        // The error is streamed so an unexpected failure shows its message.
        const ScriptResult r = object.invoke(c.method, c.args);
        EXPECT_EQ(r.ok(), c.ok) << r.error();
        if (c.ok)
            EXPECT_EQ(r.value(), c.value);
        else
            EXPECT_EQ(r.error(), c.error);
    }
}

TEST_F(TypedMethodTest, VoidMethodsAnswerNullAndRunWithConvertedArguments)
{
    // "2.5" is parsed as text and true counts as 1, giving 1, 2.5 and 1.
    const ScriptResult r = object.invoke("setPos", {ScriptValue(1.0), ScriptValue("2.5"), ScriptValue(true)});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r.value().isNull());
    EXPECT_EQ(pos, (std::vector<float>{1.0f, 2.5f, 1.0f}));
}

TEST_F(TypedMethodTest, FailedConversionDoesNotCallTheMethod)
{
    // The first two arguments convert; the call must still not happen with a default third.
    const ScriptResult r = object.invoke("setPos", {ScriptValue(1.0), ScriptValue(2.0), ScriptValue("z")});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Argument 3 is not a single-precision number");
    // pos still empty proves the method was never entered.
    EXPECT_TRUE(pos.empty());
    // A float argument beyond float's range fails rather than invoking undefined narrowing.
    EXPECT_FALSE(object.invoke("setPos", {ScriptValue(1e300), ScriptValue(0.0), ScriptValue(0.0)}).ok());
    EXPECT_TRUE(pos.empty());
}

TEST_F(TypedMethodTest, TrailingOptionalArgumentsMayBeLeftOutOrNull)
{
    // One call of "load" and the string the method should record.
    struct Row {
        ScriptArgs args;
        const char* loaded;
        const char* guards;
    };
    const Row rows[] = {
        {{ScriptValue("http://a/")}, "http://a/|<none>", "the optional argument left out"},
        {{ScriptValue("http://a/"), ScriptValue()}, "http://a/|<none>", "the optional argument passed as null"},
        {{ScriptValue("http://a/"), ScriptValue("x")}, "http://a/|x", "the optional argument given"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guards);
        // Cleared so a row cannot pass on an earlier row's result.
        loaded.clear();
        EXPECT_TRUE(object.invoke("load", row.args).ok());
        EXPECT_EQ(loaded, row.loaded);
    }
    const ScriptResult tooMany = object.invoke("load", {ScriptValue("a"), ScriptValue("b"), ScriptValue("c")});
    // One required argument plus one optional one gives the accepted range 1 to 2.
    EXPECT_EQ(tooMany.error(), "Expected 1 to 2 arguments, got 3");
}

} // namespace
} // namespace tamov::host
