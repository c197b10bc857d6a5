#pragma once
// Reads the page statements the plug-in produces the way the page's script engine reads them, so
// that tests see exactly the text the page would receive.

#include "core/base/Utf8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tamov::testing {

inline std::optional<std::uint32_t> readHex(const std::string& s, std::size_t& i, std::size_t digits)
{
    if (i + digits > s.size())
        return std::nullopt;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        const char c = s[i + k];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    i += digits;
    return v;
}

inline bool isLineTerminatorAt(const std::string& s, std::size_t i)
{
    // LF, CR, and U+2028 / U+2029 in UTF-8, which end a string literal in older engines.
    return s[i] == '\n' || s[i] == '\r' ||
           (i + 2 < s.size() && s.compare(i, 2, "\xE2\x80") == 0 && (s[i + 2] == '\xA8' || s[i + 2] == '\xA9'));
}

/// Reads the string literal that starts at s[i] (its opening quote) into its value as UTF-8 and
/// moves i past the closing quote; nothing when it is not a well-formed literal of the strict
/// kind (no raw line terminator, no unknown escape letter that would change meaning).
inline std::optional<std::string> readStringLiteral(const std::string& s, std::size_t& i)
{
    if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
        return std::nullopt;
    const char quote = s[i++];
    std::string value;
    std::uint32_t pendingHigh = 0; // a high surrogate waiting for its low half
    while (i < s.size()) {
        if (isLineTerminatorAt(s, i))
            return std::nullopt;
        const char c = s[i++];
        if (c == quote)
            return pendingHigh ? std::nullopt : std::optional<std::string>(value);
        if (c != '\\') {
            value += c;
            continue;
        }
        if (i >= s.size())
            return std::nullopt;
        const char e = s[i++];
        std::optional<std::uint32_t> cp;
        switch (e) {
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'b': cp = '\b'; break;
        case 'f': cp = '\f'; break;
        case 'v': cp = '\v'; break;
        case '0': cp = 0; break;
        case 'x': cp = readHex(s, i, 2); break;
        case 'u': cp = readHex(s, i, 4); break;
        case '\\':
        case '\'':
        case '"':
        case '/': cp = static_cast<unsigned char>(e); break;
        default: return std::nullopt; // not produced by a correct escaper; a strict reader refuses it
        }
        if (!cp)
            return std::nullopt;
        if (*cp >= 0xD800 && *cp < 0xDC00) {
            pendingHigh = *cp;
            continue;
        }
        if (*cp >= 0xDC00 && *cp < 0xE000) {
            if (!pendingHigh)
                return std::nullopt;
            cp = 0x10000 + ((pendingHigh - 0xD800) << 10) + (*cp - 0xDC00);
            pendingHigh = 0;
        }
        appendUtf8(*cp, value);
    }
    return std::nullopt;
}

struct Statement {
    std::string selector; // the argument of $
    std::string call;     // "append" or "remove"
    std::string argument; // append's argument
};

inline bool expect(const std::string& s, std::size_t& i, const char* text)
{
    const std::string t(text);
    if (s.compare(i, t.size(), t) != 0)
        return false;
    i += t.size();
    return true;
}

/// Reads a script made only of $(<literal>).append(<literal>); and $(<literal>).remove();
/// statements; nothing when anything else is in it, so text escaping a literal shows.
inline std::optional<std::vector<Statement>> readStatements(const std::string& script)
{
    std::vector<Statement> out;
    std::size_t i = 0;
    while (i < script.size()) {
        Statement st;
        if (!expect(script, i, "$("))
            return std::nullopt;
        const std::optional<std::string> selector = readStringLiteral(script, i);
        if (!selector)
            return std::nullopt;
        st.selector = *selector;
        if (expect(script, i, ").append(")) {
            const std::optional<std::string> argument = readStringLiteral(script, i);
            if (!argument || !expect(script, i, ");"))
                return std::nullopt;
            st.call = "append";
            st.argument = *argument;
        } else if (expect(script, i, ").remove();")) {
            st.call = "remove";
        } else {
            return std::nullopt;
        }
        out.push_back(st);
    }
    return out;
}

} // namespace tamov::testing
