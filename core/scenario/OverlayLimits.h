#pragma once

#include <cstddef>
#include <string>

namespace tamov {

/// Bounds of the HTML a scenario puts into the page: captions and annotations come from files, and
/// every element costs the page far more than its bytes cost the viewer.
struct OverlayLimits {
    /// Bytes of one caption's or annotation's content; the rest is cut off.
    static constexpr std::size_t MaxContentBytes = 16384;
    /// Annotations shown at once (the nearest) and captions shown at once (the first).
    static constexpr std::size_t MaxAnnotationsShown = 64;
    static constexpr std::size_t MaxCaptionsShown = 16;
};

/// text cut to at most max bytes, at a character boundary of UTF-8 (a cut never leaves half a
/// character behind).
std::string cappedContent(const std::string& text, std::size_t max = OverlayLimits::MaxContentBytes);

} // namespace tamov
