#pragma once

#include "plugin/host/PluginEvents.h"
#include "plugin/host/Rect.h"

#include <cstdint>

namespace tamov::host {

class DrawingTarget;

/// The plug-in's area of the page, as the host gives it. Main thread only.
class PluginWindow : public EventSource {
public:
    ~PluginWindow() override;

    PluginWindow* asPluginWindow() override;

    /// Where the area lies in the page, in page pixels.
    virtual Rect positionRect() const = 0;
    /// Size of the area in pixels (the position rectangle's size).
    std::uint32_t width() const { return positionRect().width(); }
    std::uint32_t height() const { return positionRect().height(); }
    /// Drawing-buffer pixels per pixel of the area: above 1 on a high-density display, where the
    /// surface is drawn sharper than the area's size. Input and overlays stay in the area's pixels.
    virtual float pixelRatio() const { return 1.0f; }
    /// Asks the host for a refresh event soon; several requests before it comes give one event.
    virtual void invalidate() = 0;
    /// Where frames are copied; null while the host has none to offer (before the first paint).
    virtual DrawingTarget* drawingTarget() = 0;
    /// True when the area is a part of the page rather than a window of its own.
    virtual bool isWindowless() const = 0;
};

} // namespace tamov::host
