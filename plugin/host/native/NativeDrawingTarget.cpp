#include "plugin/host/native/NativeDrawingTarget.h"

#include <algorithm>
#include <cstring>

namespace tamov::host {

NativeDrawingTarget::NativeDrawingTarget(const Rect& area)
{
    setArea(area);
}

void NativeDrawingTarget::setArea(const Rect& area)
{
    m_area = area;
    m_pixels.assign(static_cast<std::size_t>(m_area.width()) * m_area.height() * 4, 0);
}

bool NativeDrawingTarget::copyFrame(const FrameView& frame, const Rect& destination)
{
    if (!frame.pixels || frame.width == 0 || frame.height == 0)
        return false;
    const std::int64_t dw = destination.width();
    const std::int64_t dh = destination.height();
    if (dw == 0 || dh == 0)
        return false;
    // The part of the destination that lies on the area, in page pixels.
    const std::int64_t x0 = std::max<std::int64_t>(destination.left, m_area.left);
    const std::int64_t y0 = std::max<std::int64_t>(destination.top, m_area.top);
    const std::int64_t x1 = std::min<std::int64_t>(destination.right, m_area.right);
    const std::int64_t y1 = std::min<std::int64_t>(destination.bottom, m_area.bottom);
    if (x0 >= x1 || y0 >= y1)
        return false;
    const std::int64_t areaWidth = m_area.width();
    // The source pixel under a destination pixel's centre. In double precision: exact while the
    // product stays below 2^53, and free of the 64-bit overflow that integer products of page
    // coordinates and frame sizes could reach.
    const auto source = [](std::int64_t offset, std::uint32_t frameSize, std::int64_t destinationSize) {
        const double s = (static_cast<double>(offset) + 0.5) * frameSize / static_cast<double>(destinationSize);
        return std::min<std::uint64_t>(frameSize - 1u, static_cast<std::uint64_t>(s));
    };
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint64_t sy = source(y - destination.top, frame.height, dh);
        const std::uint8_t* sourceRow = frame.pixels + sy * frame.width * 4;
        std::uint8_t* targetRow = m_pixels.data() + static_cast<std::size_t>((y - m_area.top) * areaWidth) * 4;
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::uint64_t sx = source(x - destination.left, frame.width, dw);
            std::memcpy(targetRow + (x - m_area.left) * 4, sourceRow + sx * 4, 4);
        }
    }
    ++m_framesCopied;
    return true;
}

void NativeDrawingTarget::drawCentredText(std::int32_t x, std::int32_t y, const std::string& text)
{
    m_texts.push_back(TextLine{x, y, text});
}

const std::uint8_t* NativeDrawingTarget::pixelAt(std::uint32_t x, std::uint32_t y) const
{
    if (x >= width() || y >= height())
        return nullptr;
    return m_pixels.data() + (static_cast<std::size_t>(y) * width() + x) * 4;
}

} // namespace tamov::host
