#pragma once

#include "core/resource/ResourceRequestQueue.h"

#include <memory>
#include <mutex>
#include <set>

namespace tamov {

/// Hands out the resources of a scenario's own queue (a file-system or a server queue) and counts
/// those still on their way, so that a host knows whether a frame may still change without input.
/// request, setBaseDirectory, setSubDir, inFlight and completed on the main thread; freeRes and
/// requests on any thread. Owns the queue it wraps.
class InFlightQueue : public ResourceRequestQueue {
public:
    explicit InFlightQueue(std::unique_ptr<ResourceRequestQueue> inner);
    /// Every resource has gone back by then (whoever used them is gone first).
    ~InFlightQueue() override;

    Resource* request(const char* name) override;
    void freeRes(Resource*& res) override;
    void setBaseDirectory(const char* dir) override;
    void setSubDir(const char* dir) override;
    unsigned int requests() const override;
    void resolve(const char* name, char* out, unsigned int outSize) const override;

    /// Resources handed out whose data has not arrived yet (neither available nor failed).
    unsigned int inFlight() const;
    /// Resources handed out that are no longer on their way (arrived, failed or given back).
    unsigned int completed() const;

private:
    const std::unique_ptr<ResourceRequestQueue> m_inner;
    mutable std::mutex m_lock;
    std::set<const Resource*> m_handedOut;
    unsigned int m_issued = 0;
};

} // namespace tamov
