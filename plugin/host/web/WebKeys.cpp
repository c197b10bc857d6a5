/*
 * Translates a page key event's code and keyCode into the plug-in's key values.
 */
#include "plugin/host/web/WebKeys.h"

#include <utility>

namespace tamov::host {

KeyCode keyCodeOf(const std::string& code)
{
    static const std::pair<const char*, KeyCode> keys[] = {
        {"ArrowLeft", KeyCode::Left},      {"ArrowRight", KeyCode::Right},
        {"ArrowUp", KeyCode::Up},          {"ArrowDown", KeyCode::Down},
        {"PageUp", KeyCode::PageUp},       {"PageDown", KeyCode::PageDown},
        {"Home", KeyCode::Home},           {"End", KeyCode::End},
        {"NumpadAdd", KeyCode::NumpadAdd}, {"NumpadSubtract", KeyCode::NumpadSubtract},
    };
    // The match is exact and case-sensitive, so "arrowleft" gives Unknown.
    for (const auto& key : keys)
        if (code == key.first)
            return key.second;
    return KeyCode::Unknown;
}

std::uint32_t platformCodeOf(std::uint32_t keyCode)
{
    // Only the three listed codes change, so 171 becomes 187; any other code, such as 65, passes
    // through unchanged.
    switch (keyCode) {
    case 61:
    case 171: return 187;
    case 173: return 189;
    default: return keyCode;
    }
}

} // namespace tamov::host
