#pragma once

#include "vis/resource/ProcessingMode.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tamov {

class Logger;
class RenderResource;
class ResourceRequestQueue;

/// Owns the live render resources of one scenario, requests at most MaxRequests of them at a time
/// (lowest priority counter first) and processes the loaded ones, deleting expired resources too:
/// on its own worker thread, or on the render thread in the slices processFor() gives. The worker
/// sleeps until there is work: sort() wakes it, and so does the queue's arrival signal when a
/// download ends; on the render thread an arrival also sends the next requests at once, so
/// downloads and parsing go on between frames. Construction, add(), sort(), hasPendingWork(),
/// processFor() and destruction: render thread only.
class ResourceProcessor {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int MaxRequests = 4;

    /// Starts the worker (in WorkerThread mode) and listens to the queue's arrivals. queue and log
    /// (the viewer's, which the worker may report to as well) must outlive the processor.
    ResourceProcessor(ResourceRequestQueue* queue, Logger& log, ProcessingMode mode = platformProcessingMode());
    /// Expires every resource, stops and joins the worker (which deletes them all). Waits for a
    /// process() call that is running.
    virtual ~ResourceProcessor();

    ResourceProcessor(const ResourceProcessor&) = delete;
    ResourceProcessor& operator=(const ResourceProcessor&) = delete;

    /// Once per frame: orders the list by priority and issues new requests.
    void sort();
    /// Whether a resource that has not expired is still Idle, Requested or Loaded (not yet processed).
    bool hasPendingWork();

    ProcessingMode mode() const { return m_mode; }
    /// RenderThreadSlices: processes loaded resources and deletes expired ones until nothing is left
    /// to do or budget has passed (one resource at least, as one process() cannot be cut); whether
    /// loaded resources still wait. WorkerThread: nothing to do here, false.
    bool processFor(Clock::duration budget);
    /// RenderThreadSlices: whether processFor() has something to do. WorkerThread: false.
    bool hasWorkForRenderThread();

protected:
    friend class Texture;
    friend class Scene;
    friend class AnnotationTile;

    /// Takes ownership of r; the next sort() requests it.
    void add(RenderResource* r);

private:
    void run();
    /// Deletes the expired resources; the caller holds m_mutex.
    void deleteExpired();
    /// The first Loaded resource in priority order, or null; the caller holds m_mutex.
    RenderResource* nextLoaded() const;
    /// Processes chosen without holding m_mutex; lock is held on entry and on return.
    static void processUnlocked(RenderResource* chosen, std::unique_lock<std::recursive_mutex>& lock);
    /// A raw resource of the queue finished loading (on the thread that finished it).
    void arrived();
    /// Wakes the worker; the caller holds m_mutex.
    void signal();

    ResourceRequestQueue* const m_queue;
    Logger& m_log;
    const ProcessingMode m_mode;
    bool m_stop = false;
    std::vector<RenderResource*> m_resources;
    std::recursive_mutex m_mutex;
    std::condition_variable_any m_wake;
    // Set with every signal and cleared by the worker's selection pass, so that a signal given while
    // the worker is not waiting is not lost.
    bool m_signalled = false;
    // sort() may be reached again from inside itself: a request that completes at once notifies.
    bool m_sorting = false;
    const std::thread::id m_renderThread = std::this_thread::get_id();
    std::thread m_worker;
};

} // namespace tamov
