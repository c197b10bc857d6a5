/*
 * Turns Unicode code points into UTF-8 bytes and wide strings into UTF-8 text. encodeUtf8 picks
 * one to four bytes by range and returns 0 for surrogates and values above U+10FFFF. appendUtf8
 * appends exactly the bytes written, so a refused code point adds nothing. appendWideAsUtf8 walks
 * a null-terminated wide string, joins UTF-16 surrogate pairs when wchar_t has 16 bits, and stops
 * at the first code point appendUtf8 refuses.
 */
#include "core/base/Utf8.h"

#include <type_traits>

namespace tamov {

std::size_t encodeUtf8(std::uint32_t c, char (&out)[4])
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        // Example U+E9: 0xE9 >> 6 = 3 gives 0xC3, and 0xE9 & 0x3F = 0x29 gives 0x80 | 0x29 = 0xA9.
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

bool appendUtf8(std::uint32_t c, std::string& out)
{
    char bytes[4];
    const std::size_t count = encodeUtf8(c, bytes);
    out.append(bytes, count);
    return count > 0;
}

bool appendWideAsUtf8(const wchar_t* wide, std::string& out)
{
    using Unit = std::make_unsigned_t<wchar_t>;
    // A null pointer ends the loop at once, so the result is true and out is unchanged.
    for (const wchar_t* p = wide; p && *p; ++p) {
        // wchar_t, not a char: the check takes any signed character type for one.
        std::uint32_t c = static_cast<Unit>(*p); // NOLINT(bugprone-signed-char-misuse)
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF) {
            const std::uint32_t low = static_cast<Unit>(p[1]); // NOLINT(bugprone-signed-char-misuse)
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Example 0xD83D 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A terminator after
            // a high surrogate fails the range check above.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        }
        if (!appendUtf8(c, out))
            return false;
    }
    return true;
}

} // namespace tamov
