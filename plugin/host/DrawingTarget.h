#pragma once

#include "plugin/host/Rect.h"

#include <cstdint>
#include <string>

namespace tamov::host {

/// A finished frame in memory: width x height pixels of 4 bytes each in the order blue, green,
/// red, alpha, rows top first and tightly packed. The view does not own the pixels.
struct FrameView {
    const std::uint8_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The page surface under the plug-in area, where each finished frame is copied. Coordinates are
/// page pixels, as in the window's position rectangle. Main thread only.
class DrawingTarget {
public:
    virtual ~DrawingTarget();

    /// Copies frame scaled to fill destination; what falls outside the plug-in area is clipped.
    /// False when nothing could be copied (an empty frame or destination).
    virtual bool copyFrame(const FrameView& frame, const Rect& destination) = 0;
    /// Draws one line of UTF-8 text in the host's default font, centred on x with its baseline
    /// at y: the message shown when no frames can be drawn.
    virtual void drawCentredText(std::int32_t x, std::int32_t y, const std::string& text) = 0;
};

} // namespace tamov::host
