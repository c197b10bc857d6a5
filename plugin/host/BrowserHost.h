#pragma once

#include "plugin/host/ScriptValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamov::host {

class ScriptableObject;

/// How an HTTP GET ended: success with the whole body (possibly empty), or failure (network
/// error, refused, HTTP error status, unusable URL) with no body. A plain value; any thread.
struct HttpResult {
    bool success = false;
    std::shared_ptr<const std::vector<std::uint8_t>> body;
};

/// The browser as the plug-in reaches it: its main thread, the page's script, its downloads and
/// the page's event listeners. Held by shared pointer; whoever posts work that outlives the
/// caller should capture a weak pointer. scheduleOnMainThread may be called on any thread; every
/// other operation on the main thread only.
class BrowserHost {
public:
    using MainThreadCall = std::function<void()>;
    using HttpCompletion = std::function<void(const HttpResult& result)>;

    BrowserHost() = default;
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;
    virtual ~BrowserHost();

    /// Queues call to run on the main thread after the current script or frame, in the order
    /// posted. False (and call dropped unrun) once the host has shut down.
    virtual bool scheduleOnMainThread(MainThreadCall call) = 0;
    /// True on the thread that runs frames, events and posted calls.
    virtual bool isMainThread() const = 0;
    /// Hands the page a batch of overlay statements now; the page side parses and applies them
    /// (docs/page-contract.md), never evaluating them as script. Nothing comes back.
    virtual void evaluateScript(const std::string& script) = 0;
    /// Starts an asynchronous GET of url through the browser (which may answer from its cache).
    /// done is called exactly once, later, on the main thread, never from within httpGet; after
    /// shutdown it is dropped uncalled.
    virtual void httpGet(const std::string& url, HttpCompletion done) = 0;
    /// Fires the page event name with args at the listeners of source, the plug-in's scripting
    /// object.
    virtual void fireEvent(ScriptableObject& source, const std::string& name, const std::vector<ScriptValue>& args) = 0;
    /// Lets go of everything the page was given and drops queued calls and downloads unrun; the
    /// plug-in object calls it as it is destroyed. Later posts fail.
    virtual void shutdown() = 0;
};

} // namespace tamov::host
