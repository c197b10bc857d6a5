#pragma once

#include "core/resource/Resource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamov {

namespace host {
class BrowserHost;
struct HttpResult;
} // namespace host

class ArrivalSignal;
class GuardedCallback;

class FailedDownloads;

/// A file of a remote scenario, downloaded through the browser. Loading from construction until
/// the download ends on the main thread, then Available with the whole body, or Invalid (failed
/// download, empty body, unusable URL). Readers may be on any thread; the download fills data and
/// state under the resource's mutex. Destroyed only by its queue, on any thread.
class ServerRes : public Resource {
public:
    /// Starts the GET of url through host at once. An empty url (a name too long for the queue's
    /// buffer) or a missing host starts nothing and makes the resource Invalid. arrivals (may be
    /// null) is notified when the download has ended; failures (may be null) notes a failed one.
    ServerRes(host::BrowserHost* host, std::string url, std::shared_ptr<ArrivalSignal> arrivals = nullptr,
              std::shared_ptr<FailedDownloads> failures = nullptr);

    /// The body; null and size 0 unless Available. The bytes are read-only.
    void* getData(unsigned int& size) const override;
    unsigned int memSize() const override;
    const std::string& url() const { return m_url; }

protected:
    ~ServerRes() override;

private:
    friend class GuardedCallback;
    /// Takes the download's result; called through the guard, on the main thread.
    void complete(const host::HttpResult& result);

    std::shared_ptr<const std::vector<std::uint8_t>> m_data;
    std::uint32_t m_size = 0;
    const std::string m_url;
    std::shared_ptr<GuardedCallback> m_guard;
    const std::shared_ptr<FailedDownloads> m_failures;
};

} // namespace tamov
