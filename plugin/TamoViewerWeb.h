#pragma once

#include "core/scenario/Credit.h"
#include "core/scenario/GeoPose.h"
#include "plugin/WindowContext.h"
#include "plugin/host/GraphicsContext.h"
#include "plugin/host/PluginCore.h"
#include "plugin/host/ScriptValue.h"
#include "vis/scenario/FrameResult.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace tamov {

class Camera;
class Logger;
class PageLog;
class ScenarioManager;
class TamoViewerWeb;
class TamoViewerWebAPI;

/// One pointer position with the time it was seen (milliseconds of Time::GetTime).
struct PointerSample {
    double time = 0.0;
    float x = 0.0f;
    float y = 0.0f;
};

/// The viewer as a plug-in object: one per embedded viewer. For each attached window it keeps the
/// graphics and the loaded scenario (WindowContext), draws a frame for every refresh of the window,
/// turns mouse and keyboard input into camera moves and animators, and carries out what the page
/// asks through the scripting object (TamoViewerWebAPI). While something moves or loads, every
/// frame asks for the next one; when all is still, nothing is drawn. Everything it and its parts
/// (graphics, scenario, queue) report goes to its own log, which its scripting object relays to its
/// page element alone.
/// Main thread only (the thread on which the host delivers events and scripted calls).
class TamoViewerWeb : public host::PluginCore {
public:
    /// Drawn in the plug-in area when the graphics could not be set up.
    static constexpr const char* NoGraphicsText = "Direct3D is not available on your system.";
    static constexpr const char* InvalidWindowText = "Invalid window handle.";
    static constexpr const char* InvalidSequenceText = "Invalid show motion sequence index.";
    /// The pointer samples kept for the release velocity.
    static constexpr std::size_t MaxSamples = 10;
    /// pressedButton while no button is down.
    static constexpr std::int32_t NoButton = 3;

    /// graphics makes each window's graphics context; empty: the host's default
    /// (host::defaultGraphicsContextFactory at construction).
    explicit TamoViewerWeb(host::GraphicsContextFactory graphics = {});
    ~TamoViewerWeb() override;

    /// Windowless always: frames are copied into the page.
    bool isWindowless() const override { return true; }

    /// Whether the graphics of the last attached window were set up.
    bool graphicsReady() const { return m_graphicsReady; }
    /// This viewer's log; any thread may report to it.
    Logger& log() const;

    // Operations of the scripting object, on the current window. Each logs "Invalid window
    // handle." and does nothing (returning the neutral value) when that window has no context.

    /// Replaces the scenario by the one in the local folder path (which ends with "/").
    void loadLocalScenario(const std::string& path);
    /// Replaces the scenario by the one under url (which ends with "/"), downloaded by the browser.
    void loadRemoteScenario(const std::string& url);
    /// The current window's scenario manager, with its GL context made current; null before a load.
    ScenarioManager* scenarioManager();
    Camera* camera();
    /// Resources the scenario's queue has handed out whose data has not arrived yet; 0 without a
    /// queue.
    unsigned int runningRequests();
    /// The scenario's home view, with any running animator stopped.
    void resetCamera();
    /// Pauses the running animator and lets it go.
    void stopAnimation();
    /// Selects sequence index paused at its start; the same sequence again toggles pause and play.
    void playSequence(unsigned int index);
    /// Index of the sequence playing (not paused, not finished), -1 when none is.
    int playingSequence();
    /// Seconds into the current sequence; 0 without one.
    float timeInCurrentSequence();
    /// Jumps to seconds into the current sequence (within its length) and pauses there.
    void setTimeInCurrentSequence(float seconds);
    /// Asks the host for a frame of the current window.
    void invalidate();
    /// A wheel turn as if it came from the current window; true when handled.
    bool scrollCurrentWindow(std::int32_t x, std::int32_t y, double dx, double dy);

    // The application interface: the camera on the globe, flights, picking, flights' playing,
    // credits. Each answers its neutral value without a scenario.

    /// flyTo's answers besides a flight's number (above 0).
    static constexpr std::int64_t NoFlight = -1;
    static constexpr std::int64_t ArrivedAtOnce = 0;

    /// What a pick found: the feature and its layer, and where the ray meets the terrain.
    struct Pick {
        /// None (isValid() false) where the ground of no feature or nothing was hit.
        FeatureInfo feature;
        /// The name of the feature's layer; empty without a feature or outside the tiling.
        std::string layer;
        bool ground = false;
        double lat = 0.0;
        double lon = 0.0;
        double height = 0.0;
        double x = 0.0;
        double y = 0.0;
    };

    /// The camera's pose and scene eye; false before a scenario with a coordinate system.
    bool geoCamera(GeoPose& pose, glm::dvec3& eye);
    /// Flies to target, whose NaN height, heading or pitch keep the camera's, in seconds (NaN:
    /// by distance; 0 or less: at once). Answers the flight's number, whose end the page hears
    /// as "_flightend" (number, arrived); ArrivedAtOnce; or NoFlight without a scenario with a
    /// coordinate system or for a place that is not on the globe. Ends a flight under way.
    std::int64_t flyTo(const GeoPose& target, double seconds);
    /// Whether the scenarios loaded from now on play the sequence they mark for auto-play (the
    /// default).
    void setAutoplay(bool on) { m_autoplay = on; }
    /// Ends the page's flight under way, as not arrived: the page moved the camera itself.
    void endPageFlight();
    /// The terrain's height at (lat, lon); false outside the height field.
    bool heightAt(double lat, double lon, double& height);
    /// What lies under the area's pixel (x, y), leaving the selection as it is; false without a
    /// scenario or outside the area.
    bool pickAt(std::int32_t x, std::int32_t y, Pick& pick);
    /// Plays sequence index: on from where it stands when it is the selected one, from its start
    /// otherwise (or when it had ended). False for an index without a sequence.
    bool play(unsigned int index);
    /// Pauses the selected flight where it stands.
    void pause();
    /// The scenario's credits; none before its description has loaded.
    std::vector<Credit> credits();

    // For the host's tools and tests.

    /// The context of window; null when it has none.
    WindowContext* windowContext(const host::PluginWindow* window);
    /// The pointer samples of the current drag, oldest first.
    const std::deque<PointerSample>& samples() const { return m_samples; }
    std::int32_t pressedButton() const { return m_pressedButton; }

protected:
    std::shared_ptr<host::ScriptableObject> createScriptableObject() override;

    bool onMouseDown(const host::MouseDownEvent& event, host::PluginWindow& window) override;
    bool onMouseUp(const host::MouseUpEvent& event, host::PluginWindow& window) override;
    bool onMouseDblClick(const host::MouseDblClickEvent& event, host::PluginWindow& window) override;
    bool onMouseMove(const host::MouseMoveEvent& event, host::PluginWindow& window) override;
    bool onMouseScroll(const host::MouseScrollEvent& event, host::PluginWindow& window) override;
    bool onKeyDown(const host::KeyDownEvent& event, host::PluginWindow& window) override;
    bool onKeyUp(const host::KeyUpEvent& event, host::PluginWindow& window) override;
    bool onWindowAttached(const host::AttachedEvent& event, host::PluginWindow& window) override;
    bool onWindowDetached(const host::DetachedEvent& event, host::PluginWindow& window) override;
    bool onWindowChanged(const host::ChangedEvent& event, host::PluginWindow& window) override;
    bool onWindowResized(const host::ResizedEvent& event, host::PluginWindow& window) override;
    bool onWindowRefresh(const host::RefreshEvent& event, host::PluginWindow& window) override;

private:
    /// The context of window, or null with "Invalid window handle." logged.
    WindowContext* findContext(const host::PluginWindow* window);
    /// The current window's context with its GL context current; null (logged) without one.
    WindowContext* currentContext();
    /// Makes ctx's GL context current; false when it has none to make current.
    static bool makeCurrent(WindowContext& ctx);

    bool setupGraphics(WindowContext& ctx, host::PluginWindow& window);
    bool setupSurface(WindowContext& ctx, const host::PluginWindow& window);
    /// Deletes the scenario's session and overlay with the GL context current, then the graphics.
    void releaseContext(WindowContext& ctx);
    static void releaseScenario(WindowContext& ctx);
    /// After an allocation failed while loading: reports it and lets go of the scenario.
    void dropScenario(WindowContext& ctx);
    /// address: the scenario's folder as the page named it; failures: where its downloads note
    /// what failed (null for local files).
    void loadScenario(std::unique_ptr<ResourceRequestQueue> queue, const std::string& address,
                      std::shared_ptr<FailedDownloads> failures);
    void startLoading(WindowContext& ctx, std::unique_ptr<ResourceRequestQueue> queue);
    /// Tells the page of changed loading counts and of a view that has become complete.
    void reportProgress(WindowContext& ctx, const FrameResult& frame);
    /// Without a worker thread: loaded files are processed in short tasks of their own between
    /// frames, so that loading takes the page's idle time without holding up its input.
    void scheduleResourceWork(WindowContext& ctx, host::PluginWindow& window);
    void runResourceWork(host::PluginWindow* window);
    void drawNoGraphicsText(host::PluginWindow& window);
    /// "onscenarioloaded" to the page, after the current frame.
    void scenarioLoaded();
    /// Tells the page, after a frame, of the camera, the flights and what failed to load.
    void reportView(WindowContext& ctx);
    void reportFailures(WindowContext& ctx);
    /// Ends the page's flight under way, if any, telling the page whether it arrived.
    void endFlight(WindowContext& ctx, bool arrived);
    /// The pick of (x, y) in ctx's window; select also makes the feature the annotations' selection.
    bool pick(WindowContext& ctx, std::int32_t x, std::int32_t y, bool select, Pick& pick);
    void fire(const std::string& name, std::vector<host::ScriptValue> args);

    static void stopAnimation(WindowContext& ctx);
    void addSample(std::int32_t x, std::int32_t y);
    /// The release velocity in pixels per second from the samples, which it empties; false when
    /// the pointer was not thrown.
    bool estimateVelocity(float& vx, float& vy);

    // First: destroyed last, after everything that reports to it (the scenarios' workers).
    const std::shared_ptr<PageLog> m_log;
    host::GraphicsContextFactory m_graphicsFactory;
    std::map<const host::PluginWindow*, std::unique_ptr<WindowContext>> m_windows;
    bool m_graphicsReady = false;
    /// Whether the log has been told how the viewer adapts to its GPU (GlCapabilities::reportTo).
    bool m_capabilitiesReported = false;
    std::int32_t m_pressedButton = NoButton;
    std::int32_t m_lastX = 0;
    std::int32_t m_lastY = 0;
    std::int32_t m_pressX = 0;
    std::int32_t m_pressY = 0;
    std::deque<PointerSample> m_samples;
    std::int64_t m_lastFlightId = 0;
    bool m_autoplay = true;
};

} // namespace tamov
