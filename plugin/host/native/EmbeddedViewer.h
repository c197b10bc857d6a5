#pragma once
// Helpers of the plug-in's tests: a viewer embedded in the native test host, fixture scenarios
// written to a temporary folder, and the test clock.

#include "core/scenario/Caption.h"
#include "core/scenario/ShowMotionSequence.h"
#include "core/testing/TestClock.h"
#include "egl/KeepDriverLoaded.h"
#include "plugin/TamoViewerWeb.h"
#include "plugin/host/GraphicsContext.h"
#include "plugin/host/ScriptableObject.h"
#include "plugin/host/native/NativeBrowserHost.h"
#include "plugin/host/native/NativeGraphicsContext.h"
#include "plugin/host/native/NativePluginWindow.h"
#include "vis/testing/ScenarioFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tamov::viewertest {

using host::NativeBrowserHost;
using host::NativePluginWindow;
using host::ScriptArgs;
using host::ScriptResult;
using host::ScriptValue;

/// Where the test host serves remote scenarios from.
inline const std::string RemoteRoot = "http://test.local/";

/// A viewer on a page: the native browser host, a plug-in object made with the given graphics,
/// one windowless plug-in window attached to it, and its scripting object. Main (test) thread.
class Viewer {
public:
    explicit Viewer(std::uint32_t width = 96, std::uint32_t height = 64,
                    host::GraphicsContextFactory graphics = host::NativeGraphicsContext::Factory())
        : host(std::make_shared<NativeBrowserHost>()), plugin(std::make_shared<TamoViewerWeb>(std::move(graphics))),
          window(std::make_unique<NativePluginWindow>(width, height))
    {
        plugin->setHost(host);
        attached = window->attach(plugin);
        api = plugin->rootScriptableObject();
    }
    ~Viewer()
    {
        window.reset();
        api.reset();
        plugin.reset();
    }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    ScriptResult call(const std::string& name, const ScriptArgs& args = {}) { return api->invoke(name, args); }
    ScriptValue value(const std::string& name, const ScriptArgs& args = {})
    {
        const ScriptResult result = call(name, args);
        EXPECT_TRUE(result.ok()) << name << ": " << result.error();
        return result.value();
    }

    /// Draws the frames the viewer asks for and runs the page's side (posted calls, downloads)
    /// until neither asks for more; false when that did not happen within limit rounds.
    bool settle(int limit = 20000)
    {
        for (int i = 0; i < limit; ++i) {
            const bool drew = window->refreshIfInvalidated();
            const std::size_t ran = host->pump();
            if (!drew && ran == 0 && !window->isInvalidated() && host->pendingCalls() == 0 &&
                host->pendingDownloads() == 0)
                return true;
            // The resource processor's worker needs a moment between frames.
            if (ran == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    /// One frame now, then the posted calls it left.
    bool frame()
    {
        const bool drawn = window->refresh();
        host->pump();
        return drawn;
    }

    WindowContext* context() { return plugin->windowContext(window.get()); }
    ScenarioManager* manager() { return context() ? context()->manager() : nullptr; }

    std::vector<NativeBrowserHost::FiredEvent> events(const std::string& name) const
    {
        std::vector<NativeBrowserHost::FiredEvent> out;
        for (NativeBrowserHost::FiredEvent& e : host->events())
            if (e.name == name)
                out.push_back(std::move(e));
        return out;
    }
    /// Every "onlog" text so far, concatenated.
    std::string logged() const
    {
        std::string text;
        for (const NativeBrowserHost::FiredEvent& e : events("onlog"))
            if (e.args.size() == 2)
                text += e.args[1].toString().value_or("");
        return text;
    }

    std::shared_ptr<NativeBrowserHost> host;
    std::shared_ptr<TamoViewerWeb> plugin;
    std::unique_ptr<NativePluginWindow> window;
    std::shared_ptr<host::ScriptableObject> api;
    bool attached = false;
};

/// A sequence of one straight flight of seconds from eye a to eye b (looking at the origin), with
/// one caption shown for its whole length.
inline ShowMotionSequence Flight(const std::string& label, float seconds, const glm::vec3& a, const glm::vec3& b,
                                 const std::string& caption = "Hello")
{
    ShowMotionSequence sequence;
    sequence.label = label;
    sequence.keyFramePreview = "previews/" + label + ".jpg";
    ShowMotionShot shot;
    shot.samplingRate = seconds;
    CameraPosition from, to;
    from.eye = a;
    to.eye = b;
    from.up = to.up = glm::vec3(0, 0, 1);
    from.lookAt = to.lookAt = glm::vec3(15, 10, 0);
    shot.samples = {from, to};
    sequence.shots.push_back(shot);
    sequence.captions.push_back(Caption(WatermarkInfoEnums::TopLeft, 1.0f, glm::vec2(0.5f, 0.2f), glm::vec2(0.0f), 0.0,
                                        seconds, Caption::None, 0.0, Caption::None, 0.0, caption.c_str()));
    return sequence;
}

/// The building on tile (0, 1), for picking.
inline const FeatureInfo Building(7, 4242);

/// A small city: 2 x 3 tiles of 10 units from the origin, a green "Ground" layer on every tile, a
/// red "Buildings" layer with one pickable building on tile (0, 1) at height 3, a flat terrain
/// with its texture, a sky, and the sequences given. The home view looks from eye to lookAt.
inline void WriteCity(testing::ScenarioFixture& s, const glm::vec3& eye, const glm::vec3& lookAt,
                      const std::vector<ShowMotionSequence>& sequences = {})
{
    s.setTiling(10.0f, glm::vec2(0.0f), 2, 3);
    s.addLayer("Ground", 0.0f, 0.1f);
    s.addLayer("Buildings", 0.0f, 4.0f, {{0, 1}});
    for (unsigned int row = 0; row < 2; ++row)
        for (unsigned int col = 0; col < 3; ++col)
            ASSERT_TRUE(
                s.writeTile("Ground", row, col, 0.0f, glm::vec4(0.1f, 0.6f + 0.1f * col, 0.2f + 0.3f * row, 1.0f)));
    ASSERT_TRUE(s.writeTile("Buildings", 0, 1, 3.0f, glm::vec4(0.8f, 0.1f, 0.1f, 1.0f), Building));
    ASSERT_TRUE(s.writeHeightField(8, 5.0f, 0.0f));
    ASSERT_TRUE(s.writeTexture("lod.rgb.dds", testing::Rgba{90, 90, 90, 255}));
    ASSERT_TRUE(s.writeTexture("sky/sky.rgb.dds", testing::Rgba{60, 120, 220, 255}));
    s.info().setHomePosition(eye, lookAt);
    for (const ShowMotionSequence& sequence : sequences)
        s.addSequence(sequence);
    ASSERT_TRUE(s.writeDescription());
}

using testing::TestClock;

} // namespace tamov::viewertest
