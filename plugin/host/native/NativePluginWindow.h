#pragma once

#include "plugin/host/PluginAttachment.h"
#include "plugin/host/PluginWindow.h"
#include "plugin/host/native/NativeDrawingTarget.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamov::host {

class PluginCore;

/// A plug-in area in memory for tests and tools: a position in the page, a flag set by
/// invalidate, a memory drawing target, and the delivery of events to the plug-in object
/// attached to it. Windowless unless said otherwise. Main thread only.
class NativePluginWindow : public PluginWindow {
public:
    /// An area of width x height pixels at the page's top-left corner.
    NativePluginWindow(std::uint32_t width, std::uint32_t height);
    explicit NativePluginWindow(const Rect& position, bool windowless = true);
    /// Detaches an attached plug-in object first.
    ~NativePluginWindow() override;

    NativePluginWindow(const NativePluginWindow&) = delete;
    NativePluginWindow& operator=(const NativePluginWindow&) = delete;

    Rect positionRect() const override { return m_position; }
    void invalidate() override;
    DrawingTarget* drawingTarget() override { return &m_target; }
    bool isWindowless() const override { return m_windowless; }

    /// Whether invalidate was called since the last refresh or takeInvalidation.
    bool isInvalidated() const { return m_invalidated; }
    /// The flag, cleared.
    bool takeInvalidation();
    /// Calls of invalidate so far.
    std::size_t invalidations() const { return m_invalidations; }

    /// Makes this the plug-in's current window and delivers an attached event; the handler's
    /// answer. A plug-in attached before is detached first.
    bool attach(const std::shared_ptr<PluginCore>& plugin);
    /// Delivers a detached event and clears the plug-in's window if it is this one; false when
    /// nothing was attached or the handler declined.
    bool detach();
    /// Delivers event to the attached plug-in object; false when there is none (or it is gone)
    /// or it did not handle the event.
    bool send(const PluginEvent& event);

    /// Moves the area; a changed size also resizes the drawing target and delivers a resized
    /// event, whose answer is returned (true when the size stayed).
    bool setPosition(const Rect& position);
    bool resize(std::uint32_t width, std::uint32_t height);
    /// Clears the invalidation and delivers a refresh of the whole area.
    bool refresh();
    /// refresh, when invalidated; false otherwise.
    bool refreshIfInvalidated();

    NativeDrawingTarget& target() { return m_target; }
    const NativeDrawingTarget& target() const { return m_target; }

private:
    Rect m_position;
    bool m_windowless;
    bool m_invalidated = false;
    std::size_t m_invalidations = 0;
    NativeDrawingTarget m_target;
    PluginAttachment m_attachment;
};

} // namespace tamov::host
