#pragma once

#include "plugin/host/web/WebPluginWindow.h"

#include <emscripten/val.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tamov {
class ScenarioManager;
class TamoViewerWeb;
} // namespace tamov

namespace tamov::host {

class WebBrowserHost;

/// One viewer in a page, as tamoviewer.js drives it: the plug-in object with its browser host and
/// window, the scripting object's calls, and the page's input, size, frames and download results.
/// Input uses the plug-in's conventions: positions in pixels from the area's top-left corner,
/// buttons 0 left, 1 right, 2 middle, 120 per wheel notch. Main thread only.
class WebViewer {
public:
    /// page: the viewer's page side (see WebBrowserHost and WebPluginWindow for its members).
    WebViewer(emscripten::val page, std::uint32_t width, std::uint32_t height);
    /// Detaches the plug-in (its scenario and graphics go) and lets it go.
    ~WebViewer();

    WebViewer(const WebViewer&) = delete;
    WebViewer& operator=(const WebViewer&) = delete;

    bool graphicsReady() const;
    /// Names of the scripting object's methods and properties, as arrays of strings.
    emscripten::val methodNames() const;
    emscripten::val propertyNames() const;
    /// Every method as [{name, kind: "question" | "action", neutral}]: neutral is a question's
    /// answer while there is nothing to ask.
    emscripten::val methods() const;
    /// A call of the scripting object: {value} or {error: message}. args: an array of booleans,
    /// numbers, strings and nulls.
    emscripten::val invoke(const std::string& name, const emscripten::val& args);
    emscripten::val getProperty(const std::string& name) const;

    bool mouseDown(std::int32_t x, std::int32_t y, std::int32_t button);
    bool mouseUp(std::int32_t x, std::int32_t y, std::int32_t button);
    bool mouseDblClick(std::int32_t x, std::int32_t y, std::int32_t button);
    bool mouseMove(std::int32_t x, std::int32_t y);
    bool wheel(std::int32_t x, std::int32_t y, double dx, double dy);
    /// code: the key event's code; keyCode: its platform key code.
    bool keyDown(const std::string& code, std::uint32_t keyCode);
    bool keyUp(const std::string& code, std::uint32_t keyCode);
    void resize(std::uint32_t width, std::uint32_t height);
    /// Drawing-buffer pixels per CSS pixel (the area's size stays in CSS pixels).
    void setPixelRatio(double ratio);
    /// The page's animation frame.
    void refresh();
    /// Draws a frame now, in the caller's task, so that the page can read the canvas.
    void redraw();
    /// The camera as [eyeX, eyeY, eyeZ, lookAtX, lookAtY, lookAtZ]; null without a scenario.
    emscripten::val cameraView();
    /// Geographic WGS84 degrees to scene metres through the loaded scenario's UTM zone and origin,
    /// as [x, y]; null without a scenario, without a UTM coordinate system or for input that
    /// gives no finite position.
    emscripten::val latLonToScene(double lat, double lon);
    /// Scene metres to [lat, lon] in degrees; null as above or outside the globe's range.
    emscripten::val sceneToLatLon(double x, double y);
    /// The camera as {lat, lon, height, heading, pitch, x, y, z}; null before a scenario with a
    /// coordinate system.
    emscripten::val getCamera();
    /// A flight there (NaN height, heading, pitch: the camera's; NaN seconds: by distance): its
    /// number, 0 when it arrived at once, -1 when there is no flight to make.
    double flyTo(double lat, double lon, double height, double heading, double pitch, double seconds);
    /// The terrain's height at (lat, lon); null outside the height field or without a scenario.
    emscripten::val heightAt(double lat, double lon);
    /// What lies under the area's pixel (x, y) as {feature: {classId, featureId} | null, layer,
    /// lat, lon, height, x, y} (null fields for what was not hit); null without a scenario.
    emscripten::val pickAt(double x, double y);
    bool play(double index);
    /// Whether scenarios loaded from now on play their auto-play sequence.
    void setAutoplay(bool on);
    void pause();
    /// The scenario's credits as [{text, link}] (link "" when none).
    emscripten::val credits();
    /// The page's answer to a fetch: body is a Uint8Array, or null on failure.
    void completeDownload(std::uint32_t id, bool success, const emscripten::val& body);

private:
    /// The scenario manager that converts coordinates, when both are finite; null otherwise.
    const ScenarioManager* converterFor(double first, double second);

    std::shared_ptr<WebBrowserHost> m_host;
    std::shared_ptr<TamoViewerWeb> m_plugin;
    std::unique_ptr<WebPluginWindow> m_window;
};

} // namespace tamov::host
