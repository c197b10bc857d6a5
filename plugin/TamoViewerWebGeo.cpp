// The plug-in's application interface: the camera on the globe, flights to a place, picking for
// the page, explicit play and pause, credits, and what the page hears after every frame (camera
// and flight changes, the end of its flights, what failed to load).
#include "plugin/TamoViewerWeb.h"

#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/scenario/ScenarioInfo.h"
#include "plugin/TamoViewerWebAPI.h"
#include "plugin/host/PluginWindow.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/scenario/ShowMotionAnimator.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamov {

using host::PluginWindow;
using host::ScriptValue;

namespace {

// Where a flight's view meets no terrain, it looks at a point this far ahead (or as far as the
// camera looked before, when that was farther).
constexpr double LookAheadDistance = 100.0;
// The pose a flight takes where the camera's own cannot be read (an eye off the globe).
constexpr double FallbackPitch = -30.0;

/// The show-motion state of ctx's scenario for the page.
void sequenceState(ScenarioSession& session, ViewEvents::Frame& frame)
{
    // Without a sequence on the show-motion animator the frame keeps sequence -1 and state None,
    // which afterFrame never announces.
    const ShowMotionAnimator& animator = session.showMotion();
    ScenarioManager& manager = session.manager();
    if (!animator.sequence())
        return;
    // The index is found by linear search and capped at int's maximum so the cast cannot overflow;
    // if a sequence appeared twice, the last index would win.
    for (unsigned int i = 0; i < manager.sequences() && i < unsigned(std::numeric_limits<int>::max()); ++i)
        if (manager.sequence(i) == animator.sequence())
            frame.sequence = static_cast<int>(i);
    if (frame.sequence < 0)
        return;
    using State = ViewEvents::SequenceState;
    // Ended takes precedence over paused. Playing also requires that show motion is the manager's
    // current animator, so one replaced by a flight or a drag reads as paused.
    if (animator.done())
        frame.state = State::Ended;
    else if (manager.getAnimator() == &animator && !animator.paused())
        frame.state = State::Playing;
    else
        frame.state = State::Paused;
}

} // namespace

// Events go only through the root scriptable object when it is a TamoViewerWebAPI; otherwise they
// are dropped. Delivery is always deferred by fireLater.
void TamoViewerWeb::fire(const std::string& name, std::vector<ScriptValue> args)
{
    if (const auto api = std::dynamic_pointer_cast<TamoViewerWebAPI>(rootScriptableObject()))
        api->fireLater(name, std::move(args));
}

// The eye is written before the pose is computed, so a caller gets it even when GeoPoseOfView
// fails; flyTo relies on this.
bool TamoViewerWeb::geoCamera(GeoPose& pose, glm::dvec3& eye)
{
    WindowContext* ctx = findContext(window());
    ScenarioManager* manager = ctx ? ctx->manager() : nullptr;
    if (!manager)
        return false;
    const Camera& camera = *manager->camera();
    eye = glm::dvec3(camera.getEye());
    return GeoPoseOfView(manager->geoReference(), eye, glm::dvec3(camera.getLookAt()), pose);
}

// The result is NoFlight when nothing can fly, ArrivedAtOnce for a jump, or a new flight number
// the page later sees in "_flightend".
std::int64_t TamoViewerWeb::flyTo(const GeoPose& asked, double seconds)
{
    WindowContext* ctx = findContext(window());
    ScenarioManager* manager = ctx ? ctx->manager() : nullptr;
    if (!manager || !manager->geoReference().valid())
        return NoFlight;
    Camera& camera = *manager->camera();
    GeoPose now;
    glm::dvec3 eyeNow;
    // Here the current pose is unreadable, so only the eye's z and a fixed downward pitch stand in
    // for it; the heading stays as GeoPose initialises it.
    if (!geoCamera(now, eyeNow)) {
        now.height = eyeNow.z;
        now.pitch = FallbackPitch;
    }
    // A NaN in any field of the asked pose means "keep the camera's current value" for that field.
    GeoPose target = asked;
    if (std::isnan(target.height))
        target.height = now.height;
    if (std::isnan(target.heading))
        target.heading = now.heading;
    if (std::isnan(target.pitch))
        target.pitch = now.pitch;
    glm::dvec3 eye, direction;
    if (!ViewOfGeoPose(manager->geoReference(), target, eye, direction))
        return NoFlight;
    // The camera looks at the terrain it faces, so that orbiting turns about it afterwards.
    const double before = glm::length(glm::dvec3(camera.getLookAt()) - eyeNow);
    // For example, a previous look distance of 40 gives a point 100 ahead, and 250 gives 250; a
    // non-finite distance counts as 0, so 100.
    glm::dvec3 lookAt = eye + direction * std::max(LookAheadDistance, std::isfinite(before) ? before : 0.0);
    glm::vec3 hit;
    const HeightField* ground = manager->heightField();
    // A terrain hit along the new view direction replaces the point ahead.
    if (ground && ground->valid() && ground->rayIntersect(glm::vec3(eye), glm::vec3(direction), hit))
        lookAt = glm::dvec3(hit);
    if (std::isnan(seconds))
        seconds = FlyToAnimator::DefaultSeconds(static_cast<float>(glm::length(eye - eyeNow)));

    // An earlier page flight is ended first, as not arrived, which fires its "_flightend"; then
    // any other animation stops before the new flight starts.
    endFlight(*ctx, false);
    stopAnimation(*ctx);
    // The flight keeps at least 1 unit, or the near distance when larger, above the ground.
    const float clearance = std::max(camera.nearDistance(), 1.0f);
    ctx->flight.start(camera, glm::vec3(eye), glm::vec3(lookAt), static_cast<float>(seconds), ground, clearance);
    invalidate();
    // A zero, negative or NaN duration is a jump: one update places the camera. No number is given
    // out and no "_flightend" follows.
    if (!(seconds > 0.0)) {
        ctx->flight.setCamera(&camera);
        ctx->flight.update();
        return ArrivedAtOnce;
    }
    manager->setAnimator(&ctx->flight);
    // The counter increments first, so a new flight's number differs from those handed out before.
    ctx->flightId = ++m_lastFlightId;
    return ctx->flightId;
}

void TamoViewerWeb::endFlight(WindowContext& ctx, bool arrived)
{
    // Without a flight under way there is nothing to end or announce.
    if (ctx.flightId == 0)
        return;
    const std::int64_t id = ctx.flightId;
    // The number is cleared before anything else, so a repeated call fires nothing.
    ctx.flightId = 0;
    // Only the flight itself is stopped; an animator that took over from it keeps running.
    if (ctx.manager() && ctx.manager()->getAnimator() == &ctx.flight)
        stopAnimation(ctx);
    fire("_flightend", {ScriptValue(static_cast<double>(id)), ScriptValue(arrived)});
}

void TamoViewerWeb::endPageFlight()
{
    if (WindowContext* ctx = windowContext(window()))
        endFlight(*ctx, false);
}

bool TamoViewerWeb::heightAt(double lat, double lon, double& height)
{
    WindowContext* ctx = findContext(window());
    ScenarioManager* manager = ctx ? ctx->manager() : nullptr;
    // A scenario without a coordinate system, or non-finite coordinates, give no height.
    if (!manager || !manager->geoReference().valid() || !std::isfinite(lat) || !std::isfinite(lon))
        return false;
    double x = 0.0, y = 0.0;
    // The latitude and longitude become scene coordinates, and the terrain is asked for the height
    // there.
    manager->latLon2scene(lat, lon, x, y);
    return manager->terrainHeightAt(x, y, height);
}

bool TamoViewerWeb::pickAt(std::int32_t x, std::int32_t y, Pick& result)
{
    WindowContext* ctx = currentContext();
    return ctx && pick(*ctx, x, y, false, result);
}

// The result is false only for a missing manager or window, a pixel outside the window, or a
// failed makeCurrent. Otherwise it is true, even when neither a feature nor the ground was hit.
bool TamoViewerWeb::pick(WindowContext& ctx, std::int32_t x, std::int32_t y, bool select, Pick& result)
{
    ScenarioManager* manager = ctx.manager();
    const PluginWindow* w = window();
    if (!manager || !w || x < 0 || y < 0 || std::uint32_t(x) >= w->width() || std::uint32_t(y) >= w->height() ||
        !makeCurrent(ctx))
        return false;
    Pick pick;
    int layer = -1;
    // The pick draws: in this window's context.
    if (select)
        manager->pickAt(std::uint32_t(x), std::uint32_t(y), w->width(), w->height(), pick.feature, layer);
    else
        manager->featureAt(std::uint32_t(x), std::uint32_t(y), w->width(), w->height(), pick.feature, layer);
    // A layer key is given only with a valid feature; layer stays -1 otherwise.
    if (pick.feature.isValid())
        pick.layer = manager->layerKey(layer);

    // Where the pixel's ray meets the terrain; its height as the height field gives it there, the
    // same as heightAt answers.
    const Camera& camera = *manager->camera();
    // Device coordinates of the pixel's centre, with y flipped. For example, x 0 in an 800-wide
    // window gives (0.5 / 800) * 2 - 1 = -0.99875.
    const float ndcX = (float(x) + 0.5f) / float(w->width()) * 2.0f - 1.0f;
    const float ndcY = 1.0f - (float(y) + 0.5f) / float(w->height()) * 2.0f;
    glm::vec3 direction, hit;
    const HeightField* ground = manager->heightField();
    if (camera.rayThrough(ndcX, ndcY, direction) && ground && ground->valid() &&
        ground->rayIntersect(camera.getEye(), direction, hit) && manager->terrainHeightAt(hit.x, hit.y, pick.height) &&
        manager->scene2latLon(pick.lat, pick.lon, hit.x, hit.y) && manager->geoReference().valid()) {
        // ground and the scene position are set only when every step of the chain above succeeded.
        pick.ground = true;
        pick.x = hit.x;
        pick.y = hit.y;
    }
    result = pick;
    return true;
}

// A missing session or an out-of-range index makes play answer false.
bool TamoViewerWeb::play(unsigned int index)
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->session)
        return false;
    ScenarioManager& manager = ctx->session->manager();
    const ShowMotionSequence* sequence = manager.sequence(index);
    if (!sequence)
        return false;
    ShowMotionAnimator& animator = ctx->session->showMotion();
    // Play restarts from the beginning only for a different sequence or a finished one; otherwise
    // it resumes where it was paused.
    if (animator.sequence() != sequence || animator.done())
        animator.reset(sequence, -1);
    animator.resume();
    manager.setAnimator(&animator);
    invalidate();
    return true;
}

void TamoViewerWeb::pause()
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->session)
        return;
    ShowMotionAnimator& animator = ctx->session->showMotion();
    // Pause acts only while show motion drives the camera. The repaint is asked for either way, so
    // the next frame reports the state.
    if (ctx->session->manager().getAnimator() == &animator)
        animator.pause();
    invalidate();
}

std::vector<Credit> TamoViewerWeb::credits()
{
    WindowContext* ctx = findContext(window());
    ScenarioManager* manager = ctx ? ctx->manager() : nullptr;
    // Credits are empty until the scenario has fully loaded.
    if (!manager || manager->loadState() != ScenarioManager::LoadState::Loaded)
        return {};
    return manager->description().getCredits();
}

void TamoViewerWeb::reportView(WindowContext& ctx)
{
    ScenarioManager* manager = ctx.manager();
    if (!manager)
        return;
    // A flight that finished has arrived. A flight that another animator replaced ends as not
    // arrived; reportView checks each frame, so the page hears of it once.
    if (ctx.flightId != 0) {
        if (ctx.flight.done())
            endFlight(ctx, true);
        else if (manager->getAnimator() != &ctx.flight)
            endFlight(ctx, false);
    }
    const Camera& camera = *manager->camera();
    ViewEvents::Frame frame;
    frame.eye = camera.getEye();
    frame.lookAt = camera.getLookAt();
    IAnimator* animator = manager->getAnimator();
    // moving is true when an animator is active and unpaused, or when a pointer button is held;
    // either one keeps "oncameraidle" back.
    frame.moving = (animator && !animator->done() && !animator->paused()) || m_pressedButton != NoButton;
    sequenceState(*ctx.session, frame);
    // afterFrame always runs, so the stored camera stays current even when the events below are
    // not sent.
    const ViewEvents::Events events = ctx.viewEvents.afterFrame(frame);
    // Only a scenario with a coordinate system has a camera the page can read.
    if (manager->geoReference().valid()) {
        if (events.cameraChange)
            fire("oncamerachange", {});
        if (events.cameraIdle)
            fire("oncameraidle", {});
    }
    if (events.sequenceChange) {
        // The clock of the frame that ended a flight may have run past its end.
        const ShowMotionAnimator& flight = ctx.session->showMotion();
        // The clamp keeps the time inside the sequence. For example, with a duration of 10, a time
        // of 10.03 is reported as 10.
        const double time = std::clamp(static_cast<double>(flight.currentTime()), 0.0,
                                       static_cast<double>(flight.sequence()->duration()));
        fire("onsequencechange",
             {ScriptValue(frame.sequence), ScriptValue(ViewEvents::StateName(frame.state)), ScriptValue(time)});
    }
    reportFailures(ctx);
}

void TamoViewerWeb::reportFailures(WindowContext& ctx)
{
    ScenarioManager* manager = ctx.manager();
    const std::string description = ctx.scenarioUrl + "scenario.json";
    // The description's outcome is judged once, after loading has left Idle and
    // DescriptionPending; only Failed is reported.
    if (manager && !ctx.descriptionReported && manager->loadState() != ScenarioManager::LoadState::DescriptionPending &&
        manager->loadState() != ScenarioManager::LoadState::Idle) {
        ctx.descriptionReported = true;
        if (manager->loadState() == ScenarioManager::LoadState::Failed) {
            // An unread description counts as not found; any other failure means the description
            // is invalid.
            const bool missing = manager->descriptionOutcome() == DescriptionOutcome::Unread;
            fire("onerror",
                 {missing ? "scenario-not-found" : "scenario-invalid",
                  (missing ? "Scenario not found: " : "Scenario description is invalid: ") + description, description});
        }
    }
    if (!ctx.failedDownloads)
        return;
    // take() drains the list, so each failure is reported once. The description's own address is
    // skipped because its outcome is reported above.
    for (const std::string& url : ctx.failedDownloads->take())
        if (url != description)
            fire("onerror", {"resource-failed", "Failed to load " + url, url});
}

} // namespace tamov
