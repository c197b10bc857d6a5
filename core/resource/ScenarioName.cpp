#include "core/resource/ScenarioName.h"

#include "core/base/Logger.h"
#include "core/base/PercentDecoding.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace tamov {

namespace {

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// A leading "/", a "\" or NUL anywhere, or a segment that URL parsers read as "..".
bool leavesByPath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = lowered(path.substr(start, end - start));
        if (segment == ".." || segment == ".%2e" || segment == "%2e." || segment == "%2e%2e")
            return true;
        start = end + 1;
    }
    return false;
}

/// "http:", "javascript:", "C:": letters, digits, "+", "-" or "." up to a ":" before any "/".
bool hasScheme(const std::string& name)
{
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name) {
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

} // namespace

bool staysInScenarioFolder(const char* name)
{
    if (!name)
        return true;
    const std::string raw(name);
    if (raw.find_first_of("?#") != std::string::npos || lowered(raw).find("%2e%2e") != std::string::npos)
        return false;
    // Checked as written and as a server or the browser decodes it. A "%" without two hexadecimal
    // digits stays a percent sign there, as in a layer named "100%".
    const std::string decoded = percentDecodedLeniently(raw);
    return !leavesByPath(raw) && !leavesByPath(decoded) && !hasScheme(raw) && !hasScheme(decoded);
}

bool acceptScenarioName(const char* name, Logger& log)
{
    if (staysInScenarioFolder(name))
        return true;
    // The name comes from the scenario: cut short, so that a huge one cannot flood the log.
    const std::size_t shown = 200;
    std::string text = "Refused to request \"";
    text.append(name, std::min(std::strlen(name), shown));
    if (std::strlen(name) > shown)
        text += "...";
    text += "\": the name leaves the scenario's folder.\n";
    log.error(text.c_str());
    return false;
}

} // namespace tamov
