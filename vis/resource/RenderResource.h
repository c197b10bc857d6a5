#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace tamov {

class Resource;
class ResourceRequestQueue;

/// One named file on its way from the request queue to its owner (texture, scene, annotation tile).
/// Created and polled on the render thread, processed and deleted on the resource processor's worker;
/// state(), priority() and hasExpired() may be called from either thread.
class RenderResource {
public:
    enum RenderResourceState : int {
        Idle = 0,          // created, not yet requested from the queue
        Requested = 1,     // requested; the raw resource has not finished loading
        Loaded = 2,        // the raw resource holds its bytes; waiting for process()
        Ready = 3,         // processed; the owner may take the result
        LoadFailed = 4,    // the raw resource finished without data
        ProcessFailed = 5, // the bytes were read but did not parse
        NotFound = 6,      // the raw resource does not exist
    };

    explicit RenderResource(const char* name);
    /// Hands a raw resource still held back to its queue.
    virtual ~RenderResource();

    RenderResource(const RenderResource&) = delete;
    RenderResource& operator=(const RenderResource&) = delete;

    /// Asks q for the raw resource; only the processor calls it, under its mutex.
    virtual void request(ResourceRequestQueue* q);
    /// Turns Loaded bytes into the result; runs on the worker thread.
    virtual void process() = 0;
    /// The state, after moving Requested on when the raw resource has finished.
    virtual RenderResourceState state();
    /// The owner lets go: the worker deletes the resource at its next pass. Touch nothing after it.
    virtual void freeRes();
    virtual bool hasExpired() const;
    virtual unsigned int priority() const;
    /// Owners call it on every frame on which they still wait, so long waiters sort behind new ones.
    virtual void incPriority();
    /// Bytes of the raw resource while it is held, else 0.
    virtual unsigned int resSize() const;

    const char* name() const { return m_name.c_str(); }

protected:
    // The processor fails a resource whose process() threw.
    friend class ResourceProcessor;

    void setState(RenderResourceState state) { m_state.exchange(state, std::memory_order_acq_rel); }
    /// Hands the raw resource back to its queue; callers hold m_lock.
    void releaseRes();

    const std::string m_name;
    std::atomic<unsigned int> m_priority{0};
    std::atomic<int> m_state{Idle};
    Resource* m_res = nullptr;
    ResourceRequestQueue* m_queue = nullptr;
    // Keeps the release of m_res apart from size queries and from state() looking at it.
    mutable std::mutex m_lock;
    std::atomic<int> m_expired{0};
};

} // namespace tamov
