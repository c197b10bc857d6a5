/*
 * Connects one viewer to its page. Main-thread calls go into the shared MainThreadQueue under this
 * host's owner number, while scripts, downloads and events become calls on the page object. Each
 * download waits in m_downloads under a fresh id until completeDownload hands its result to the
 * stored completion. After shutdown, the queue refuses this owner's posts, pending completions are
 * discarded, and scripts, fetches and events are ignored.
 */
#include "plugin/host/web/WebBrowserHost.h"

#include "plugin/host/web/MainThreadQueue.h"
#include "plugin/host/web/WebScriptValue.h"

#include <emscripten/threading.h>

#include <utility>

namespace tamov::host {

WebBrowserHost::WebBrowserHost(emscripten::val page)
    : m_owner(MainThreadQueue::Instance().newOwner()), m_page(std::move(page))
{
}

WebBrowserHost::~WebBrowserHost()
{
    shutdown();
}

bool WebBrowserHost::scheduleOnMainThread(MainThreadCall call)
{
    return MainThreadQueue::Instance().post(m_owner, std::move(call));
}

bool WebBrowserHost::isMainThread() const
{
    return emscripten_is_main_browser_thread();
}

void WebBrowserHost::evaluateScript(const std::string& script)
{
    if (!m_shutDown && !script.empty())
        m_page.call<void>("evaluate", script);
}

void WebBrowserHost::httpGet(const std::string& url, HttpCompletion done)
{
    if (m_shutDown || !done)
        return;
    // Ids start at 1 and grow by one per download; the page must pass the same id back to
    // completeDownload.
    const std::uint32_t id = m_nextDownload++;
    m_downloads.emplace(id, std::move(done));
    m_page.call<void>("fetch", id, url);
}

void WebBrowserHost::completeDownload(std::uint32_t id, bool success, std::vector<std::uint8_t> body)
{
    const auto it = m_downloads.find(id);
    if (it == m_downloads.end())
        return;
    HttpCompletion done = std::move(it->second);
    // Erased before done runs, so a repeated answer for the id is ignored and done may start new
    // downloads.
    m_downloads.erase(it);
    HttpResult result;
    result.success = success;
    if (success)
        result.body = std::make_shared<const std::vector<std::uint8_t>>(std::move(body));
    done(result);
}

void WebBrowserHost::fireEvent(ScriptableObject&, const std::string& name, const std::vector<ScriptValue>& args)
{
    if (m_shutDown)
        return;
    emscripten::val list = emscripten::val::array();
    for (const ScriptValue& arg : args)
        list.call<void>("push", toJs(arg));
    m_page.call<void>("fire", name, list);
}

void WebBrowserHost::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    MainThreadQueue::Instance().drop(m_owner);
    std::map<std::uint32_t, HttpCompletion> downloads;
    downloads.swap(m_downloads);
    // Destroyed outside the map: what they hold may call back into the host.
}

} // namespace tamov::host
