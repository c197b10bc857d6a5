#pragma once

#include "plugin/host/BrowserHost.h"

#include <emscripten/val.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamov::host {

/// The browser as a page gives it to one viewer. Posted calls go through the page's main-thread
/// queue; scripts, downloads and events go to the page side of the viewer (tamoviewer.js), a
/// script object with the members evaluate(script), fetch(id, url) and fire(name, args), none of
/// which may throw. The page answers a fetch through completeDownload.
/// scheduleOnMainThread on any thread; everything else on the browser's main thread.
class WebBrowserHost : public BrowserHost {
public:
    explicit WebBrowserHost(emscripten::val page);
    ~WebBrowserHost() override;

    bool scheduleOnMainThread(MainThreadCall call) override;
    bool isMainThread() const override;
    void evaluateScript(const std::string& script) override;
    void httpGet(const std::string& url, HttpCompletion done) override;
    void fireEvent(ScriptableObject& source, const std::string& name, const std::vector<ScriptValue>& args) override;
    void shutdown() override;

    /// The page's answer to fetch number id: the body on success, nothing on failure. Unknown ids
    /// (a download dropped by shutdown) are ignored.
    void completeDownload(std::uint32_t id, bool success, std::vector<std::uint8_t> body);

private:
    const std::uint64_t m_owner;
    emscripten::val m_page;
    std::map<std::uint32_t, HttpCompletion> m_downloads;
    std::uint32_t m_nextDownload = 1;
    bool m_shutDown = false;
};

} // namespace tamov::host
