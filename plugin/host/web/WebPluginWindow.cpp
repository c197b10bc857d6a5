/*
 * Keeps a viewer's area size, its pixel ratio and a pending-refresh flag, and turns changes in
 * them into plug-in events sent through the attachment. invalidate asks the page for a frame once,
 * and the page's later refresh call sends one RefreshEvent for the whole area.
 */
#include "plugin/host/web/WebPluginWindow.h"

#include "plugin/host/PluginCore.h"

#include <limits>
#include <utility>

namespace tamov::host {

namespace {

Rect areaOf(std::uint32_t width, std::uint32_t height)
{
    // Sizes beyond the int32 range are clamped, so a width of 3000000000 gives right 2147483647;
    // left and top keep Rect's defaults.
    const std::uint32_t limit = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    Rect r;
    r.right = static_cast<std::int32_t>(width < limit ? width : limit);
    r.bottom = static_cast<std::int32_t>(height < limit ? height : limit);
    return r;
}

} // namespace

bool WebDrawingTarget::copyFrame(const FrameView&, const Rect&)
{
    return false;
}

void WebDrawingTarget::drawCentredText(std::int32_t, std::int32_t, const std::string& text)
{
    m_page.call<void>("showMessage", text);
}

WebPluginWindow::WebPluginWindow(emscripten::val page, std::uint32_t width, std::uint32_t height)
    : m_page(page), m_position(areaOf(width, height)), m_target(page)
{
}

WebPluginWindow::~WebPluginWindow()
{
    detach();
}

void WebPluginWindow::invalidate()
{
    if (m_invalidated)
        return;
    // Repeated invalidations before a refresh lead to a single requestFrame call.
    m_invalidated = true;
    m_page.call<void>("requestFrame");
}

bool WebPluginWindow::attach(const std::shared_ptr<PluginCore>& plugin)
{
    return m_attachment.attach(*this, plugin);
}

void WebPluginWindow::detach()
{
    m_attachment.detach(*this);
}

bool WebPluginWindow::send(const PluginEvent& event)
{
    return m_attachment.send(*this, event);
}

void WebPluginWindow::resize(std::uint32_t width, std::uint32_t height)
{
    const Rect position = areaOf(width, height);
    if (position == m_position)
        return;
    m_position = position;
    send(ResizedEvent());
}

void WebPluginWindow::setPixelRatio(float ratio)
{
    // The negated test also rejects NaN, zero and negative ratios.
    if (!(ratio > 0.0f) || ratio == m_pixelRatio)
        return;
    m_pixelRatio = ratio;
    send(ResizedEvent());
}

void WebPluginWindow::refresh()
{
    if (!m_invalidated)
        return;
    // The flag is cleared before sending, so an invalidate made while the refresh is handled asks
    // for another frame.
    m_invalidated = false;
    send(RefreshEvent(m_position));
}

} // namespace tamov::host
