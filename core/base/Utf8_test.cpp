/*
 * Checks appendUtf8 on each side of every boundary between byte lengths and on the values it
 * refuses. Then checks appendWideAsUtf8 on mixed text, a character outside the basic plane, a lone
 * surrogate and a null pointer.
 */
#include "core/base/Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tamov {
namespace {

TEST(Utf8Test, EncodesEachLengthAndRefusesWhatHasNoForm)
{
    struct Case {
        std::uint32_t codePoint;
        const char* utf8; // null: no UTF-8 form
    };
    const Case cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x2028, "\xE2\x80\xA8"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, nullptr},
        {0xDFFF, nullptr},
        {0x110000, nullptr},
    };
    for (const Case& c : cases) {
        // Starting from "x" shows two things: a refused code point leaves out unchanged, and
        // accepted bytes are appended rather than written over it.
        std::string out = "x";
        EXPECT_EQ(appendUtf8(c.codePoint, out), c.utf8 != nullptr) << std::hex << c.codePoint;
        EXPECT_EQ(out, std::string("x") + (c.utf8 ? c.utf8 : "")) << std::hex << c.codePoint;
    }
}

TEST(Utf8Test, ConvertsWideStringsWithTheirSurrogatePairs)
{
    std::string out;
    EXPECT_TRUE(appendWideAsUtf8(L"caf\u00e9/\u6587", out));
    EXPECT_EQ(out, "caf\xC3\xA9/\xE6\x96\x87");

    // A character outside the basic plane: one code point in 32-bit wchar_t, a pair in 16-bit.
    out.clear();
    EXPECT_TRUE(appendWideAsUtf8(L"\U0001F600", out));
    EXPECT_EQ(out, "\xF0\x9F\x98\x80");

    out.clear();
    // With 32-bit wchar_t the lone surrogate reaches appendUtf8 and is refused there. With 16-bit
    // wchar_t the next unit is not a low surrogate. Either way "a" is already appended.
    const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
    EXPECT_FALSE(appendWideAsUtf8(lone, out));
    EXPECT_EQ(out, "a");

    out.clear();
    EXPECT_TRUE(appendWideAsUtf8(nullptr, out));
    EXPECT_EQ(out, "");
}

} // namespace
} // namespace tamov
