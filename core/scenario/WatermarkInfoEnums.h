#pragma once

#include <cstdint>

namespace tamov {

/// Anchor points of watermarks and captions. Constants only; any thread.
struct WatermarkInfoEnums {
    // A fixed 32-bit base: files may hold any integer here, and every one must be a valid value
    // (values outside 0 to 8 are laid out as TopLeft).
    enum Anchor : std::int32_t {
        TopLeft = 0,
        TopCenter = 1,
        TopRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        BottomLeft = 6,
        BottomCenter = 7,
        BottomRight = 8
    };
};

} // namespace tamov
