#pragma once

#include "core/resource/ResourceRequestQueue.h"
#include "plugin/FailedDownloads.h"

#include <memory>

namespace tamov {

class Logger;

namespace host {
class BrowserHost;
}

/// Reads a remote scenario through the browser: every request starts an HTTP GET of base URL +
/// sub directory + name and returns a ServerRes that becomes Available or Invalid when the
/// download ends. request, setBaseDirectory, setSubDir on the main thread; freeRes and requests
/// on any thread.
class ServerRRQ : public ResourceRequestQueue {
public:
    /// Longest URL, terminating zero included; a longer one fails its download.
    static constexpr unsigned int UrlBufferSize = 2048;

    /// url is the scenario's folder as the page gave it, ending with "/": names are appended to
    /// it unchanged.
    /// A refused name is reported to log, which must outlive the queue.
    ServerRRQ(const char* url, std::shared_ptr<host::BrowserHost> host, Logger& log);
    ~ServerRRQ() override;

    Resource* request(const char* name) override;
    /// Where the queue's resources note the downloads that failed.
    const std::shared_ptr<FailedDownloads>& failures() const { return m_failures; }

private:
    std::shared_ptr<host::BrowserHost> m_host;
    Logger& m_log;
    std::shared_ptr<FailedDownloads> m_failures = std::make_shared<FailedDownloads>();
};

} // namespace tamov
