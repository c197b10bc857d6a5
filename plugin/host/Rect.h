#pragma once

#include <cstdint>

namespace tamov::host {

/// A rectangle in page pixels, right and bottom exclusive (a plain record; any thread).
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    /// Width and height, 0 for an empty or inverted rectangle.
    std::uint32_t width() const { return right > left ? static_cast<std::uint32_t>(std::int64_t(right) - left) : 0u; }
    std::uint32_t height() const { return bottom > top ? static_cast<std::uint32_t>(std::int64_t(bottom) - top) : 0u; }

    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

} // namespace tamov::host
