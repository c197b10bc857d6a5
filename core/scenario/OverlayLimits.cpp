#include "core/scenario/OverlayLimits.h"

namespace tamov {

std::string cappedContent(const std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return text;
    std::size_t end = max;
    // Back over continuation bytes (10xxxxxx) to the first byte of the character that is cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace tamov
