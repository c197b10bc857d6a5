/*
 * Keeps an in-memory plug-in area's position, invalidation flag and drawing target, and forwards
 * attach, detach and events through the attachment member, passing this window along. setPosition
 * and resize keep the drawing target in step and deliver a resized event on a size change; refresh
 * turns the flag into a refresh event.
 */
#include "plugin/host/native/NativePluginWindow.h"

#include "plugin/host/PluginCore.h"

#include <algorithm>
#include <cstdint>

namespace tamov::host {

namespace {

// Sizes above INT32_MAX are clamped, so a width of 3000000000 gives a right edge of 2147483647
// instead of a negative int.
Rect atOrigin(std::uint32_t width, std::uint32_t height)
{
    // Clamped so that the right and bottom edges stay representable.
    const std::uint32_t limit = INT32_MAX;
    return Rect{0, 0, static_cast<std::int32_t>(width < limit ? width : limit),
                static_cast<std::int32_t>(height < limit ? height : limit)};
}

} // namespace

NativePluginWindow::NativePluginWindow(std::uint32_t width, std::uint32_t height)
    : NativePluginWindow(atOrigin(width, height))
{
}

NativePluginWindow::NativePluginWindow(const Rect& position, bool windowless)
    : m_position(position), m_windowless(windowless), m_target(position)
{
}

NativePluginWindow::~NativePluginWindow()
{
    detach();
}

void NativePluginWindow::invalidate()
{
    m_invalidated = true;
    // The count only grows; takeInvalidation and refresh clear just the flag.
    ++m_invalidations;
}

bool NativePluginWindow::takeInvalidation()
{
    const bool was = m_invalidated;
    m_invalidated = false;
    return was;
}

bool NativePluginWindow::attach(const std::shared_ptr<PluginCore>& plugin)
{
    return m_attachment.attach(*this, plugin);
}

bool NativePluginWindow::detach()
{
    return m_attachment.detach(*this);
}

bool NativePluginWindow::send(const PluginEvent& event)
{
    return m_attachment.send(*this, event);
}

bool NativePluginWindow::setPosition(const Rect& position)
{
    // Only the size is compared, so a pure move still updates the target but sends nothing and
    // returns true.
    const bool resized = position.width() != m_position.width() || position.height() != m_position.height();
    m_position = position;
    m_target.setArea(position);
    return resized ? send(ResizedEvent()) : true;
}

bool NativePluginWindow::resize(std::uint32_t width, std::uint32_t height)
{
    // Kept within the page's coordinate range.
    const std::int64_t right = std::min<std::int64_t>(std::int64_t(m_position.left) + width, INT32_MAX);
    // Summed in 64 bits, so top 10 plus height 4294967295 clamps to INT32_MAX instead of wrapping.
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(m_position.top) + height, INT32_MAX);
    return setPosition(
        Rect{m_position.left, m_position.top, static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)});
}

bool NativePluginWindow::refresh()
{
    // Cleared before sending, so an invalidate called from inside the refresh handler stays set.
    m_invalidated = false;
    return send(RefreshEvent(m_position));
}

bool NativePluginWindow::refreshIfInvalidated()
{
    return m_invalidated && refresh();
}

} // namespace tamov::host
