#pragma once

#include "plugin/host/DrawingTarget.h"
#include "plugin/host/PluginAttachment.h"
#include "plugin/host/PluginWindow.h"

#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tamov::host {

class PluginCore;

/// Stands in for the frame copy, which a page does not need (the canvas is the surface): it only
/// shows the text drawn when there are no graphics, through the page side's showMessage(text).
class WebDrawingTarget : public DrawingTarget {
public:
    explicit WebDrawingTarget(emscripten::val page) : m_page(std::move(page)) {}
    bool copyFrame(const FrameView& frame, const Rect& destination) override;
    void drawCentredText(std::int32_t x, std::int32_t y, const std::string& text) override;

private:
    emscripten::val m_page;
};

/// A viewer's area of the page: the element's size (its position is the area's own top-left
/// corner, as overlays are placed inside it), a refresh asked of the page side on invalidate
/// (requestFrame(), answered on the next animation frame by refresh), and the delivery of the
/// page's events to the plug-in object. Windowless. Main thread only.
class WebPluginWindow : public PluginWindow {
public:
    WebPluginWindow(emscripten::val page, std::uint32_t width, std::uint32_t height);
    ~WebPluginWindow() override;

    WebPluginWindow(const WebPluginWindow&) = delete;
    WebPluginWindow& operator=(const WebPluginWindow&) = delete;

    Rect positionRect() const override { return m_position; }
    void invalidate() override;
    DrawingTarget* drawingTarget() override { return &m_target; }
    bool isWindowless() const override { return true; }
    float pixelRatio() const override { return m_pixelRatio; }

    /// Makes this the plug-in's window and delivers the attached event; the handler's answer.
    bool attach(const std::shared_ptr<PluginCore>& plugin);
    /// Delivers the detached event and clears the plug-in's window.
    void detach();
    /// Delivers event to the attached plug-in; false when none or not handled.
    bool send(const PluginEvent& event);
    /// A new size: a resized event when it changed.
    void resize(std::uint32_t width, std::uint32_t height);
    /// Drawing-buffer pixels per CSS pixel: a resized event when it changed.
    void setPixelRatio(float ratio);
    /// The page's animation frame: a refresh of the whole area when one was asked for.
    void refresh();

private:
    emscripten::val m_page;
    Rect m_position;
    bool m_invalidated = false;
    float m_pixelRatio = 1.0f;
    WebDrawingTarget m_target;
    PluginAttachment m_attachment;
};

} // namespace tamov::host
