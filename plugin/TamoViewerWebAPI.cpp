/*
 * The page's scripting object for one viewer: it binds method names to TamoViewerWeb operations
 * and relays the viewer's log and events to the page. It holds the viewer only through a weak
 * pointer, so every call locks it first and answers an error with InvalidPluginText once the
 * viewer is gone. Questions go through query, which answers their registered neutral value when
 * the graphics are not ready or no scenario manager exists. Actions go through act, which asks for
 * a frame when their body returns true. Log lines and events are posted to the main thread and
 * fired there only if this object still exists.
 */
#include "plugin/TamoViewerWebAPI.h"

#include "core/camera/Camera.h"
#include "core/resource/ResourceRequestQueue.h"
#include "core/scenario/ShowMotionSequence.h"
#include "plugin/PageLog.h"
#include "plugin/TamoViewerWeb.h"
#include "plugin/host/BrowserHost.h"
#include "plugin/host/ScriptMethod.h"
#include "vis/scenario/ScenarioManager.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace tamov {

using host::ScriptArgs;
using host::ScriptResult;
using host::ScriptValue;
using host::makeScriptMethod;

namespace {

// Size in chars of the buffer into which the resource queue resolves a sequence's preview path.
constexpr unsigned int PreviewPathBufferSize = 2048;

// True only when none of the three is NaN or infinite; camera coordinates from the page that fail
// this leave the camera as it is.
bool finite3(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

} // namespace

// Objects are made only here: the constructor cannot fill m_self, because the owning shared_ptr
// does not exist until after it has run.
std::shared_ptr<TamoViewerWebAPI> TamoViewerWebAPI::Create(std::weak_ptr<TamoViewerWeb> plugin,
                                                           std::shared_ptr<host::BrowserHost> host,
                                                           std::shared_ptr<PageLog> log)
{
    std::shared_ptr<TamoViewerWebAPI> api(new TamoViewerWebAPI(std::move(plugin), std::move(host), std::move(log)));
    // Without m_self every task notify or fireLater schedules would find nothing to lock and drop
    // its message.
    api->m_self = api;
    // Only now: other threads may call notify from here on, which reads m_self.
    if (api->m_log)
        api->m_log->attach(api.get());
    return api;
}

// Registers every method and property before Create hands the object out, so the page never sees a
// partial set.
TamoViewerWebAPI::TamoViewerWebAPI(std::weak_ptr<TamoViewerWeb> plugin, std::shared_ptr<host::BrowserHost> host,
                                   std::shared_ptr<PageLog> log)
    : m_plugin(std::move(plugin)), m_host(std::move(host)), m_log(std::move(log))
{
    registerMembers();
}

// After detaching, the log no longer calls notify; tasks already scheduled hold only a weak self
// and do nothing once this object is destroyed.
TamoViewerWebAPI::~TamoViewerWebAPI()
{
    if (m_log)
        m_log->detach(this);
}

// Fixed text, whatever state the viewer is in.
std::string TamoViewerWebAPI::description() const
{
    return "<JSAPI-Auto Javascript Object>";
}

// May run on any thread. The text is copied into the task, with null becoming empty, so the
// caller's buffer need not outlive the call; the page gets "onlog" with the level as a 32-bit
// integer and the message. Without a host the message is dropped.
void TamoViewerWebAPI::notify(Level level, const char* text)
{
    if (!m_host)
        return;
    // A weak copy is captured so that pending tasks do not keep this object alive; a lock that
    // fails after destruction drops the event.
    std::weak_ptr<TamoViewerWebAPI> self = m_self;
    std::string message(text ? text : "");
    m_host->scheduleOnMainThread([self = std::move(self), level, message = std::move(message)] {
        if (const std::shared_ptr<TamoViewerWebAPI> api = self.lock())
            api->m_host->fireEvent(*api, "onlog",
                                   {ScriptValue(static_cast<std::int32_t>(level)), ScriptValue(message)});
    });
}

// The event is fired on the main thread after the current call returns, never inside it; the
// arguments are moved into the task.
void TamoViewerWebAPI::fireLater(const std::string& name, std::vector<ScriptValue> args)
{
    if (!m_host)
        return;
    std::weak_ptr<TamoViewerWebAPI> self = m_self;
    m_host->scheduleOnMainThread([self = std::move(self), name, args = std::move(args)] {
        if (const std::shared_ptr<TamoViewerWebAPI> api = self.lock())
            api->m_host->fireEvent(*api, name, args);
    });
}

// Checks run in this order: viewer gone gives an error, graphics not ready gives neutral, no
// scenario manager (before a load, or no context for the current window) gives neutral. Only then
// does body run, with the manager's GL context made current by scenarioManager.
ScriptResult TamoViewerWebAPI::query(ScriptValue neutral,
                                     const std::function<ScriptValue(TamoViewerWeb&, ScenarioManager&)>& body)
{
    const std::shared_ptr<TamoViewerWeb> plugin = m_plugin.lock();
    if (!plugin)
        return ScriptResult::Error(InvalidPluginText);
    if (!plugin->graphicsReady())
        return neutral;
    ScenarioManager* manager = plugin->scenarioManager();
    if (!manager)
        return neutral;
    return body(*plugin, *manager);
}

// body answers whether the view changed; only then is a frame asked for. Every case except a gone
// viewer answers an empty result, including when body returned false. Without graphics, body is
// not run at all.
ScriptResult TamoViewerWebAPI::act(const std::function<bool(TamoViewerWeb&)>& body)
{
    const std::shared_ptr<TamoViewerWeb> plugin = m_plugin.lock();
    if (!plugin)
        return ScriptResult::Error(InvalidPluginText);
    if (!plugin->graphicsReady())
        return ScriptResult();
    if (body(*plugin))
        plugin->invalidate();
    return ScriptResult();
}

// Records the neutral value so that methods() can report it; registering a name again replaces its
// neutral value in m_questions.
void TamoViewerWebAPI::registerQuestion(const std::string& name, ScriptValue neutral, Method method)
{
    m_questions[name] = std::move(neutral);
    registerMethod(name, std::move(method));
}

// Lists every name from methodNames in that order, marking questions with their neutral value; for
// example "getLayerCount" gives {name, true, 0u} and "resetCamera" gives {name, false, empty
// value}.
std::vector<TamoViewerWebAPI::MethodInfo> TamoViewerWebAPI::methods() const
{
    std::vector<MethodInfo> list;
    for (const std::string& name : methodNames()) {
        const auto question = m_questions.find(name);
        if (question == m_questions.end())
            list.push_back({name, false, ScriptValue()});
        else
            list.push_back({name, true, question->second});
    }
    return list;
}

void TamoViewerWebAPI::registerMembers()
{
    // Camera.
    registerMethod("setCameraPos", makeScriptMethod([this](float x, float y, float z) {
                       // The inner lambda captures the arguments by reference; that is sound
                       // because act runs it before returning.
                       return act([&](TamoViewerWeb& p) {
                           // A camera the page places itself ends the page's flight there.
                           p.endPageFlight();
                           // The flight ends and a frame is asked for even when there is no camera
                           // or the coordinates are not finite.
                           Camera* camera = p.camera();
                           if (camera && finite3(x, y, z))
                               camera->setEye(glm::vec3(x, y, z));
                           return true;
                       });
                   }));
    registerMethod("setLookAt", makeScriptMethod([this](float x, float y, float z) {
                       return act([&](TamoViewerWeb& p) {
                           p.endPageFlight();
                           Camera* camera = p.camera();
                           if (camera && finite3(x, y, z))
                               camera->setLookAt(glm::vec3(x, y, z));
                           return true;
                       });
                   }));
    registerMethod("rotateCamera", makeScriptMethod([this](float angle) {
                       return act([&](TamoViewerWeb& p) {
                           p.endPageFlight();
                           Camera* camera = p.camera();
                           // A zero or non-finite angle leaves the camera untouched, though the
                           // flight still ends and a frame is still requested.
                           if (camera && angle != 0.0f && std::isfinite(angle))
                               camera->orbit(angle, 0.0f);
                           return true;
                       });
                   }));
    registerMethod("resetCamera", makeScriptMethod([this]() {
                       return act([](TamoViewerWeb& p) {
                           p.resetCamera();
                           return true;
                       });
                   }));

    // Loading.
    registerMethod("loadLocalScenario", makeScriptMethod([this](std::string path) {
                       return act([&](TamoViewerWeb& p) {
                           p.loadLocalScenario(path);
                           return true;
                       });
                   }));
    // The second argument is accepted, whatever it is, and not used.
    registerMethod("loadRemoteScenario", makeScriptMethod([this](std::string url, const std::optional<ScriptValue>&) {
                       // The url is handed on as given; the viewer expects it to end with "/".
                       return act([&](TamoViewerWeb& p) {
                           p.loadRemoteScenario(url);
                           return true;
                       });
                   }));
    // Not built on query, because the count needs no scenario manager; runningRequests itself
    // answers 0 when the scenario has no queue.
    registerQuestion("runningRequests", ScriptValue(0u), makeScriptMethod([this]() -> ScriptResult {
                         const std::shared_ptr<TamoViewerWeb> plugin = m_plugin.lock();
                         if (!plugin)
                             return ScriptResult::Error(InvalidPluginText);
                         if (!plugin->graphicsReady())
                             return ScriptValue(0u);
                         return ScriptValue(plugin->runningRequests());
                     }));

    // Layers and tiles.
    registerQuestion("getLayerCount", ScriptValue(0u), makeScriptMethod([this]() {
                         return query(ScriptValue(0u),
                                      [](TamoViewerWeb&, ScenarioManager& m) { return ScriptValue(m.layers()); });
                     }));
    // The index is passed to the manager unchecked; how it answers an index without a layer is up
    // to the manager.
    registerQuestion("getLayerName", ScriptValue(std::string()), makeScriptMethod([this](std::uint32_t index) {
                         return query(ScriptValue(std::string()), [&](TamoViewerWeb&, ScenarioManager& m) {
                             return ScriptValue(m.layerName(index));
                         });
                     }));
    registerQuestion("getLayerVisibility", ScriptValue(false), makeScriptMethod([this](std::uint32_t index) {
                         return query(ScriptValue(false), [&](TamoViewerWeb&, ScenarioManager& m) {
                             return ScriptValue(m.layerVisible(index));
                         });
                     }));
    registerMethod("setLayerVisibility", makeScriptMethod([this](std::uint32_t index, bool visible) {
                       return act([&](TamoViewerWeb& p) {
                           if (ScenarioManager* m = p.scenarioManager())
                               m->setLayerVisible(index, visible);
                           return true;
                       });
                   }));
    // The neutral value is the default count, so before any scenario the page reads the same
    // number that getDefaultNumberOfTilesToDraw gives.
    registerQuestion("getNumberOfTilesToDraw", ScriptValue(std::int32_t(ScenarioManager::DefaultNumberOfTilesToDraw)),
                     makeScriptMethod([this]() {
                         return query(ScriptValue(std::int32_t(ScenarioManager::DefaultNumberOfTilesToDraw)),
                                      [](TamoViewerWeb&, ScenarioManager& m) {
                                          return ScriptValue(std::int32_t(m.getNumberOfTilesToDraw()));
                                      });
                     }));
    // Needs only a live viewer: no graphics or scenario check, since the answer is a constant.
    registerQuestion("getDefaultNumberOfTilesToDraw",
                     ScriptValue(std::int32_t(ScenarioManager::DefaultNumberOfTilesToDraw)),
                     makeScriptMethod([this]() -> ScriptResult {
                         if (!m_plugin.lock())
                             return ScriptResult::Error(InvalidPluginText);
                         return ScriptValue(std::int32_t(ScenarioManager::DefaultNumberOfTilesToDraw));
                     }));
    // The count goes to the manager as given, including zero or negative values.
    registerMethod("setNumberOfTilesToDraw", makeScriptMethod([this](std::int32_t count) {
                       return act([&](TamoViewerWeb& p) {
                           if (ScenarioManager* m = p.scenarioManager())
                               m->setNumberOfTilesToDraw(count);
                           return true;
                       });
                   }));

    // Show-motion sequences.
    registerQuestion("getSequenceCount", ScriptValue(0u), makeScriptMethod([this]() {
                         return query(ScriptValue(0u),
                                      [](TamoViewerWeb&, ScenarioManager& m) { return ScriptValue(m.sequences()); });
                     }));
    registerQuestion("getSequencePreviewPath", ScriptValue(std::string()),
                     makeScriptMethod([this](std::uint32_t index) {
                         return query(ScriptValue(std::string()), [&](TamoViewerWeb&, ScenarioManager& m) {
                             // Answers an empty string when the index has no sequence or the
                             // scenario has no resource queue to resolve against.
                             const ShowMotionSequence* sequence = m.sequence(index);
                             if (!sequence || !m.rrq())
                                 return ScriptValue(std::string());
                             char path[PreviewPathBufferSize];
                             // The queue resolves the preview's name into the fixed buffer; the
                             // answer is built from the buffer's text.
                             m.rrq()->resolve(sequence->keyFramePreview.c_str(), path, sizeof path);
                             return ScriptValue(std::string(path));
                         });
                     }));
    registerQuestion("getSequenceLabel", ScriptValue(std::string()), makeScriptMethod([this](std::uint32_t index) {
                         return query(ScriptValue(std::string()), [&](TamoViewerWeb&, ScenarioManager& m) {
                             const ShowMotionSequence* sequence = m.sequence(index);
                             return ScriptValue(sequence ? sequence->label : std::string());
                         });
                     }));
    registerQuestion("getSequenceDuration", ScriptValue(0.0f), makeScriptMethod([this](std::uint32_t index) {
                         return query(ScriptValue(0.0f), [&](TamoViewerWeb&, ScenarioManager& m) {
                             const ShowMotionSequence* sequence = m.sequence(index);
                             return ScriptValue(sequence ? sequence->duration() : 0.0f);
                         });
                     }));
    registerMethod("playSequence", makeScriptMethod([this](std::uint32_t index) {
                       return act([&](TamoViewerWeb& p) {
                           p.playSequence(index);
                           return true;
                       });
                   }));
    // The neutral -1 matches playingSequence's own answer when nothing is playing.
    registerQuestion("playingSequence", ScriptValue(std::int32_t(-1)), makeScriptMethod([this]() {
                         return query(ScriptValue(std::int32_t(-1)), [](TamoViewerWeb& p, ScenarioManager&) {
                             return ScriptValue(std::int32_t(p.playingSequence()));
                         });
                     }));
    registerQuestion("timeInCurrentSequence", ScriptValue(0.0f), makeScriptMethod([this]() {
                         return query(ScriptValue(0.0f), [](TamoViewerWeb& p, ScenarioManager&) {
                             return ScriptValue(p.timeInCurrentSequence());
                         });
                     }));
    registerMethod("setTimeInCurrentSequence", makeScriptMethod([this](float seconds) {
                       return act([&](TamoViewerWeb& p) {
                           p.setTimeInCurrentSequence(seconds);
                           return true;
                       });
                   }));

    // Drawing settings.
    registerMethod("toggleBackfaces", makeScriptMethod([this]() {
                       // Each call flips culling, so two calls restore the first state.
                       return act([](TamoViewerWeb& p) {
                           if (ScenarioManager* m = p.scenarioManager())
                               m->setCulling(!m->getCulling());
                           return true;
                       });
                   }));
    registerQuestion("getDrawWatermarks", ScriptValue(false), makeScriptMethod([this]() {
                         return query(ScriptValue(false), [](TamoViewerWeb&, ScenarioManager& m) {
                             return ScriptValue(m.drawWatermarks());
                         });
                     }));
    registerMethod("setDrawWatermarks", makeScriptMethod([this](bool draw) {
                       return act([&](TamoViewerWeb& p) {
                           ScenarioManager* m = p.scenarioManager();
                           // False here means no frame is asked for when the settings are locked
                           // or there is no scenario.
                           if (!m || !m->canUpdateWatermarkSettings())
                               return false;
                           m->setDrawWatermarks(draw);
                           return true;
                       });
                   }));
    registerQuestion("canUpdateWatermarkSettings", ScriptValue(false), makeScriptMethod([this]() {
                         return query(ScriptValue(false), [](TamoViewerWeb&, ScenarioManager& m) {
                             return ScriptValue(m.canUpdateWatermarkSettings());
                         });
                     }));

    // Input.
    registerMethod("onMouseWheel",
                   makeScriptMethod([this](std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
                       // The scroll handler asks for the frame itself.
                       return act([&](TamoViewerWeb& p) {
                           // The page's integer wheel deltas are converted to double for the
                           // scroll handler.
                           p.scrollCurrentWindow(x, y, dx, dy);
                           return false;
                       });
                   }));

    // Kept for pages written for earlier versions: they do nothing, whatever they are passed.
    const auto nothing = [this](const ScriptArgs&) -> ScriptResult {
        // Any number and kind of arguments is accepted, but a gone viewer still gives the same
        // error as every other method.
        if (!m_plugin.lock())
            return ScriptResult::Error(InvalidPluginText);
        return ScriptResult();
    };
    registerMethod("setDrawBackground", nothing);
    registerMethod("requestBinaryResource", nothing);

    // A read-only property answering the build's Version constant without consulting the viewer.
    registerProperty("version", [] { return ScriptValue(Version); });
}

} // namespace tamov
