#include "core/base/PercentDecoding.h"

namespace tamov {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes text into out; false at the first "%" without two hexadecimal digits, unless lenient,
// which keeps such a "%" as it is.
bool decode(const std::string& text, bool lenient, std::string& out)
{
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (text[i] != '%' || ((high < 0 || low < 0) && lenient)) {
            out += text[i];
            continue;
        }
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

} // namespace

std::optional<std::string> percentDecoded(const std::string& text)
{
    std::string out;
    if (!decode(text, false, out))
        return std::nullopt;
    return out;
}

std::string percentDecodedLeniently(const std::string& text)
{
    std::string out;
    decode(text, true, out);
    return out;
}

} // namespace tamov
