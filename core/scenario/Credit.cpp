/*
 * Decides whether a credit's link may be shown: an absolute http or https address within the
 * length bound, naming a host, and free of spaces, control bytes and the characters that would
 * break markup.
 */
#include "core/scenario/Credit.h"

#include <cctype>

namespace tamov {

namespace {

// Only text is lowered, so prefix must be given in lower case; text shorter than prefix fails.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

bool isWebLink(const std::string& link)
{
    if (link.size() > CreditLimits::MaxLinkBytes)
        return false;
    std::size_t host = 0;
    if (startsWithNoCase(link, "https://"))
        host = 8;
    else if (startsWithNoCase(link, "http://"))
        host = 7;
    else
        return false;
    // An address needs a host: "https:///x" and "https://?" name none.
    if (host >= link.size() || link[host] == '/' || link[host] == '?' || link[host] == '#')
        return false;
    // Scans every byte, the scheme included, so a space anywhere refuses the link.
    for (const char c : link) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\')
            return false;
    }
    return true;
}

} // namespace tamov
