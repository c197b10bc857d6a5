#pragma once

#include <atomic>
#include <mutex>

namespace tamov {

/// Named raw data handed out by a ResourceRequestQueue. The state may be set on another thread (a
/// download completing); such writers hold the mutex while they set data and state together.
/// Pollers read the state without the lock. Destroyed only by its queue, through freeRes.
class Resource {
public:
    enum ResourceState : int { Created = 0, Loading = 1, Available = 2, Invalid = 3, Missing = 4 };
    using Mutex = std::recursive_mutex;

    /// The resource's bytes and their count; valid while the state is Available.
    virtual void* getData(unsigned int& size) const = 0;
    /// Number of bytes held.
    virtual unsigned int memSize() const = 0;

    ResourceState getState() const { return m_state.load(std::memory_order_acquire); }
    Mutex* getMutex() const { return &m_mutex; }

    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

protected:
    Resource() = default;
    virtual ~Resource() = default;
    void setState(ResourceState state) { m_state.store(state, std::memory_order_release); }

    friend class ResourceRequestQueue;

private:
    std::atomic<ResourceState> m_state{Created};
    mutable Mutex m_mutex;
};

} // namespace tamov
