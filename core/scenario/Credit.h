#pragma once

#include <cstddef>
#include <string>

namespace tamov {

/// One acknowledgement of the data a scenario shows, as its owner asks for it: the text (plain
/// text, never markup) and, optionally, where to read more. A plain value; any thread.
struct Credit {
    std::string text;
    /// An absolute http or https address, or empty.
    std::string link;

    bool operator==(const Credit& other) const { return text == other.text && link == other.link; }
};

/// Bounds of the credits a scenario may carry: they are shown in the corner of every view.
struct CreditLimits {
    /// Credits read; later ones are ignored.
    static constexpr std::size_t MaxCredits = 16;
    /// Bytes of one credit's text; the rest is cut off at a character boundary.
    static constexpr std::size_t MaxTextBytes = 300;
    /// Bytes of one link; a longer one is dropped (the text stays).
    static constexpr std::size_t MaxLinkBytes = 2048;
};

/// Whether link may be offered to a visitor: an absolute http or https address of at most
/// CreditLimits::MaxLinkBytes bytes, with a host and without spaces or control characters.
bool isWebLink(const std::string& link);

} // namespace tamov
