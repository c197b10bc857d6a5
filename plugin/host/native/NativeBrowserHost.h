#pragma once

#include "plugin/host/BrowserHost.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tamov::host {

/// A browser in-process, for tests and tools. Posted calls wait in a queue until the main thread
/// pumps it; page scripts and fired events are recorded; HTTP GETs of URLs under a chosen prefix
/// are answered from a folder, during a pump, optionally some pumps late or failed on purpose.
/// The thread that makes the host is its main thread. scheduleOnMainThread and the recorded
/// results may be used from any thread; every other operation belongs to the main thread, and a
/// call from another thread is counted (offMainThreadCalls) so that tests can catch it.
class NativeBrowserHost : public BrowserHost {
public:
    struct FiredEvent {
        const ScriptableObject* source;
        std::string name;
        std::vector<ScriptValue> args;
    };

    NativeBrowserHost();
    ~NativeBrowserHost() override;

    bool scheduleOnMainThread(MainThreadCall call) override;
    bool isMainThread() const override;
    /// Records script.
    void evaluateScript(const std::string& script) override;
    /// Queues the download; it completes during a later pump.
    void httpGet(const std::string& url, HttpCompletion done) override;
    /// Records the event.
    void fireEvent(ScriptableObject& source, const std::string& name, const std::vector<ScriptValue>& args) override;
    void shutdown() override;

    /// Answers URLs that start with urlPrefix from folder: the rest of the URL, up to any '?' or
    /// '#' and with %XX escapes decoded, is a path inside folder. A path that would leave the
    /// folder ("..", a backslash, an encoded zero byte), names no regular file, or a URL without
    /// the prefix, fails. A later call replaces the folder.
    void serveFolder(const std::string& urlPrefix, const std::string& folder);
    /// A download started now completes in the (pumps + 1)-th pump from now; 0 at first.
    void setDownloadDelay(unsigned int pumps);
    /// Downloads of exactly url fail from now on.
    void failDownloadsOf(const std::string& url);

    /// Runs the calls posted before this pump began, in order, then completes the downloads that
    /// are due, in the order they were started. Calls posted and downloads started meanwhile
    /// wait for a later pump. Answers how many calls and completions ran.
    std::size_t pump();
    /// Pumps while calls or downloads wait, at most maxPumps times; answers the number of pumps.
    std::size_t pumpUntilIdle(std::size_t maxPumps = 1000);

    std::vector<std::string> scripts() const;
    std::vector<FiredEvent> events() const;
    /// Every URL passed to httpGet, in order.
    std::vector<std::string> requestedUrls() const;
    std::size_t pendingCalls() const;
    std::size_t pendingDownloads() const;
    std::size_t offMainThreadCalls() const;
    bool isShutDown() const;
    /// Forgets the recorded scripts, events and URLs.
    void clearRecords();

private:
    struct Download {
        std::string url;
        HttpCompletion done;
        std::uint64_t duePump;
    };

    void checkMainThread() const;
    HttpResult fetch(const std::string& url) const;

    const std::thread::id m_mainThread;
    mutable std::mutex m_lock;
    std::deque<MainThreadCall> m_calls;
    std::deque<Download> m_downloads;
    std::uint64_t m_pumps = 0;
    unsigned int m_delay = 0;
    bool m_shutDown = false;
    std::string m_prefix;
    std::string m_folder;
    std::set<std::string> m_failing;
    std::vector<std::string> m_scripts;
    std::vector<FiredEvent> m_events;
    std::vector<std::string> m_requested;
    mutable std::size_t m_offMainThread = 0;
};

} // namespace tamov::host
