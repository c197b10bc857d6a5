#pragma once

#include <mutex>

namespace tamov {

namespace host {
struct HttpResult;
}

class ServerRes;

/// The link between a ServerRes and its download, shared by both, so that a download ending
/// after its resource was destroyed does nothing. callback runs on the main thread; clear runs
/// wherever the resource is destroyed (the main thread or the resource processor's worker).
class GuardedCallback {
public:
    explicit GuardedCallback(ServerRes* resource);
    GuardedCallback(const GuardedCallback&) = delete;
    GuardedCallback& operator=(const GuardedCallback&) = delete;

    /// The download ended: hands the result to the resource, if it still exists.
    void callback(const host::HttpResult& result);
    /// The resource is being destroyed: forgets it, after waiting for a callback that is using it.
    void clear();

private:
    // Held for the whole callback, so the resource cannot be destroyed while it is being filled.
    std::mutex m_lock;
    ServerRes* m_resource;
};

} // namespace tamov
