#pragma once

#include "plugin/host/DrawingTarget.h"
#include "plugin/host/Rect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamov::host {

/// The plug-in area's pixels in memory, as frames are copied into them (BGRA, top row first,
/// starting black and transparent), and the text lines drawn on the area. Main thread only.
class NativeDrawingTarget : public DrawingTarget {
public:
    struct TextLine {
        std::int32_t x;
        std::int32_t y;
        std::string text;
    };

    /// Covers area, given in page pixels.
    explicit NativeDrawingTarget(const Rect& area);

    /// Covers area from now on; the pixels start over, the text lines stay.
    void setArea(const Rect& area);
    const Rect& area() const { return m_area; }

    /// Nearest-pixel scaling of frame onto destination, clipped to the area, as a page's own
    /// stretching copy does.
    bool copyFrame(const FrameView& frame, const Rect& destination) override;
    void drawCentredText(std::int32_t x, std::int32_t y, const std::string& text) override;

    std::uint32_t width() const { return m_area.width(); }
    std::uint32_t height() const { return m_area.height(); }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    /// The 4 bytes of the pixel at (x, y) counted from the area's top-left corner; null outside.
    const std::uint8_t* pixelAt(std::uint32_t x, std::uint32_t y) const;
    const std::vector<TextLine>& texts() const { return m_texts; }
    /// Frames copied so far (copies that changed nothing are not counted).
    std::size_t framesCopied() const { return m_framesCopied; }

private:
    Rect m_area;
    std::vector<std::uint8_t> m_pixels;
    std::vector<TextLine> m_texts;
    std::size_t m_framesCopied = 0;
};

} // namespace tamov::host
