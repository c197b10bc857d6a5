/*
 * Binds one page viewer to the plug-in. The constructor builds the browser host, the plug-in
 * object and its window, and every later page call goes to the plug-in, its scripting object or
 * the window. Values cross to the page as emscripten vals, with null standing for no answer. Most
 * scenario queries check graphicsReady first and otherwise answer null, an empty array, false or
 * NoFlight. Input reaches the plug-in as window events, refresh and redraw drive drawing, and
 * completeDownload hands fetched bytes to the host.
 */
#include "plugin/host/web/WebViewer.h"

#include "core/camera/Camera.h"
#include "plugin/PluginFactory.h"
#include "plugin/TamoViewerWeb.h"
#include "plugin/TamoViewerWebAPI.h"
#include "plugin/host/ScriptableObject.h"
#include "plugin/host/web/WebBrowserHost.h"
#include "plugin/host/web/WebGraphicsContext.h"
#include "plugin/host/web/WebKeys.h"
#include "plugin/host/web/WebScriptValue.h"
#include "vis/scenario/ScenarioManager.h"

#include <emscripten/wire.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tamov::host {

namespace {

using emscripten::val;

val stringArray(const std::vector<std::string>& names)
{
    val list = val::array();
    for (const std::string& name : names)
        list.call<void>("push", name);
    return list;
}

val pairOrNull(double first, double second)
{
    // Non-finite values, such as the NaN a conversion leaves unset, give null rather than a pair.
    if (!std::isfinite(first) || !std::isfinite(second))
        return val::null();
    val pair = val::array();
    pair.call<void>("push", first);
    pair.call<void>("push", second);
    return pair;
}

val resultToJs(const ScriptResult& result)
{
    val out = val::object();
    // Exactly one of value and error is set, so the page tells success by which key is present.
    if (result.ok())
        out.set("value", toJs(result.value()));
    else
        out.set("error", result.error());
    return out;
}

bool toButton(std::int32_t button, MouseButton& out)
{
    // Only 0, 1 and 2 map to a button; any other number, such as 3, is refused and no event is
    // sent.
    if (button < 0 || button > 2)
        return false;
    out = static_cast<MouseButton>(button);
    return true;
}

} // namespace

WebViewer::WebViewer(val page, std::uint32_t width, std::uint32_t height)
{
    // A factory installed earlier is kept; the web one is used only when none is set.
    if (!defaultGraphicsContextFactory())
        setDefaultGraphicsContextFactory(WebGraphicsContext::Factory());
    m_host = std::make_shared<WebBrowserHost>(page);
    m_plugin = std::static_pointer_cast<TamoViewerWeb>(
        PluginFactory::Instance()->createPlugin(PluginFactory::MimeType));
    m_plugin->setHost(m_host);
    // Made now so that the viewer's log reaches the page from the start: set-up messages arrive as "onlog".
    m_plugin->rootScriptableObject();
    m_window = std::make_unique<WebPluginWindow>(page, width, height);
    m_window->attach(m_plugin);
    m_plugin->setReady();
    // The first frame: an empty picture, or the message when there are no graphics.
    m_window->invalidate();
}

WebViewer::~WebViewer()
{
    // Teardown runs in reverse order. The plug-in is detached from the window and shut down before
    // either is released, and the host is shut down last.
    m_window->detach();
    m_plugin->shutdown();
    m_plugin.reset();
    m_window.reset();
    m_host->shutdown();
}

bool WebViewer::graphicsReady() const
{
    return m_plugin->graphicsReady();
}

val WebViewer::methodNames() const
{
    return stringArray(m_plugin->rootScriptableObject()->methodNames());
}

val WebViewer::propertyNames() const
{
    return stringArray(m_plugin->rootScriptableObject()->propertyNames());
}

val WebViewer::methods() const
{
    val list = val::array();
    // A root object of any other type gives an empty array.
    const auto api = std::dynamic_pointer_cast<TamoViewerWebAPI>(m_plugin->rootScriptableObject());
    if (!api)
        return list;
    for (const TamoViewerWebAPI::MethodInfo& method : api->methods()) {
        val entry = val::object();
        entry.set("name", method.name);
        entry.set("kind", std::string(method.question ? "question" : "action"));
        // Only questions carry a neutral answer.
        if (method.question)
            entry.set("neutral", toJs(method.neutral));
        list.call<void>("push", entry);
    }
    return list;
}

val WebViewer::invoke(const std::string& name, const val& args)
{
    ScriptArgs list;
    // args is read as array-like through its length, and each element goes through fromJs, so an
    // object arrives as its String() text.
    const unsigned length = args["length"].as<unsigned>();
    for (unsigned i = 0; i < length; ++i)
        list.push_back(fromJs(args[i]));
    return resultToJs(m_plugin->rootScriptableObject()->invoke(name, list));
}

val WebViewer::getProperty(const std::string& name) const
{
    return resultToJs(m_plugin->rootScriptableObject()->getProperty(name));
}

bool WebViewer::mouseDown(std::int32_t x, std::int32_t y, std::int32_t button)
{
    MouseButton b;
    // The && skips sending when the button is refused.
    return toButton(button, b) && m_window->send(MouseDownEvent(x, y, b));
}

bool WebViewer::mouseUp(std::int32_t x, std::int32_t y, std::int32_t button)
{
    MouseButton b;
    return toButton(button, b) && m_window->send(MouseUpEvent(x, y, b));
}

bool WebViewer::mouseDblClick(std::int32_t x, std::int32_t y, std::int32_t button)
{
    MouseButton b;
    return toButton(button, b) && m_window->send(MouseDblClickEvent(x, y, b));
}

bool WebViewer::mouseMove(std::int32_t x, std::int32_t y)
{
    return m_window->send(MouseMoveEvent(x, y));
}

bool WebViewer::wheel(std::int32_t x, std::int32_t y, double dx, double dy)
{
    return m_window->send(MouseScrollEvent(x, y, dx, dy));
}

bool WebViewer::keyDown(const std::string& code, std::uint32_t keyCode)
{
    // The named key and the platform code travel in one event: arrow keys give a KeyCode, while
    // other keys give Unknown together with their browser-neutral code.
    return m_window->send(KeyDownEvent(keyCodeOf(code), platformCodeOf(keyCode)));
}

bool WebViewer::keyUp(const std::string& code, std::uint32_t keyCode)
{
    return m_window->send(KeyUpEvent(keyCodeOf(code), platformCodeOf(keyCode)));
}

void WebViewer::resize(std::uint32_t width, std::uint32_t height)
{
    m_window->resize(width, height);
}

void WebViewer::setPixelRatio(double ratio)
{
    m_window->setPixelRatio(static_cast<float>(ratio));
}

void WebViewer::refresh()
{
    m_window->refresh();
}

void WebViewer::redraw()
{
    // invalidate sets the flag so that refresh sends a refresh at once; any frame it also asks of
    // the page then finds nothing pending.
    m_window->invalidate();
    m_window->refresh();
}

val WebViewer::cameraView()
{
    // No camera is asked for before the graphics are ready.
    Camera* camera = m_plugin->graphicsReady() ? m_plugin->camera() : nullptr;
    if (!camera)
        return val::null();
    const glm::vec3 eye = camera->getEye();
    const glm::vec3 lookAt = camera->getLookAt();
    val view = val::array();
    for (const float value : {eye.x, eye.y, eye.z, lookAt.x, lookAt.y, lookAt.z})
        view.call<void>("push", value);
    return view;
}

// The manager leaves its outputs as they are without a coordinate system: they start as NaN, and
// NaN answers null.
val WebViewer::latLonToScene(double lat, double lon)
{
    const ScenarioManager* manager = converterFor(lat, lon);
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = x;
    if (manager)
        manager->latLon2scene(lat, lon, x, y);
    return pairOrNull(x, y);
}

val WebViewer::sceneToLatLon(double x, double y)
{
    // converterFor answers null for non-finite input or without graphics, and a false from
    // scene2latLon also gives null.
    const ScenarioManager* manager = converterFor(x, y);
    double lat = std::numeric_limits<double>::quiet_NaN();
    double lon = lat;
    if (!manager || !manager->scene2latLon(lat, lon, x, y))
        return val::null();
    return pairOrNull(lat, lon);
}

val WebViewer::getCamera()
{
    GeoPose pose;
    glm::dvec3 eye;
    if (!m_plugin->graphicsReady() || !m_plugin->geoCamera(pose, eye))
        return val::null();
    val camera = val::object();
    camera.set("lat", pose.lat);
    camera.set("lon", pose.lon);
    camera.set("height", pose.height);
    camera.set("heading", pose.heading);
    camera.set("pitch", pose.pitch);
    camera.set("x", eye.x);
    camera.set("y", eye.y);
    camera.set("z", eye.z);
    return camera;
}

double WebViewer::flyTo(double lat, double lon, double height, double heading, double pitch, double seconds)
{
    // Without graphics the plug-in's NoFlight value is returned, as a double for the page.
    if (!m_plugin->graphicsReady())
        return static_cast<double>(TamoViewerWeb::NoFlight);
    return static_cast<double>(m_plugin->flyTo(GeoPose{lat, lon, height, heading, pitch}, seconds));
}

val WebViewer::heightAt(double lat, double lon)
{
    double height = 0.0;
    if (!m_plugin->graphicsReady() || !m_plugin->heightAt(lat, lon, height))
        return val::null();
    return val(height);
}

val WebViewer::pickAt(double x, double y)
{
    TamoViewerWeb::Pick pick;
    // Coordinates are limited to finite values within 1e9 so that the floored value fits in int32;
    // x 10.7 gives pixel 10 and -0.5 gives -1.
    if (!m_plugin->graphicsReady() || !std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 ||
        std::abs(y) > 1e9 ||
        !m_plugin->pickAt(static_cast<std::int32_t>(std::floor(x)), static_cast<std::int32_t>(std::floor(y)), pick))
        return val::null();
    val result = val::object();
    if (pick.feature.isValid()) {
        val feature = val::object();
        feature.set("classId", static_cast<int>(pick.feature.classID));
        // The feature id goes out as a double, the page's number type.
        feature.set("featureId", static_cast<double>(pick.feature.featureID));
        result.set("feature", feature);
    } else {
        result.set("feature", val::null());
    }
    result.set("layer", pick.layer.empty() ? val::null() : val(pick.layer));
    // The geographic and scene fields are null unless the pick reached the ground.
    const auto orNull = [&pick](double value) { return pick.ground ? val(value) : val::null(); };
    result.set("lat", orNull(pick.lat));
    result.set("lon", orNull(pick.lon));
    result.set("height", orNull(pick.height));
    result.set("x", orNull(pick.x));
    result.set("y", orNull(pick.y));
    return result;
}

bool WebViewer::play(double index)
{
    // The range test also rejects NaN and keeps the index within 32 bits; the cast truncates, so
    // 2.9 plays 2.
    if (!m_plugin->graphicsReady() || !(index >= 0.0 && index < 4294967296.0))
        return false;
    return m_plugin->play(static_cast<unsigned int>(index));
}

void WebViewer::setAutoplay(bool on)
{
    // This call is not gated on graphics, because it concerns scenarios loaded later.
    m_plugin->setAutoplay(on);
}

void WebViewer::pause()
{
    if (m_plugin->graphicsReady())
        m_plugin->pause();
}

val WebViewer::credits()
{
    val list = val::array();
    // Without graphics the list is empty rather than null.
    if (!m_plugin->graphicsReady())
        return list;
    for (const Credit& credit : m_plugin->credits()) {
        val entry = val::object();
        entry.set("text", credit.text);
        entry.set("link", credit.link);
        list.call<void>("push", entry);
    }
    return list;
}

const ScenarioManager* WebViewer::converterFor(double first, double second)
{
    // Finiteness is checked first, so no scenario is consulted for NaN or infinite input.
    if (!std::isfinite(first) || !std::isfinite(second) || !m_plugin->graphicsReady())
        return nullptr;
    return m_plugin->scenarioManager();
}

void WebViewer::completeDownload(std::uint32_t id, bool success, const val& body)
{
    std::vector<std::uint8_t> bytes;
    // A failed fetch or a missing body hands the host an empty byte vector, with the success flag
    // passed on as given.
    if (success && !body.isNull() && !body.isUndefined())
        bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(body);
    m_host->completeDownload(id, success, std::move(bytes));
}

} // namespace tamov::host
