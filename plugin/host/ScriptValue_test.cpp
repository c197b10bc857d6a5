/*
 * Table-driven tests of ScriptValue's conversions to numbers, 32-bit integers, floats, booleans
 * and text, plus locale independence and equality. Each table row carries a guards string that
 * SCOPED_TRACE attaches to any failure, so a broken row names the rule it protects. The trailing
 * << c.in prints the input through operator<<, which quotes strings and writes null as null, so a
 * failure message tells "1" apart from 1.
 */
#include "plugin/host/ScriptValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tamov::host {
namespace {

// Expected value for "Infinity" strings and the non-finite inputs below.
constexpr double Inf = std::numeric_limits<double>::infinity();

// One row of the number table; an empty out means toNumber must refuse the input.
struct NumberCase {
    ScriptValue in;
    std::optional<double> out;
    // The reason for the row, shown in the failure trace.
    const char* guards;
};

// The rows follow parseNumber: surrounding white space is trimmed first, so "  -12.75\n" reaches
// isDecimalNumber as "-12.75". "+-1" loses its '+' and is then refused because a '-' follows.
// "1e999" passes the format check but overflows, and both the from_chars and the strtod path map
// that to an empty optional.
TEST(ScriptValueTest, ConvertsToNumbersAsThePageDoes)
{
    const NumberCase cases[] = {
        {ScriptValue(), std::nullopt, "null is no number: a missing argument must not read as 0"},
        {ScriptValue(true), 1.0, "booleans count as 1 and 0"},
        {ScriptValue(false), 0.0, "booleans count as 1 and 0"},
        {ScriptValue(2.5), 2.5, "numbers pass unchanged"},
        {ScriptValue("  -12.75\n"), -12.75, "a number string with surrounding white space"},
        {ScriptValue("+3"), 3.0, "a leading plus sign, which from_chars alone refuses"},
        {ScriptValue("1e3"), 1000.0, "exponent notation"},
        {ScriptValue("Infinity"), Inf, "the page's spelling of infinity"},
        {ScriptValue("-Infinity"), -Inf, "the page's spelling of infinity, negative"},
        {ScriptValue(""), std::nullopt, "an empty string is no number here (the page would say 0)"},
        {ScriptValue("12px"), std::nullopt, "trailing text must not be cut off silently"},
        {ScriptValue("inf"), std::nullopt, "C spellings of infinity are not the page's"},
        {ScriptValue("nan"), std::nullopt, "C spelling of NaN"},
        {ScriptValue("+-1"), std::nullopt, "two signs"},
        {ScriptValue(".5"), 0.5, "no digit before the point"},
        {ScriptValue("1e"), std::nullopt, "an exponent without digits"},
        {ScriptValue("1e999"), std::nullopt, "beyond double's range: no guessed value"},
        {ScriptValue("0x10"), std::nullopt, "hexadecimal is not read as a decimal 0"},
    };
    // EXPECT_EQ compares the optional doubles exactly, so each expected value is one that parses
    // to exactly that double, such as -12.75, which binary represents exactly.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.guards);
        EXPECT_EQ(c.in.toNumber(), c.out) << c.in;
    }
}

// Both integer conversions are checked on the same input, so one row pins down where the signed
// and unsigned ranges differ.
struct IntegerCase {
    ScriptValue in;
    std::optional<std::int32_t> asInt;
    std::optional<std::uint32_t> asUnsigned;
    const char* guards;
};

// Truncation comes before the range check: -0.5 truncates to 0 and so fits the unsigned type,
// while 2147483648.0 is above int32's maximum but within uint32's.
TEST(ScriptValueTest, ConvertsToIntegersOnlyWhenTheValueFits)
{
    const IntegerCase cases[] = {
        {ScriptValue(7.0), 7, 7u, "a whole number"},
        {ScriptValue(7.9), 7, 7u, "fractions truncate toward zero"},
        {ScriptValue(-7.9), -7, std::nullopt, "toward zero for negatives; no negative unsigned"},
        {ScriptValue(-0.5), 0, 0u, "a negative fraction truncates to 0, which fits both"},
        {ScriptValue(2147483647.0), 2147483647, 2147483647u, "the largest int"},
        {ScriptValue(2147483648.0), std::nullopt, 2147483648u, "one past int's range must not wrap"},
        {ScriptValue(-2147483648.0), std::numeric_limits<std::int32_t>::min(), std::nullopt, "the smallest int"},
        {ScriptValue(4294967295.0), std::nullopt, 4294967295u, "the largest unsigned"},
        {ScriptValue(4294967296.0), std::nullopt, std::nullopt, "one past unsigned's range must not wrap to 0"},
        {ScriptValue(std::nan("")), std::nullopt, std::nullopt, "NaN has no integer value (casting it is undefined)"},
        {ScriptValue(Inf), std::nullopt, std::nullopt, "infinity has no integer value"},
        {ScriptValue("42"), 42, 42u, "a number string"},
        {ScriptValue(true), 1, 1u, "a boolean"},
        {ScriptValue(), std::nullopt, std::nullopt, "null"},
    };
    // The two EXPECT_EQs are independent, so a row reports both conversions even when the first
    // one fails.
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.guards);
        EXPECT_EQ(c.in.toInt32(), c.asInt) << c.in;
        EXPECT_EQ(c.in.toUint32(), c.asUnsigned) << c.in;
    }
}

TEST(ScriptValueTest, ConvertsToFloatWithoutUndefinedNarrowing)
{
    // 1e39 is beyond float's largest value (about 3.4e38): narrowing it is undefined behaviour.
    EXPECT_EQ(ScriptValue(1e39).toFloat(), std::nullopt);
    // toFloat tests the magnitude with fabs, so the negative side is refused as well.
    EXPECT_EQ(ScriptValue(-1e39).toFloat(), std::nullopt);
    // Within range the nearest float, as a plain narrowing gives.
    EXPECT_EQ(ScriptValue(0.1).toFloat(), 0.1f);
    // 3.0e38 lies just inside float's range, so it narrows to the nearest float rather than being
    // refused.
    EXPECT_EQ(ScriptValue(3.0e38).toFloat(), 3.0e38f);
    // Non-finite values carry over.
    EXPECT_EQ(ScriptValue(-Inf).toFloat(), -std::numeric_limits<float>::infinity());
    // ASSERT stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(ScriptValue(std::nan("")).toFloat().has_value());
    // NaN never equals itself, so EXPECT_EQ cannot check it; isnan does.
    EXPECT_TRUE(std::isnan(*ScriptValue(std::nan("")).toFloat()));
}

// One row of the truth table: the input and the boolean toBool must answer.
struct TruthCase {
    ScriptValue in;
    bool out;
    const char* guards;
};

// -0.0 is false because -0.0 == 0.0 holds in IEEE arithmetic, and NaN is false because toBool also
// tests d == d.
TEST(ScriptValueTest, ConvertsToBooleansByThePagesTruth)
{
    const TruthCase cases[] = {
        {ScriptValue(), false, "null is false"},
        {ScriptValue(0.0), false, "zero is false"},
        {ScriptValue(-0.0), false, "negative zero is false"},
        {ScriptValue(std::nan("")), false, "NaN is false (NaN != 0 would say true)"},
        {ScriptValue(0.001), true, "any other number is true"},
        {ScriptValue(""), false, "the empty string is false"},
        {ScriptValue("false"), true, "any other string is true, even \"false\""},
        {ScriptValue(true), true, "booleans as they are"},
    };
    // Each row runs under its own trace so a failing row names its rule.
    for (const TruthCase& c : cases) {
        SCOPED_TRACE(c.guards);
        EXPECT_EQ(c.in.toBool(), c.out) << c.in;
    }
}

// One row of the text table; an empty out means toString must answer nothing.
struct TextCase {
    ScriptValue in;
    std::optional<std::string> out;
    const char* guards;
};

// 1e21 checks the exponent form that the shortest round-trip output chooses for large numbers, and
// -0.0 is caught by toString's zero test before shortestText is called.
TEST(ScriptValueTest, ConvertsToText)
{
    const TextCase cases[] = {
        {ScriptValue(3.0), std::string("3"), "whole numbers without a fraction part, as the page writes them"},
        {ScriptValue(0.1), std::string("0.1"), "the shortest text that reads back the same, not 0.1000000000000000055"},
        {ScriptValue(-2.5), std::string("-2.5"), "negative fractions"},
        {ScriptValue(-0.0), std::string("0"), "negative zero prints as 0"},
        {ScriptValue(1e21), std::string("1e+21"), "large numbers in exponent form"},
        {ScriptValue(std::nan("")), std::string("NaN"), "NaN in the page's spelling"},
        {ScriptValue(-Inf), std::string("-Infinity"), "infinity in the page's spelling"},
        {ScriptValue(true), std::string("true"), "booleans"},
        {ScriptValue("caf\xC3\xA9"), std::string("caf\xC3\xA9"), "strings unchanged, UTF-8 included"},
        {ScriptValue(static_cast<const char*>(nullptr)), std::string(""), "a null C string is the empty string"},
        {ScriptValue(), std::nullopt, "null is no text: a missing argument must not read as \"null\""},
    };
    // The optional strings are compared whole, so an extra character or trailing zeros would fail
    // the row.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.guards);
        EXPECT_EQ(c.in.toString(), c.out) << c.in;
    }
}

// Both directions are checked under the changed locale: number to text through toString, and text
// to number through toNumber.
TEST(ScriptValueTest, NumberTextIgnoresTheLocale)
{
    // A host application may switch the C locale to one with a decimal comma; the page must still
    // get "0.5" and "0.5" must still read as a half. Skipped where no such locale is installed.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale returns null and leaves the locale as it was, so skipping here needs no
    // restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(ScriptValue(0.5).toString(), std::string("0.5"));
    EXPECT_EQ(ScriptValue("0.5").toNumber(), 0.5);
    // Restores the previous numeric locale so that later tests in the same process do not run
    // under a decimal comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// operator== compares the variants, which compares the held alternative first and the value only
// when the alternatives match.
TEST(ScriptValueTest, EqualityComparesTypeAndValue)
{
    // 1 and true and "1" convert into each other but are different values.
    EXPECT_NE(ScriptValue(1.0), ScriptValue(true));
    // A double against a string: different alternatives, so unequal whatever the text says.
    EXPECT_NE(ScriptValue(1.0), ScriptValue("1"));
    // The int32 constructor stores a double, so both sides hold 1.0.
    EXPECT_EQ(ScriptValue(std::int32_t(1)), ScriptValue(1.0));
    // Both default values hold the empty alternative, which compares equal.
    EXPECT_EQ(ScriptValue(), ScriptValue());
}

} // namespace
} // namespace tamov::host
