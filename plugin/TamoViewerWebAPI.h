#pragma once

#include "core/base/Logger.h"
#include "plugin/host/ScriptableObject.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamov {

namespace host {
class BrowserHost;
}

class PageLog;
class ScenarioManager;
class TamoViewerWeb;

/// The viewer's scripting object, as the page sees the plug-in element: 29 methods and the
/// property "version", forwarded to the plug-in object and its current window's scenario; the
/// events "onscenarioloaded" and "onlog". While it exists it is where its viewer's log (and only
/// that viewer's) goes: every message, from any thread, reaches its page element as one "onlog"
/// event (level, text), in the order logged, after the current script or frame.
/// Thread: the main thread, except notify, which any thread may call.
class TamoViewerWebAPI : public host::ScriptableObject, public Logger {
public:
    static constexpr const char* Version = "1.0.0";
    static constexpr const char* InvalidPluginText = "The plugin is invalid";

    /// Registers the methods and the property and attaches the object to log, the viewer's log.
    /// plugin is not kept alive by the object; host and log are.
    static std::shared_ptr<TamoViewerWebAPI>
    Create(std::weak_ptr<TamoViewerWeb> plugin, std::shared_ptr<host::BrowserHost> host, std::shared_ptr<PageLog> log);
    /// Detaches from the viewer's log first.
    ~TamoViewerWebAPI() override;

    std::string description() const override;

    /// Posts the message to the main thread, where it is fired as "onlog"; returns at once.
    void notify(Level level, const char* text) override;
    /// Fires name with args at the page's listeners after the current script or frame; dropped
    /// when the object is gone by then.
    void fireLater(const std::string& name, std::vector<host::ScriptValue> args);

    /// A method as the page script learns it: a question answers a value (neutral: its answer
    /// while there is nothing to ask, which the page gives before the module has loaded); an
    /// action changes something and answers nothing.
    struct MethodInfo {
        std::string name;
        bool question = false;
        host::ScriptValue neutral;
    };
    /// Every method, in the order of methodNames().
    std::vector<MethodInfo> methods() const;

private:
    TamoViewerWebAPI(std::weak_ptr<TamoViewerWeb> plugin, std::shared_ptr<host::BrowserHost> host,
                     std::shared_ptr<PageLog> log);
    void registerMembers();
    /// Registers a question and the answer it gives with nothing to ask.
    void registerQuestion(const std::string& name, host::ScriptValue neutral, Method method);

    /// A query of the current window's scenario: neutral without graphics or without a scenario.
    host::ScriptResult query(host::ScriptValue neutral,
                             const std::function<host::ScriptValue(TamoViewerWeb&, ScenarioManager&)>& body);
    /// An action: nothing without graphics; body runs, then the window is repainted when body
    /// answers true.
    host::ScriptResult act(const std::function<bool(TamoViewerWeb&)>& body);

    std::weak_ptr<TamoViewerWeb> m_plugin;
    const std::shared_ptr<host::BrowserHost> m_host;
    const std::shared_ptr<PageLog> m_log;
    // This object, for the posted calls; set before the object is attached to the log.
    std::weak_ptr<TamoViewerWebAPI> m_self;
    std::map<std::string, host::ScriptValue> m_questions;
};

} // namespace tamov
