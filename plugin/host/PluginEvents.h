#pragma once

#include "plugin/host/Rect.h"

#include <cstdint>

namespace tamov::host {

class PluginWindow;

/// Something that sends events to a plug-in object. Only plug-in windows are handled by the
/// plug-in's event dispatch; other sources (a host's own timers, say) are not. Main thread only.
class EventSource {
public:
    virtual ~EventSource();
    /// This source as a plug-in window, or null when it is something else.
    virtual PluginWindow* asPluginWindow();
};

enum class EventType {
    MouseDown,
    MouseUp,
    MouseDblClick,
    MouseMove,
    MouseScroll,
    KeyDown,
    KeyUp,
    Attached,
    Detached,
    Changed,
    Resized,
    Refresh,
    /// Keyboard focus gained or lost; the plug-in object does not handle it.
    FocusChanged,
};

/// The base of every event a host delivers to a plug-in object (a plain record; main thread).
struct PluginEvent {
    virtual ~PluginEvent();
    const EventType type;

protected:
    // Only the concrete events below make events, so that the type always names the structure.
    explicit PluginEvent(EventType t) : type(t) {}
};

/// Mouse buttons with the numbers the plug-in object keeps in its drag state.
enum class MouseButton : std::int32_t { Left = 0, Right = 1, Middle = 2 };

/// A pointer event at (x, y), in pixels relative to the plug-in area's top-left corner.
struct MouseButtonEvent : PluginEvent {
    std::int32_t x;
    std::int32_t y;
    MouseButton button;

protected:
    MouseButtonEvent(EventType t, std::int32_t px, std::int32_t py, MouseButton b)
        : PluginEvent(t), x(px), y(py), button(b)
    {
    }
};

struct MouseDownEvent : MouseButtonEvent {
    MouseDownEvent(std::int32_t px, std::int32_t py, MouseButton b) : MouseButtonEvent(EventType::MouseDown, px, py, b)
    {
    }
};

struct MouseUpEvent : MouseButtonEvent {
    MouseUpEvent(std::int32_t px, std::int32_t py, MouseButton b) : MouseButtonEvent(EventType::MouseUp, px, py, b) {}
};

struct MouseDblClickEvent : MouseButtonEvent {
    MouseDblClickEvent(std::int32_t px, std::int32_t py, MouseButton b)
        : MouseButtonEvent(EventType::MouseDblClick, px, py, b)
    {
    }
};

struct MouseMoveEvent : PluginEvent {
    MouseMoveEvent(std::int32_t px, std::int32_t py) : PluginEvent(EventType::MouseMove), x(px), y(py) {}
    std::int32_t x;
    std::int32_t y;
};

/// A wheel turn at (x, y); the deltas are the platform's (120 per notch on a typical wheel).
struct MouseScrollEvent : PluginEvent {
    MouseScrollEvent(std::int32_t px, std::int32_t py, double deltaX, double deltaY)
        : PluginEvent(EventType::MouseScroll), x(px), y(py), dx(deltaX), dy(deltaY)
    {
    }
    std::int32_t x;
    std::int32_t y;
    double dx;
    double dy;
};

/// The keys a host classifies itself; every other key arrives as Unknown with its platform code.
enum class KeyCode { Unknown, Left, Right, Up, Down, PageUp, PageDown, Home, End, NumpadAdd, NumpadSubtract };

struct KeyEvent : PluginEvent {
    KeyCode key;
    /// The platform's own code of the key (its character code for letters and signs).
    std::uint32_t platformCode;

protected:
    KeyEvent(EventType t, KeyCode k, std::uint32_t platform) : PluginEvent(t), key(k), platformCode(platform) {}
};

struct KeyDownEvent : KeyEvent {
    KeyDownEvent(KeyCode k, std::uint32_t platform) : KeyEvent(EventType::KeyDown, k, platform) {}
};

struct KeyUpEvent : KeyEvent {
    KeyUpEvent(KeyCode k, std::uint32_t platform) : KeyEvent(EventType::KeyUp, k, platform) {}
};

struct AttachedEvent : PluginEvent {
    AttachedEvent() : PluginEvent(EventType::Attached) {}
};

struct DetachedEvent : PluginEvent {
    DetachedEvent() : PluginEvent(EventType::Detached) {}
};

struct ChangedEvent : PluginEvent {
    ChangedEvent() : PluginEvent(EventType::Changed) {}
};

/// The window's size changed; the window reports the new size.
struct ResizedEvent : PluginEvent {
    ResizedEvent() : PluginEvent(EventType::Resized) {}
};

/// The host wants the plug-in area painted; bounds is the part to paint, in page pixels.
struct RefreshEvent : PluginEvent {
    explicit RefreshEvent(const Rect& b) : PluginEvent(EventType::Refresh), bounds(b) {}
    Rect bounds;
};

struct FocusChangedEvent : PluginEvent {
    explicit FocusChangedEvent(bool f) : PluginEvent(EventType::FocusChanged), focused(f) {}
    bool focused;
};

} // namespace tamov::host
