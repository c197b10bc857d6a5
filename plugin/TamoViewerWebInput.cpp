/*
 * Turns pointer and key events of a plug-in window into camera moves on the window's scenario
 * manager. While a button is held, each move shifts the camera at once and records a timed sample
 * in a bounded queue. On release, either a short left press is picked and reported as "onpick", or
 * the samples give a velocity that is thrown into one of the window's orbit, pan or lift
 * animators. m_pressedButton and the press and last positions connect down, move and up, so a move
 * or release only acts after onMouseDown. Keys run the same animators at constant velocity until
 * key-up gives them a half-life.
 */
#include "plugin/TamoViewerWeb.h"

// Pointer and keyboard input of the plug-in object: camera moves while a button is held, a throw
// of the navigation animators on release, clicks that pick, the wheel, and keys held down.

#include "core/base/Time.h"
#include "core/camera/Camera.h"
#include "plugin/PageLog.h"
#include "plugin/host/PluginWindow.h"
#include "vis/scenario/ScenarioManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tamov {

namespace {

using host::MouseButton;
using host::PluginWindow;
using host::ScriptValue;

// The navigation animators' half-life after a throw or a key release, in seconds.
constexpr float ThrowHalflife = 0.1f;

/// A window extent as a divisor: a window without area counts as one pixel.
float extent(std::uint32_t pixels)
{
    // Dividing by zero would make every move infinite, so an empty window behaves as 1 pixel wide.
    return pixels > 0 ? static_cast<float>(pixels) : 1.0f;
}

/// |height above ground|; a camera in an impossible place counts as on the ground.
float heightAboveGround(const Camera& camera)
{
    // The absolute value keeps the scale factors below positive even for a camera under the
    // terrain; NaN or infinity becomes 0, and callers then raise it to their own minimum.
    const float h = std::fabs(camera.heightAboveGround());
    return std::isfinite(h) ? h : 0.0f;
}

bool isFinite(float a, float b)
{
    return std::isfinite(a) && std::isfinite(b);
}

enum class KeyAction { None, Orbit, Pan, Lift, Zoom };

struct KeyMapping {
    // None, with zero directions, is what mapKey returns for keys it ignores.
    KeyAction action = KeyAction::None;
    // Direction: the two components for orbit and pan, the first for lift and zoom.
    float a = 0.0f;
    float b = 0.0f;
};

// Known key codes are tried first; a platform code is consulted only for KeyCode::Unknown.
KeyMapping mapKey(const host::KeyEvent& event)
{
    using host::KeyCode;
    switch (event.key) {
    case KeyCode::Left: return {KeyAction::Orbit, -1.0f, 0.0f};
    case KeyCode::Right: return {KeyAction::Orbit, 1.0f, 0.0f};
    case KeyCode::PageDown: return {KeyAction::Orbit, 0.0f, -1.0f};
    case KeyCode::PageUp: return {KeyAction::Orbit, 0.0f, 1.0f};
    case KeyCode::Up: return {KeyAction::Pan, 1.0f, 0.0f};
    case KeyCode::Down: return {KeyAction::Pan, -1.0f, 0.0f};
    case KeyCode::Home: return {KeyAction::Lift, 1.0f, 0.0f};
    case KeyCode::End: return {KeyAction::Lift, -1.0f, 0.0f};
    case KeyCode::NumpadAdd: return {KeyAction::Zoom, 1.0f, 0.0f};
    case KeyCode::NumpadSubtract: return {KeyAction::Zoom, -1.0f, 0.0f};
    case KeyCode::Unknown: break;
    }
    // Keys the host does not classify, by their platform codes: letters in either case, and the
    // plus and minus signs as characters and as the main keyboard's keys.
    switch (event.platformCode) {
    case 65:
    case 97: return {KeyAction::Lift, 1.0f, 0.0f};
    case 90:
    case 122: return {KeyAction::Lift, -1.0f, 0.0f};
    case 43:
    case 187: return {KeyAction::Zoom, 1.0f, 0.0f};
    case 45:
    case 189: return {KeyAction::Zoom, -1.0f, 0.0f};
    default: return {};
    }
}

// Zoom and None have no animator, so callers get null for them; onKeyUp relies on this to ignore
// them.
NavAnimator* keyAnimator(WindowContext& ctx, KeyAction action)
{
    switch (action) {
    case KeyAction::Orbit: return &ctx.orbit;
    case KeyAction::Pan: return &ctx.pan;
    case KeyAction::Lift: return &ctx.lift;
    default: return nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pointer

void TamoViewerWeb::addSample(std::int32_t x, std::int32_t y)
{
    // The queue never grows past MaxSamples: the oldest samples go first, so the velocity is
    // measured over the latest part of the drag.
    while (m_samples.size() >= MaxSamples)
        m_samples.pop_front();
    m_samples.push_back(
        PointerSample{static_cast<double>(Time::GetTime()), static_cast<float>(x), static_cast<float>(y)});
}

// The velocity is the straight-line displacement from the oldest to the newest sample over their
// time span. For example, x 100 at time 0 and x 300 at time 200 gives dt 0.2 and vx 1000. The swap
// leaves m_samples empty whatever the outcome, so each drag's samples are used at most once.
bool TamoViewerWeb::estimateVelocity(float& vx, float& vy)
{
    vx = 0.0f;
    vy = 0.0f;
    std::deque<PointerSample> samples;
    samples.swap(m_samples);
    if (samples.size() < 2)
        return false;
    const PointerSample& first = samples.front();
    const PointerSample& last = samples.back();
    const PointerSample& previous = samples[samples.size() - 2];
    // The pointer had come to rest before it was released.
    if (std::fabs(last.x - previous.x) < 2.0f && std::fabs(last.y - previous.y) < 2.0f &&
        last.time - previous.time > 100.0)
        return false;
    const double dt = (last.time - first.time) / 1000.0;
    // All samples within one clock tick: no time to measure a speed over.
    if (!(dt > 0.0))
        return false;
    const float x = static_cast<float>((last.x - first.x) / dt);
    const float y = static_cast<float>((last.y - first.y) / dt);
    // A huge displacement over a tiny dt can overflow float; no throw is better than an infinite
    // one.
    if (!isFinite(x, y))
        return false;
    vx = x;
    vy = y;
    return true;
}

bool TamoViewerWeb::onMouseDown(const host::MouseDownEvent& event, PluginWindow& window)
{
    WindowContext* ctx = findContext(&window);
    if (!ctx || !ctx->manager())
        return false;
    // Pressing a button stops whatever animation runs, so the drag starts from a still camera.
    stopAnimation(*ctx);
    m_samples.clear();
    addSample(event.x, event.y);
    // The button is stored as a raw integer so NoButton can mean "none held"; onMouseMove and
    // onMouseUp read it back.
    m_pressedButton = static_cast<std::int32_t>(event.button);
    m_lastX = m_pressX = event.x;
    m_lastY = m_pressY = event.y;
    return true;
}

bool TamoViewerWeb::onMouseMove(const host::MouseMoveEvent& event, PluginWindow& window)
{
    // Moves without a held button, as well as hover, are left to the host.
    if (m_pressedButton == NoButton)
        return false;
    WindowContext* ctx = findContext(&window);
    if (!ctx || !ctx->manager())
        return false;
    Camera& camera = *ctx->manager()->camera();
    const float w = extent(window.width());
    const float h = extent(window.height());
    // In 64 bits: positions far outside the area must not overflow the difference.
    const float dx = static_cast<float>(static_cast<double>(std::int64_t(event.x) - m_lastX) / w);
    const float dy = static_cast<float>(static_cast<double>(std::int64_t(event.y) - m_lastY) / h);
    // Pan and lift scale with the height above ground, at least 1, so a drag covers more terrain
    // from higher up.
    const float f = std::max(heightAboveGround(camera), 1.0f);
    switch (static_cast<MouseButton>(m_pressedButton)) {
    case MouseButton::Left: camera.orbit(180.0f * dx, 90.0f * dy); break;
    case MouseButton::Right: camera.pan(f * dy, f * dx); break;
    case MouseButton::Middle: camera.lift(-f * dy); break;
    }
    addSample(event.x, event.y);
    m_lastX = event.x;
    m_lastY = event.y;
    window.invalidate();
    return true;
}

bool TamoViewerWeb::onMouseUp(const host::MouseUpEvent& event, PluginWindow& window)
{
    // When the window has no scenario, the held button is still cleared, so a later move does not
    // keep dragging.
    WindowContext* ctx = findContext(&window);
    if (!ctx || !ctx->manager()) {
        m_pressedButton = NoButton;
        return false;
    }
    ScenarioManager& manager = *ctx->manager();
    // A click is a left press released within 2 pixels of where it went down on both axes;
    // anything else is a drag that may throw.
    const bool click = m_pressedButton == static_cast<std::int32_t>(MouseButton::Left) &&
                       std::llabs(std::int64_t(event.x) - m_pressX) < 3 &&
                       std::llabs(std::int64_t(event.y) - m_pressY) < 3;
    if (click) {
        Pick picked;
        // The pick uses the last recorded move position, not the release position, with select set
        // so the manager highlights what it hits.
        const bool inside = pick(*ctx, m_lastX, m_lastY, true, picked);
        // lastPick is overwritten even when the click is outside the window.
        ctx->lastPick = picked.feature;
        if (inside) {
            // Facts the pick did not find reach the page as null script values.
            const auto orNull = [](bool known, double value) { return known ? ScriptValue(value) : ScriptValue(); };
            const bool feature = picked.feature.isValid();
            // The "onpick" arguments are: class, feature, layer, latitude, longitude, height,
            // scene x and scene y.
            fire("onpick", {orNull(feature, picked.feature.classID),
                            orNull(feature, static_cast<double>(picked.feature.featureID)),
                            feature && !picked.layer.empty() ? ScriptValue(picked.layer) : ScriptValue(),
                            orNull(picked.ground, picked.lat), orNull(picked.ground, picked.lon),
                            orNull(picked.ground, picked.height), orNull(picked.ground, picked.x),
                            orNull(picked.ground, picked.y)});
        }
    } else {
        // The release position is the last sample, so a pause just before it is seen by
        // estimateVelocity.
        addSample(event.x, event.y);
        float vx = 0.0f, vy = 0.0f;
        if (estimateVelocity(vx, vy)) {
            const float w = extent(window.width());
            const float h = extent(window.height());
            const float f = std::max(heightAboveGround(*manager.camera()), 1.0f);
            NavAnimator* thrown = nullptr;
            switch (static_cast<MouseButton>(m_pressedButton)) {
            case MouseButton::Left:
                // The throw uses the same factors as onMouseMove, with pixels per time unit in
                // place of pixels, so the animator carries on the drag's motion.
                ctx->orbit.reset(180.0f * vx / w, 90.0f * vy / h, ThrowHalflife);
                thrown = &ctx->orbit;
                break;
            case MouseButton::Right:
                ctx->pan.reset(f * vy / h, f * vx / w, ThrowHalflife);
                thrown = &ctx->pan;
                break;
            case MouseButton::Middle:
                ctx->lift.reset(-f * vy / h, ThrowHalflife);
                thrown = &ctx->lift;
                break;
            }
            // A button other than left, right or middle throws nothing.
            if (thrown)
                manager.setAnimator(thrown);
        }
    }
    m_pressedButton = NoButton;
    // A thrown animator, or the highlight of a pick, shows only in a new frame.
    window.invalidate();
    return true;
}

bool TamoViewerWeb::onMouseDblClick(const host::MouseDblClickEvent& event, PluginWindow& window)
{
    if (event.button != MouseButton::Left)
        return false;
    WindowContext* ctx = findContext(&window);
    if (!ctx || !ctx->manager())
        return false;
    stopAnimation(*ctx);
    // The double-clicked pixel becomes device coordinates in -1..1 with y flipped. The centre of
    // an 800 x 600 window gives 0, 0.
    const float x = static_cast<float>(event.x) / extent(window.width());
    const float y = static_cast<float>(event.y) / extent(window.height());
    ctx->manager()->camera()->zoomTo(2.0f * x - 1.0f, 2.0f * (1.0f - y) - 1.0f, 0.75f);
    window.invalidate();
    return true;
}

bool TamoViewerWeb::onMouseScroll(const host::MouseScrollEvent& event, PluginWindow& window)
{
    WindowContext* ctx = findContext(&window);
    if (!ctx || !ctx->manager())
        return false;
    stopAnimation(*ctx);
    Camera& camera = *ctx->manager()->camera();
    // A scroll step moves a tenth of the height above ground, at least 1. For example, 200 above
    // ground and dy 3 zoom by 60.
    const float f = std::max(0.1f * heightAboveGround(camera), 1.0f);
    const float distance = static_cast<float>(event.dy * f);
    // A non-finite distance is dropped, but the window is still repainted.
    if (std::isfinite(distance))
        camera.zoom(distance);
    window.invalidate();
    return true;
}

// Lets the page scroll the current window as if the wheel had turned; without a window it logs the
// error and does nothing.
bool TamoViewerWeb::scrollCurrentWindow(std::int32_t x, std::int32_t y, double dx, double dy)
{
    PluginWindow* current = window();
    if (!current) {
        m_log->error(InvalidWindowText);
        return false;
    }
    return onMouseScroll(host::MouseScrollEvent(x, y, dx, dy), *current);
}

// ---------------------------------------------------------------------------------------------
// Keys

bool TamoViewerWeb::onKeyDown(const host::KeyDownEvent& event, PluginWindow& window)
{
    WindowContext* ctx = findContext(&window);
    if (!ctx || !ctx->manager())
        return false;
    const KeyMapping key = mapKey(event);
    if (key.action == KeyAction::None)
        return false;
    // The repaint is asked for before the action, so every recognised key gets a frame, zoom
    // included.
    window.invalidate();
    ScenarioManager& manager = *ctx->manager();
    Camera& camera = *manager.camera();
    // Each action's speed follows the height above ground within fixed bounds. For example, h 5
    // gives an orbit speed of 2 * 12.5 = 25. Zoom moves a quarter of the height, capped at 25.
    const float h = std::max(heightAboveGround(camera), 0.1f);
    float speed = 0.0f;
    switch (key.action) {
    // Zoom is a single step per key event; it uses no animator and does not stop the one that
    // runs.
    case KeyAction::Zoom: camera.zoom(key.a * std::min(h, 100.0f) * 0.25f); return true;
    case KeyAction::Orbit: speed = 2.0f * std::clamp(h, 12.5f, 30.0f); break;
    case KeyAction::Pan: speed = std::clamp(h, 5.0f, 50.0f); break;
    case KeyAction::Lift: speed = std::clamp(h, 4.0f, 50.0f); break;
    case KeyAction::None: return false;
    }
    NavAnimator* animator = keyAnimator(*ctx, key.action);
    // Held down (the key repeats): the same motion goes on at constant velocity; its clock is not
    // restarted.
    if (manager.getAnimator() == animator) {
        animator->setVelocity(key.a * speed, key.b * speed);
        // Half-life 0 appears to give constant velocity while held; onKeyUp sets ThrowHalflife so
        // the motion dies away.
        animator->setHalflife(0.0f);
    } else {
        animator->reset(key.a * speed, key.b * speed, 0.0f);
    }
    manager.setAnimator(animator);
    return true;
}

bool TamoViewerWeb::onKeyUp(const host::KeyUpEvent& event, PluginWindow& window)
{
    WindowContext* ctx = findContext(&window);
    if (!ctx || !ctx->manager())
        return false;
    NavAnimator* animator = keyAnimator(*ctx, mapKey(event).action);
    // Releasing a key whose animator is no longer current, such as after a click or another key
    // took over, changes nothing.
    if (!animator || ctx->manager()->getAnimator() != animator)
        return false;
    animator->setHalflife(ThrowHalflife);
    ctx->manager()->setAnimator(animator);
    window.invalidate();
    return true;
}

} // namespace tamov
