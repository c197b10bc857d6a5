#include "core/json/JsonNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iterator>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace tamov {
namespace {

// A compact rendering of a tree for the expectations: "~" is a Null node, "null" a primitive
// without a value, numbers in their shortest round-trip form, strings with bytes outside
// printable ASCII as \xHH.
std::string describe(const JsonNode& node)
{
    switch (node.nodeType()) {
    case JsonNode::NodeType::Null: return "~";
    case JsonNode::NodeType::Primitive: {
        if (node.isBooleanValue())
            return bool(node) ? "true" : "false";
        if (node.isNumericValue()) {
            const double value = node;
            char text[40];
            std::snprintf(text, sizeof text, "%.15g", value);
            if (std::strtod(text, nullptr) != value)
                std::snprintf(text, sizeof text, "%.17g", value);
            return text;
        }
        if (node.isStringValue()) {
            std::string out = "\"";
            for (const char* p = node; *p; ++p) {
                const unsigned char byte = static_cast<unsigned char>(*p);
                if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
                    out += static_cast<char>(byte);
                } else {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                    out += hex;
                }
            }
            return out + "\"";
        }
        return "null";
    }
    case JsonNode::NodeType::Complex: {
        std::string out = "{";
        for (const auto& [name, member] : node) {
            if (out.size() > 1)
                out += ",";
            out += name + ":" + describe(member);
        }
        return out + "}";
    }
    case JsonNode::NodeType::Array: {
        std::string out = "[";
        for (unsigned int i = 0; i < node.size(); ++i)
            out += (i ? "," : "") + describe(node[i]);
        return out + "]";
    }
    }
    return "?";
}

// GoogleTest cannot redirect standard error under Node: there the messages go unchecked, and
// only the outcome is.
#ifdef __EMSCRIPTEN__
constexpr bool kMessagesCaptured = false;
#else
constexpr bool kMessagesCaptured = true;
#endif

struct ReadResult {
    JsonNode node;
    std::string error; // what Read printed on standard error
};

ReadResult readFrom(std::istream& in)
{
    if (!kMessagesCaptured)
        return {JsonNode::Read(in), std::string()};
    testing::internal::CaptureStderr();
    JsonNode node = JsonNode::Read(in);
    return {std::move(node), testing::internal::GetCapturedStderr()};
}

// An empty `expected` message means success.
void expectMessage(const ReadResult& result, const std::string& expected)
{
    EXPECT_EQ(result.node.isValid(), expected.empty());
    if (kMessagesCaptured) {
        EXPECT_EQ(result.error, expected);
    }
}

ReadResult readText(const std::string& text)
{
    std::istringstream in(text);
    return readFrom(in);
}

std::string written(const JsonNode& node)
{
    std::ostringstream out;
    node.write(out);
    return out.str();
}

// Delivers its text in short reads of odd sizes (1, 2, 3, 5, 7, ...) and cannot seek, like a pipe
// that hands over a few bytes at a time.
class ChunkedBuffer : public std::streambuf {
public:
    explicit ChunkedBuffer(std::string text) : m_text(std::move(text)) {}

protected:
    int_type underflow() override
    {
        if (m_next >= m_text.size())
            return traits_type::eof();
        static const std::size_t sizes[] = {1, 2, 3, 5, 7, 11, 13};
        const std::size_t chunk = std::min(sizes[m_round++ % 7], m_text.size() - m_next);
        char* begin = &m_text[m_next];
        setg(begin, begin, begin + chunk);
        m_next += chunk;
        return traits_type::to_int_type(*begin);
    }

    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        // One chunk at most per call: a short read that is not the end of the stream.
        if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof()))
            return 0;
        const std::streamsize got = std::min<std::streamsize>(count, egptr() - gptr());
        std::memcpy(out, gptr(), static_cast<std::size_t>(got));
        gbump(static_cast<int>(got));
        return got;
    }

private:
    std::string m_text;
    std::size_t m_next = 0;
    std::size_t m_round = 0;
};

ReadResult readChunked(const std::string& text)
{
    ChunkedBuffer buffer(text);
    std::istream in(&buffer);
    return readFrom(in);
}

// ---------------------------------------------------------------------------------------------
// Acceptance

struct AcceptCase {
    const char* name;
    std::string text;
    const char* expected; // describe() of the result
};

std::ostream& operator<<(std::ostream& out, const AcceptCase& c)
{
    return out << c.name;
}

const AcceptCase kAccepted[] = {
    // An empty object or array is a container with nothing in it, not a Null node.
    {"emptyObject", "{}", "{}"},
    {"emptyArray", "[]", "[]"},
    // White space is space, tab, line feed and carriage return, before, between and after tokens.
    {"whiteSpace", " \t\r\n[ 1 ,\t2\r\n]\n \t", "[1,2]"},
    // "1." is a number; so is "1.e5"; "0.0e5" is (only the bare "0" cannot take an exponent).
    {"bareDecimalPoint", "[1.]", "[1]"},
    {"pointThenExponent", "[1.e5]", "[100000]"},
    {"zeroFractionExponent", "[0.0e5]", "[0]"},
    {"exponentForms", "[1e2,1E2,1e+2,1e-2,-1.5E-1]", "[100,100,100,0.01,-0.15]"},
    // -0 reads as zero (it keeps its sign, see negativeZero below).
    {"minusZero", "[-0]", "[-0]"},
    // Integers beyond 32 bits become the nearest double instead of wrapping around.
    {"int32Limits", "[2147483647,-2147483648]", "[2147483647,-2147483648]"},
    {"beyondInt32", "[2147483648,-2147483649,12345678901234567890]", "[2147483648,-2147483649,1.2345678901234567e+19]"},
    // Beyond the range of double: infinity and zero, as strtod gives.
    {"outOfRange", "[1e400,-1e400,1e-400,-0.000001e-400]", "[inf,-inf,0,-0]"},
    {"literals", "[true,false,null]", "[true,false,null]"},
    // A member whose value is null stays a Null node; an element becomes a valueless primitive.
    {"nullMember", "{\"a\":null}", "{a:~}"},
    {"nested", "{\"a\":{\"b\":[1,{\"c\":[]},[[]]]},\"d\":\"e\"}", "{a:{b:[1,{c:[]},[[]]]},d:\"e\"}"},
    // Block comments wherever white space may stand, and straight after integer or fraction digits.
    {"commentsEverywhere", "/*a*/[/*b*/1/*c*/,/*d*/2.5/*e*/,0/*f*/,\"x\"/*g*/]/*h*/\n/**/", "[1,2.5,0,\"x\"]"},
    {"commentsInObject", "{/*a*/\"k\"/*b*/:/*c*/true/*d*/,/*e*/\"l\":{}/*f*/}", "{k:true,l:{}}"},
    {"commentWithStars", "[/***/1/* * / ** */]", "[1]"},
    // Comment bodies take any byte from 0x20 up, and tab, line feed, carriage return.
    {"commentBytes", "[/*\t\r\n\xFF\x80 {\"[*/1]", "[1]"},
    // Escapes: the short ones, and \u in one, two and three bytes of UTF-8 (either case of hex).
    {"shortEscapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", "[\"\"\\x5C/\\x08\\x0C\\x0A\\x0D\\x09\"]"},
    {"unicodeEscapes", "[\"\\u0041\\u00e9\\u00E9\\u20aC\"]", "[\"A\\xC3\\xA9\\xC3\\xA9\\xE2\\x82\\xAC\"]"},
    // A surrogate pair becomes the four-byte form of U+1F600.
    {"surrogatePair", "[\"\\ud83d\\ude00\"]", "[\"\\xF0\\x9F\\x98\\x80\"]"},
    {"highestPair", "[\"\\uDBFF\\uDFFF\"]", "[\"\\xF4\\x8F\\xBF\\xBF\"]"},
    // An escaped NUL ends the string (the rest is still checked).
    {"escapedNul", "[\"ab\\u0000cd\\n\",\"\\u0000\"]", "[\"ab\",\"\"]"},
    {"nulInName", "{\"k\\u0000x\":1}", "{k:1}"},
    // Bytes from 0x80 and DEL pass through strings unchanged; a space is fine.
    {"rawBytes", "[\"\xC3\xA9 \x7F\xFF\"]", "[\"\\xC3\\xA9 \\x7F\\xFF\"]"},
    // A repeated name applies its value to the member built by the first.
    {"repeatedScalar", "{\"a\":1,\"a\":2}", "{a:2}"},
    {"repeatedArray", "{\"a\":[1],\"a\":[2]}", "{a:[1,2]}"},
    // A repeated name of another kind leaves the member alone and the rest of the tree in place.
    {"repeatedOtherKind", "{\"x\":{\"a\":[1],\"a\":{\"b\":[2]},\"a\":true},\"y\":3}", "{x:{a:[1]},y:3}"},
    {"repeatedNull", "{\"a\":{\"b\":1},\"a\":null}", "{a:{b:1}}"},
};

class JsonAccept : public testing::TestWithParam<AcceptCase> {};

TEST_P(JsonAccept, ReadsTheTree)
{
    const AcceptCase& c = GetParam();
    const ReadResult result = readText(c.text);
    expectMessage(result, "");
    EXPECT_EQ(describe(result.node), c.expected);
}

// Short reads split every token somewhere: the result must not depend on it.
TEST_P(JsonAccept, ChunkedStreamGivesTheSameTree)
{
    const AcceptCase& c = GetParam();
    const ReadResult result = readChunked(c.text);
    expectMessage(result, "");
    EXPECT_EQ(describe(result.node), c.expected);
}

// What write() prints reads back as the same tree, and prints the same text again.
TEST_P(JsonAccept, WriteReadsBackTheSame)
{
    const AcceptCase& c = GetParam();
    const ReadResult first = readText(c.text);
    const std::string text = written(first.node);
    const ReadResult second = readText(text);
    SCOPED_TRACE(text);
    expectMessage(second, "");
    EXPECT_EQ(written(second.node), text);
}

INSTANTIATE_TEST_SUITE_P(Json, JsonAccept, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Rejection: the message and the 1-based position of the rejected byte.

struct RejectCase {
    const char* name;
    std::string text;
    int byte; // 0: rejected at the end of the text
};

std::ostream& operator<<(std::ostream& out, const RejectCase& c)
{
    return out << c.name;
}

const RejectCase kRejected[] = {
    // An empty text, or white space alone, is incomplete.
    {"empty", "", 0},
    {"whiteSpaceOnly", " \n\t\r ", 0},
    {"commentOnly", "/* nothing */", 0},
    // A top-level scalar fails at its first byte.
    {"topNumber", "1", 1},
    {"topString", "\"x\"", 1},
    {"topLiteral", "true", 1},
    {"topNull", " null", 2},
    // A comma before a closing bracket fails at the bracket.
    {"commaBeforeBrace", "{\"a\":1,}", 8},
    {"commaBeforeBracket", "[1,]", 4},
    // Anything but white space or comments after the top-level value fails at that byte.
    {"trailingByte", "[1] x", 5},
    {"secondValue", "[1][2]", 4},
    {"secondObject", "{}{}", 3},
    // Numbers.
    {"zeroExponent", "[0e5]", 3},
    {"leadingZero", "[01]", 3},
    {"commentAfterBarePoint", "[1./**/]", 4},
    {"commentAfterExponent", "[1e5/**/]", 5},
    {"commentInExponent", "[1e/**/5]", 4},
    {"minusAlone", "[-]", 3},
    {"minusSpace", "[- 1]", 3},
    {"leadingPoint", "[.5]", 2},
    {"leadingPlus", "[+1]", 2},
    {"exponentWithoutDigits", "[1e]", 4},
    {"exponentSignWithoutDigits", "[1e+]", 5},
    {"twoPoints", "[1.2.3]", 5},
    {"hexNumber", "[0x10]", 3},
    {"numberThenColon", "[1:2]", 3},
    // Literals must be spelled in full and in lower case.
    {"shortTrue", "[tru]", 5},
    {"upperTrue", "[True]", 2},
    {"shortNull", "[nul ]", 5},
    {"literalThenLetter", "[falsey]", 7},
    // Strings.
    {"rawTab", "[\"a\tb\"]", 4},
    {"rawLineFeed", "[\"a\nb\"]", 4},
    {"rawCarriageReturn", "[\"a\rb\"]", 4},
    {"controlInString", "[\"a\x01\"]", 4},
    {"unknownEscape", "[\"\\x\"]", 4},
    {"upperCaseEscape", "[\"\\N\"]", 4},
    {"badHexDigit", "[\"\\u12g4\"]", 7},
    // A lone low surrogate fails at its last hex digit.
    {"loneLowSurrogate", "[\"\\udc00\"]", 8},
    // A high surrogate must be followed at once by \u and a low one.
    {"highThenByte", "[\"\\ud800x\"]", 9},
    {"highThenQuote", "[\"\\ud800\"]", 9},
    {"highThenOtherEscape", "[\"\\ud800\\n\"]", 10},
    {"highThenNonLow", "[\"\\ud800\\u0041\"]", 14},
    {"highThenHigh", "[\"\\ud800\\ud800\"]", 14},
    // Control bytes other than tab, line feed and carriage return fail anywhere.
    {"controlBetweenTokens", "[\x01]", 2},
    {"formFeedAsSpace", "[1,\f2]", 4},
    {"controlInComment", "[/*\x01*/]", 4},
    {"nulByte", std::string("[\0]", 3), 2},
    // Bytes from 0x80 only inside strings and comments.
    {"highByteOutside", "[\xC3\xA9]", 2},
    {"highByteInName", "{\xC3:1}", 2},
    // Line comments fail at their second slash.
    {"lineCommentAfter", "[1]//c", 5},
    {"lineCommentAfterDigits", "[1//c\n]", 4},
    {"slashAlone", "[/1]", 3},
    // Objects and arrays.
    {"missingColon", "{\"a\" 1}", 6},
    {"numberName", "{1:2}", 2},
    {"missingComma", "{\"a\":1 \"b\":2}", 8},
    {"missingArrayComma", "[1 2]", 4},
    {"doubleComma", "[1,,2]", 4},
    {"leadingComma", "{,}", 2},
    {"missingValue", "{\"a\":}", 6},
    {"braceClosesArray", "[1}", 3},
    {"bracketClosesObject", "{\"a\":1]", 7},
    {"nameInArray", "[\"a\":1]", 5},
    {"closeFirst", "]", 1},
    // Incomplete texts fail at the end.
    {"openArray", "[", 0},
    {"openNumber", "[1", 0},
    {"openObject", "{\"a\":1", 0},
    {"openString", "[\"abc", 0},
    {"openComment", "[1]/*", 0},
    {"openCommentStar", "[1]/* *", 0},
    {"slashAtEnd", "[1]/", 0},
    {"openNested", "[[[]]", 0},
};

std::string expectedMessage(int byte)
{
    return byte == 0 ? "JSON_parser_end: syntax error"
                     : "JSON_parser_char: syntax error, byte " + std::to_string(byte) + "\n";
}

class JsonReject : public testing::TestWithParam<RejectCase> {};

TEST_P(JsonReject, PrintsTheMessageAndYieldsNull)
{
    const RejectCase& c = GetParam();
    const ReadResult result = readText(c.text);
    expectMessage(result, expectedMessage(c.byte));
    EXPECT_FALSE(result.node.isValid());
    EXPECT_EQ(result.node.size(), 0u);
}

TEST_P(JsonReject, ChunkedStreamRejectsAtTheSameByte)
{
    const RejectCase& c = GetParam();
    const ReadResult result = readChunked(c.text);
    expectMessage(result, expectedMessage(c.byte));
    EXPECT_FALSE(result.node.isValid());
}

INSTANTIATE_TEST_SUITE_P(Json, JsonReject, testing::ValuesIn(kRejected),
                         [](const testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Streams

TEST(JsonReadStream, PositionCountsFromWhereTheStreamStood)
{
    // Four bytes already passed: the "]" after the comma is the 8th byte of the stream, so the
    // stream position after it is 8.
    std::istringstream in("abcd[1,]tail");
    in.seekg(4);
    const ReadResult result = readFrom(in);
    expectMessage(result, expectedMessage(8));
    // Reading stopped right after the rejected byte.
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");
}

TEST(JsonReadStream, ConsumesTheWholeStream)
{
    std::istringstream in("[1] /* trailing */ \n");
    const ReadResult result = readFrom(in);
    expectMessage(result, "");
    EXPECT_TRUE(in.eof());
}

TEST(JsonReadStream, FailedOrEndedStreamIsIncomplete)
{
    std::istringstream failed("[1]");
    failed.setstate(std::ios_base::failbit);
    expectMessage(readFrom(failed), expectedMessage(0));

    std::istringstream ended("[1]");
    ended.setstate(std::ios_base::eofbit);
    const ReadResult result = readFrom(ended);
    expectMessage(result, expectedMessage(0));
    EXPECT_FALSE(result.node.isValid());
}

TEST(JsonReadStream, LongStringsAndDeepNestingGrowTheBuffers)
{
    // Beyond the first 3500 bytes of token buffer and 128 nesting levels, in one string and
    // through chunked reads alike.
    const std::string longText(100000, 'x');
    const int depth = 5000;
    const std::string text = std::string(depth, '[') + "\"" + longText + "\"" + std::string(depth, ']');
    for (const ReadResult& result : {readText(text), readChunked(text)}) {
        expectMessage(result, "");
        const JsonNode* node = &result.node;
        for (int level = 1; level < depth; ++level)
            node = &(*node)[0];
        EXPECT_EQ(std::string(static_cast<const char*>((*node)[0])), longText);
    }
}

// Read takes the stream in blocks of some kilobytes: a token split at any point between two blocks
// reads the same, and positions go on counting across blocks.
TEST(JsonReadStream, TokensAcrossBlockBoundaries)
{
    const std::string tokens[] = {"-12345.678e-3", "0.5", "1.", "\"a\\u00e9\\ud83d\\ude00\\n\"", "true", "/* c */"};
    const char* expected[] = {"[-12.345678]", "[0.5]", "[1]", "[\"a\\xC3\\xA9\\xF0\\x9F\\x98\\x80\\x0A\"]",
                              "[true]",       "[]"};
    for (std::size_t t = 0; t < std::size(tokens); ++t) {
        for (std::size_t before = 4000; before < 70000; before *= 2) {
            for (std::size_t shift = 0; shift <= tokens[t].size(); ++shift) {
                const std::string text = "[" + std::string(before - shift, ' ') + tokens[t] + "]";
                const ReadResult result = readText(text);
                SCOPED_TRACE(tokens[t] + " at " + std::to_string(before - shift));
                expectMessage(result, "");
                EXPECT_EQ(describe(result.node), expected[t]);
            }
        }
    }
    const ReadResult late = readText("[" + std::string(100000, ' ') + "1 x]");
    expectMessage(late, expectedMessage(100004));
}

// Strings are copied in runs up to the next quote, backslash or control byte: every length of run.
TEST(JsonReadStrings, RunsOfEveryLength)
{
    for (std::size_t length = 0; length < 40; ++length) {
        const std::string run(length, 'a');
        EXPECT_EQ(describe(readText("[\"" + run + "\"]").node), "[\"" + run + "\"]");
        EXPECT_EQ(describe(readText("[\"" + run + "\\t" + run + "\"]").node), "[\"" + run + "\\x09" + run + "\"]");
        expectMessage(readText("[\"" + run + "\x1F\"]"), expectedMessage(static_cast<int>(length) + 3));
    }
}

TEST(JsonReadStream, VeryDeepTreeIsReadCopiedAndFreedWithoutRecursion)
{
    // Deep enough that a recursive copy or destructor would exhaust an 8 MiB stack.
    const int depth = 300000;
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    ReadResult result = readText(text);
    ASSERT_TRUE(result.node.isValid()) << result.error;
    {
        const JsonNode copy = result.node;
        int levels = 1;
        for (const JsonNode* node = &copy; node->size() == 1; node = &(*node)[0])
            ++levels;
        EXPECT_EQ(levels, depth);
    }
    JsonNode assigned;
    assigned = result.node;
    result.node = JsonNode();
    EXPECT_TRUE(assigned.isArrayType());
}

// Every number reads as strtod reads it in the C locale: checked on random bit patterns written
// with 17 and 10 significant digits, on integers of every size, and on everyday magnitudes.
TEST(JsonReadNumbers, MatchStrtod)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    std::mt19937_64 random(20240611);
    std::string text = "[";
    std::vector<std::string> literals;
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        char literal[40];
        std::snprintf(literal, sizeof literal, i % 2 ? "%.17g" : "%.9e", value);
        literals.push_back(literal);
        std::snprintf(literal, sizeof literal, "%lld", static_cast<long long>(bits >> (i % 64)));
        literals.push_back(literal);
        // Everyday magnitudes with 1 to 17 significant digits, where the exact shortcut applies.
        const double everyday = static_cast<double>(static_cast<long long>(bits % 2000000001) - 1000000000) / 997.0;
        std::snprintf(literal, sizeof literal, i % 3 ? "%.*g" : "%.*e", i % 17 + 1, everyday);
        literals.push_back(literal);
    }
    for (const std::string& literal : literals)
        text += (text.size() > 1 ? "," : "") + literal;
    text += "]";
    // In blocks most numbers take the scanner's shortcut; in short reads they go through the table.
    for (const ReadResult& result : {readText(text), readChunked(text)}) {
        ASSERT_TRUE(result.node.isValid()) << result.error;
        ASSERT_EQ(result.node.size(), literals.size());
        for (std::size_t i = 0; i < literals.size(); ++i) {
            const double expected = std::strtod(literals[i].c_str(), nullptr);
            EXPECT_EQ(double(result.node[static_cast<unsigned int>(i)]), expected) << literals[i];
        }
    }
}

TEST(JsonReadNumbers, NegativeZeroKeepsItsSign)
{
    // Equal to 0 as a number; the sign survives so that writing it back reads the same again.
    const ReadResult result = readText("[-0,-0.0,0]");
    EXPECT_EQ(double(result.node[0]), 0.0);
    EXPECT_TRUE(std::signbit(double(result.node[0])));
    EXPECT_TRUE(std::signbit(double(result.node[1])));
    EXPECT_FALSE(std::signbit(double(result.node[2])));
}

// Numbers read the same whatever decimal point the C locale has (when such a locale exists here).
TEST(JsonReadNumbers, IgnoreTheCLocale)
{
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const ReadResult result = readText("[0.5,1e-3,12345678901]");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(describe(result.node), "[0.5,0.001,12345678901]");
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(JsonWrite, LayoutExample)
{
    JsonNode node;
    node["b"][0] = true;
    node["b"][1] = "x";
    node["a"] = 1;
    EXPECT_EQ(written(node), "{\n"
                             "    \"a\" : 1,\n"
                             "    \"b\" : [ \n"
                             "        true, \n"
                             "        \"x\"\n"
                             "    ]\n"
                             "}");
}

TEST(JsonWrite, NestedAndEmptyContainers)
{
    const ReadResult result = readText("[{},[],{\"k\":{}},null]");
    EXPECT_EQ(written(result.node), "[ \n"
                                    "    {\n"
                                    "\n"
                                    "    }, \n"
                                    "    [ \n"
                                    "\n"
                                    "    ], \n"
                                    "    {\n"
                                    "        \"k\" : {\n"
                                    "\n"
                                    "        }\n"
                                    "    }, \n"
                                    "    null\n"
                                    "]");
}

TEST(JsonWrite, MembersInByteOrderOfTheirNames)
{
    const ReadResult result = readText("{\"b\":1,\"a\":2,\"B\":3,\"\xC3\xA9\":4}");
    EXPECT_EQ(written(result.node), "{\n"
                                    "    \"B\" : 3,\n"
                                    "    \"a\" : 2,\n"
                                    "    \"b\" : 1,\n"
                                    "    \"\xC3\xA9\" : 4\n"
                                    "}");
}

TEST(JsonWrite, NullMemberAndElement)
{
    EXPECT_EQ(written(readText("{\"a\":null}").node), "{\n    \"a\" : null\n}");
    EXPECT_EQ(written(readText("[null]").node), "[ \n    null\n]");
    EXPECT_EQ(written(JsonNode()), "null");
}

struct PrimitiveCase {
    const char* name;
    void (*assign)(JsonNode&);
    const char* text;
};

const PrimitiveCase kPrimitives[] = {
    // %.15g: up to 15 significant digits, fixed or exponent form, no trailing zeros.
    {"tenth", [](JsonNode& n) { n = 0.1; }, "0.1"},
    {"third", [](JsonNode& n) { n = 1.0 / 3.0; }, "0.333333333333333"},
    {"hundred", [](JsonNode& n) { n = 100; }, "100"},
    {"negative", [](JsonNode& n) { n = -2.5f; }, "-2.5"},
    {"large", [](JsonNode& n) { n = 1e15; }, "1e+15"},
    {"fifteenDigits", [](JsonNode& n) { n = 123456789012345.0; }, "123456789012345"},
    {"small", [](JsonNode& n) { n = 0.00001; }, "1e-05"},
    {"unsignedMax", [](JsonNode& n) { n = 4294967295u; }, "4294967295"},
    {"negativeZero", [](JsonNode& n) { n = -0.0; }, "-0"},
    // Infinity and NaN have no JSON form.
    {"infinity", [](JsonNode& n) { n = std::numeric_limits<double>::infinity(); }, "null"},
    {"nan", [](JsonNode& n) { n = std::nan(""); }, "null"},
    {"true", [](JsonNode& n) { n = true; }, "true"},
    {"false", [](JsonNode& n) { n = false; }, "false"},
    // Short escapes for tab, line feed, form feed, carriage return, quote and backslash; the
    // slash and bytes from 0x7F up unchanged; other control bytes as \u00XX.
    {"escapes", [](JsonNode& n) { n = "\t\n\f\r\"\\/"; }, "\"\\t\\n\\f\\r\\\"\\\\/\""},
    {"controls", [](JsonNode& n) { n = "\x01\b\x1F"; }, "\"\\u0001\\u0008\\u001f\""},
    {"highBytes", [](JsonNode& n) { n = "\x7F\xC3\xA9"; }, "\"\x7F\xC3\xA9\""},
    {"emptyString", [](JsonNode& n) { n = ""; }, "\"\""},
    {"nullPointer", [](JsonNode& n) { n = static_cast<const char*>(nullptr); }, "\"\""},
};

class JsonWritePrimitive : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(JsonWritePrimitive, Text)
{
    JsonNode node;
    GetParam().assign(node);
    EXPECT_EQ(written(node), GetParam().text);
}

// Inside an array, the written text reads back to what was written.
TEST_P(JsonWritePrimitive, ReadsBack)
{
    JsonNode array;
    GetParam().assign(array.append());
    const std::string text = written(array);
    const ReadResult result = readText(text);
    SCOPED_TRACE(text);
    expectMessage(result, "");
    EXPECT_EQ(written(result.node), text);
}

INSTANTIATE_TEST_SUITE_P(Json, JsonWritePrimitive, testing::ValuesIn(kPrimitives),
                         [](const testing::TestParamInfo<PrimitiveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(JsonWrite, LeavesTheStreamWithWordsAndPrecision15)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(2);
    JsonNode node;
    node = 0.5;
    node.write(out);
    EXPECT_TRUE(out.flags() & std::ios_base::boolalpha);
    EXPECT_EQ(out.flags() & std::ios_base::floatfield, std::ios_base::fmtflags());
    EXPECT_EQ(out.precision(), 15);
    EXPECT_EQ(out.str(), "0.5");
}

// Numbers and booleans appear as the stream itself prints them, in its own locale.
TEST(JsonWrite, FollowsTheStreamLocale)
{
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        std::string do_truename() const override { return "vrai"; }
    };
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new CommaPoint));
    JsonNode node;
    node[0] = 0.25;
    node[1] = true;
    node.write(out);
    EXPECT_EQ(out.str(), "[ \n    0,25, \n    vrai\n]");
}

// ---------------------------------------------------------------------------------------------
// Kinds, values and the shared null node

TEST(JsonNodeKind, FreshNodeIsNull)
{
    const JsonNode node;
    EXPECT_FALSE(node.isValid());
    EXPECT_FALSE(node.isBooleanValue() || node.isNumericValue() || node.isStringValue());
    EXPECT_EQ(node.size(), 0u);
    EXPECT_FALSE(node.contains("a"));
    EXPECT_FALSE(node.isValid()); // none of the queries fixed a kind
}

struct KindCase {
    const char* name;
    void (*operation)(const JsonNode&);
    JsonNode::NodeType type;
    const char* valueType; // "none", "boolean", "numeric" or "string"
};

const char* valueTypeOf(const JsonNode& node)
{
    return node.isBooleanValue()   ? "boolean"
           : node.isNumericValue() ? "numeric"
           : node.isStringValue()  ? "string"
                                   : "none";
}

// The first operation that needs a kind fixes it, even through a constant reference.
const KindCase kKinds[] = {
    {"readBool", [](const JsonNode& n) { EXPECT_FALSE(bool(n)); }, JsonNode::NodeType::Primitive, "boolean"},
    {"readDouble", [](const JsonNode& n) { EXPECT_EQ(double(n), 0.0); }, JsonNode::NodeType::Primitive, "numeric"},
    {"readInt", [](const JsonNode& n) { EXPECT_EQ(int(n), 0); }, JsonNode::NodeType::Primitive, "numeric"},
    {"readString", [](const JsonNode& n) { EXPECT_STREQ(static_cast<const char*>(n), ""); },
     JsonNode::NodeType::Primitive, "string"},
    {"lookUpName", [](const JsonNode& n) { EXPECT_FALSE(n["a"].isValid()); }, JsonNode::NodeType::Complex, "none"},
    {"iterate", [](const JsonNode& n) { EXPECT_EQ(n.begin(), n.end()); }, JsonNode::NodeType::Complex, "none"},
    {"lookUpIndex", [](const JsonNode& n) { EXPECT_FALSE(n[0].isValid()); }, JsonNode::NodeType::Array, "none"},
    {"lookUpNegative", [](const JsonNode& n) { EXPECT_FALSE(n[-1].isValid()); }, JsonNode::NodeType::Array, "none"},
    {"contains", [](const JsonNode& n) { EXPECT_FALSE(n.contains("a")); }, JsonNode::NodeType::Null, "none"},
    {"size", [](const JsonNode& n) { EXPECT_EQ(n.size(), 0u); }, JsonNode::NodeType::Null, "none"},
};

class JsonNodeKindFixing : public testing::TestWithParam<KindCase> {};

TEST_P(JsonNodeKindFixing, FirstUseFixesTheKind)
{
    const JsonNode node;
    GetParam().operation(node);
    EXPECT_EQ(node.nodeType(), GetParam().type);
    EXPECT_STREQ(valueTypeOf(node), GetParam().valueType);
    EXPECT_EQ(node.size(), 0u); // nothing was inserted
}

// Nothing done through the shared null node gives it a kind or a value.
TEST_P(JsonNodeKindFixing, SharedNullStaysNull)
{
    GetParam().operation(JsonNode::Null());
    EXPECT_EQ(JsonNode::Null().nodeType(), JsonNode::NodeType::Null);
    EXPECT_STREQ(valueTypeOf(JsonNode::Null()), "none");
}

INSTANTIATE_TEST_SUITE_P(Json, JsonNodeKindFixing, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(JsonNodeKind, KindOnceFixedIsKept)
{
    JsonNode object;
    object["a"] = 1;
    object = 5;       // an object stays an object
    object[0] = true; // and takes no elements
    EXPECT_EQ(describe(object), "{a:1}");
    EXPECT_EQ(&object.append(), &JsonNode::Null());
    EXPECT_EQ(object.size(), 1u);

    JsonNode number;
    number = 2.5;
    number = "text"; // a number keeps its value type and its value
    EXPECT_TRUE(number.isNumericValue());
    EXPECT_EQ(double(number), 2.5);
    EXPECT_STREQ(static_cast<const char*>(number), "");
    number = true; // shared storage: stored as 1
    EXPECT_EQ(double(number), 1.0);

    JsonNode flag;
    flag = false;
    flag = 3.0;
    EXPECT_TRUE(flag.isBooleanValue());
    EXPECT_TRUE(bool(flag));

    JsonNode text;
    text = "abc";
    EXPECT_EQ(text.size(), 0u); // a string has no elements
    EXPECT_FALSE(bool(text));
    EXPECT_EQ(double(text), 0.0);
    EXPECT_EQ(&text["a"], &JsonNode::Null());
}

TEST(JsonNodeKind, LookUpsThroughTheSharedNullChangeNothing)
{
    JsonNode primitive;
    primitive = 1;
    JsonNode& viaName = primitive["a"];
    ASSERT_EQ(&viaName, &JsonNode::Null());
    JsonNode tree = readText("{\"x\":[1,2]}").node;
    viaName = true;
    viaName = 3;
    viaName = "s";
    viaName["b"] = 1;
    viaName[2] = 1;
    viaName.append() = 1;
    viaName = tree;
    viaName = std::move(tree["x"]);
    JsonNode taken = std::move(viaName);
    EXPECT_FALSE(taken.isValid());
    EXPECT_FALSE(JsonNode::Null().isValid());
    EXPECT_EQ(JsonNode::Null().size(), 0u);
    EXPECT_STREQ(valueTypeOf(JsonNode::Null()), "none");
    EXPECT_EQ(written(JsonNode::Null()), "null");
    EXPECT_EQ(describe(tree), "{x:[1,2]}"); // a move into the shared null took nothing either
}

TEST(JsonNodeStructure, NonConstantLookUpsInsert)
{
    JsonNode object = readText("{\"a\":1}").node;
    const JsonNode& constant = object;
    EXPECT_FALSE(constant["missing"].isValid());
    EXPECT_FALSE(object.contains("missing")); // the constant look-up inserted nothing
    object["missing"];
    EXPECT_TRUE(object.contains("missing"));
    EXPECT_EQ(written(object), "{\n    \"a\" : 1,\n    \"missing\" : null\n}");

    JsonNode array;
    array[2] = 7; // grows to three elements
    EXPECT_EQ(describe(array), "[~,~,7]");
    EXPECT_EQ(&array[-1], &JsonNode::Null()); // a negative index grows nothing
    EXPECT_EQ(array.size(), 3u);
    EXPECT_FALSE(constant[static_cast<const char*>(nullptr)].isValid());
    EXPECT_EQ(&object[static_cast<const char*>(nullptr)], &JsonNode::Null());
}

TEST(JsonNodeStructure, Append)
{
    JsonNode node;
    node.append() = 1; // a Null node becomes an array
    node.append() = "two";
    EXPECT_EQ(describe(node), "[1,\"two\"]");

    JsonNode object;
    object["a"] = 1;
    EXPECT_EQ(&object.append(), &JsonNode::Null());
    EXPECT_EQ(object.size(), 1u);
}

struct ConversionCase {
    const char* name;
    double value;
    int asInt;
    unsigned int asUnsigned;
    unsigned long long asUnsigned64;
};

// Truncation toward zero; unsigned conversions go through a signed 64-bit integer. Values beyond
// the range saturate, NaN gives 0.
const ConversionCase kConversions[] = {
    {"positive", 2.7, 2, 2u, 2ull},
    {"negative", -2.7, -2, 0xFFFFFFFEu, 0xFFFFFFFFFFFFFFFEull},
    {"beyondInt", 5e9, 2147483647, 705032704u, 5000000000ull},
    // 2^32 - (5e9 mod 2^32) = 3589934592.
    {"belowInt", -5e9, -2147483647 - 1, 3589934592u, static_cast<unsigned long long>(-5000000000ll)},
    {"beyondInt64", 1e19, 2147483647, 0xFFFFFFFFu, 0x7FFFFFFFFFFFFFFFull},
    {"nan", std::nan(""), 0, 0u, 0ull},
};

class JsonNodeConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(JsonNodeConversion, Integers)
{
    JsonNode node;
    node = GetParam().value;
    EXPECT_EQ(int(node), GetParam().asInt);
    EXPECT_EQ(static_cast<unsigned int>(node), GetParam().asUnsigned);
    EXPECT_EQ(static_cast<unsigned long long>(node), GetParam().asUnsigned64);
}

INSTANTIATE_TEST_SUITE_P(Json, JsonNodeConversion, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<ConversionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(JsonNodeValue, CopiesAreDeepAndIndependent)
{
    JsonNode original = readText("{\"a\":{\"b\":[1,{\"c\":\"x\"}]},\"d\":true}").node;
    JsonNode copy = original;
    copy["a"]["b"][1]["c"] = "y";
    copy["a"]["b"].append() = 2;
    copy["e"] = 1;
    EXPECT_EQ(describe(original), "{a:{b:[1,{c:\"x\"}]},d:true}");
    EXPECT_EQ(describe(copy), "{a:{b:[1,{c:\"y\"},2]},d:true,e:1}");

    JsonNode assigned;
    assigned = original;
    original["d"] = false;
    EXPECT_EQ(describe(assigned), "{a:{b:[1,{c:\"x\"}]},d:true}");
}

TEST(JsonNodeValue, AssigningAPartOfItself)
{
    JsonNode node = readText("{\"a\":{\"b\":[1,2]}}").node;
    node = node["a"]; // the source lives inside the target
    EXPECT_EQ(describe(node), "{b:[1,2]}");
    node = std::move(node["b"]);
    EXPECT_EQ(describe(node), "[1,2]");
    const JsonNode& self = node;
    node = self;
    EXPECT_EQ(describe(node), "[1,2]");
}

TEST(JsonNodeValue, MovedFromNodeIsNull)
{
    JsonNode node = readText("[1]").node;
    JsonNode taken = std::move(node);
    EXPECT_EQ(describe(taken), "[1]");
    EXPECT_FALSE(node.isValid()); // NOLINT(bugprone-use-after-move): documented state
}

// Not a threaded module, but the shared null node and independent reads may be used from two
// threads at once.
TEST(JsonNodeThreads, SharedNullAndDistinctDocuments)
{
    auto work = [](int id, std::string* failure) {
        for (int round = 0; round < 50; ++round) {
            const JsonNode& null = JsonNode::Null();
            std::istringstream in("{\"id\":" + std::to_string(id) + ",\"list\":[" + std::to_string(round) + "]}");
            const JsonNode node = JsonNode::Read(in);
            if (null.isValid() || int(node["id"]) != id || int(node["list"][0]) != round || node["none"]["x"].isValid())
                *failure = "thread " + std::to_string(id) + " round " + std::to_string(round);
        }
    };
    std::string failureA, failureB;
    std::thread a(work, 1, &failureA);
    std::thread b(work, 2, &failureB);
    a.join();
    b.join();
    EXPECT_EQ(failureA, "");
    EXPECT_EQ(failureB, "");
}

} // namespace
} // namespace tamov
