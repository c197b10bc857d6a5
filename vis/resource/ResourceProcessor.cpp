/*
 * Keeps a priority-ordered list of owned render resources, requests idle ones from the queue
 * within a cap on outstanding requests, and runs process() on loaded ones, either on a worker
 * thread or in render-thread slices. One recursive mutex guards the list, but process() runs with
 * it released, so the list may change meanwhile and is scanned again afterwards. Expired resources
 * are deleted at the start of every worker or slice pass. sort() on the render thread signals the
 * worker whenever it finds something to do.
 */
#include "vis/resource/ResourceProcessor.h"

#include "core/base/Logger.h"
#include "core/resource/ResourceRequestQueue.h"
#include "vis/resource/RenderResource.h"

#include <algorithm>
#include <system_error>

namespace tamov {

ResourceProcessor::ResourceProcessor(ResourceRequestQueue* queue, Logger& log, ProcessingMode mode)
    : m_queue(queue), m_log(log), m_mode(mode)
{
    if (m_mode == ProcessingMode::WorkerThread) {
        try {
            // If the thread cannot start, nothing processes loaded resources in this mode; they
            // stay listed until the destructor deletes them.
            m_worker = std::thread(&ResourceProcessor::run, this);
        } catch (const std::system_error&) {
            m_log.error("Resource worker thread could not start.\n");
        }
    }
    // Arrivals may come on the render thread or on a downloading thread; arrived() handles each
    // case differently.
    if (m_queue)
        m_queue->arrivals()->connect(this, [this] { arrived(); });
}

ResourceProcessor::~ResourceProcessor()
{
    if (m_queue)
        m_queue->arrivals()->disconnect(this);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Expiring every resource and setting m_stop in one locked step means the worker's next
        // pass deletes them all before it sees m_stop and leaves.
        for (RenderResource* r : m_resources)
            if (r)
                r->freeRes();
        m_stop = true;
        signal();
    }
    if (m_worker.joinable())
        m_worker.join();
    // Every resource has expired, so this issues no request and only compacts away the null slots
    // deleteExpired() left.
    sort();
    // Only without a worker can resources remain here.
    for (RenderResource* r : m_resources)
        delete r;
    m_resources.clear();
}

void ResourceProcessor::add(RenderResource* r)
{
    if (!r)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_resources.push_back(r);
    signal();
}

void ResourceProcessor::signal()
{
    m_signalled = true;
    m_wake.notify_all();
}

void ResourceProcessor::arrived()
{
    // On the render thread a freed request slot is refilled at once; other threads only wake the
    // worker, as sort() is render-thread only.
    if (std::this_thread::get_id() == m_renderThread) {
        sort();
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    signal();
}

void ResourceProcessor::sort()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The recursive mutex admits a nested call on the same thread; this flag makes it return
    // without touching the list being iterated.
    if (m_sorting)
        return;
    m_sorting = true;
    m_resources.erase(std::remove(m_resources.begin(), m_resources.end(), nullptr), m_resources.end());
    // Ascending counters: with counters 5, 0 and 3, the resource at 0 is considered first and the
    // one at 5 last.
    std::sort(m_resources.begin(), m_resources.end(),
              [](const RenderResource* a, const RenderResource* b) { return a->priority() < b->priority(); });

    // Work for the worker: a finished download seen here, a new request (local files are complete
    // as soon as they are requested), or a resource let go of (it may hold a file's bytes).
    bool work = false;
    // Each Requested resource holds a slot: with four slots and three Requested, one Idle resource
    // is requested in this pass.
    int budget = MaxRequests;
    for (RenderResource* r : m_resources) {
        if (r->hasExpired())
            work = true;
        // state() also moves a finished download on from Requested, so its slot is freed in this
        // same pass.
        const RenderResource::RenderResourceState s = r->state();
        if (s == RenderResource::Requested)
            --budget;
        else if (s == RenderResource::Loaded)
            work = true;
    }
    for (RenderResource* r : m_resources) {
        if (budget <= 0)
            break;
        if (r->state() == RenderResource::Idle && !r->hasExpired()) {
            r->request(m_queue);
            --budget;
            work = true;
        }
    }
    if (work)
        signal();
    m_sorting = false;
}

bool ResourceProcessor::hasPendingWork()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (RenderResource* r : m_resources) {
        if (!r || r->hasExpired())
            continue;
        const RenderResource::RenderResourceState s = r->state();
        if (s == RenderResource::Idle || s == RenderResource::Requested || s == RenderResource::Loaded)
            return true;
    }
    return false;
}

void ResourceProcessor::deleteExpired()
{
    // Slots are nulled rather than erased; sort() compacts the list later.
    for (RenderResource*& r : m_resources) {
        if (r && r->hasExpired()) {
            delete r;
            r = nullptr;
        }
    }
}

RenderResource* ResourceProcessor::nextLoaded() const
{
    // Resources added since the last sort() sit at the end, after all sorted ones.
    for (RenderResource* r : m_resources)
        if (r && r->state() == RenderResource::Loaded)
            return r;
    return nullptr;
}

void ResourceProcessor::processUnlocked(RenderResource* chosen, std::unique_lock<std::recursive_mutex>& lock)
{
    // Releasing the mutex keeps a long parse from holding up sort(), add() and polls on the render
    // thread.
    lock.unlock();
    try {
        chosen->process();
    } catch (...) {
        // A throwing process() would otherwise stay Loaded and be chosen forever.
        int loaded = RenderResource::Loaded;
        // Only Loaded becomes ProcessFailed, so a state the resource set before throwing is kept.
        chosen->m_state.compare_exchange_strong(loaded, RenderResource::ProcessFailed);
    }
    lock.lock();
}

bool ResourceProcessor::processFor(Clock::duration budget)
{
    if (m_mode != ProcessingMode::RenderThreadSlices)
        return false;
    const Clock::time_point end = Clock::now() + budget;
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    for (bool first = true;; first = false) {
        deleteExpired();
        RenderResource* chosen = nextLoaded();
        if (!chosen)
            return false;
        // The clock is checked only after the first resource, so every slice processes at least
        // one; true tells the caller loaded work remains.
        if (!first && Clock::now() >= end)
            return true;
        // process() may reach back here (a resource it makes is added): the list may change.
        processUnlocked(chosen, lock);
    }
}

bool ResourceProcessor::hasWorkForRenderThread()
{
    if (m_mode != ProcessingMode::RenderThreadSlices)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (RenderResource* r : m_resources)
        if (r && (r->hasExpired() || r->state() == RenderResource::Loaded))
            return true;
    return false;
}

void ResourceProcessor::run()
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    for (;;) {
        deleteExpired();
        if (m_stop)
            break;

        // Cleared before choosing, so a signal given while this pass processes makes the next wait
        // return at once.
        m_signalled = false;
        if (RenderResource* chosen = nextLoaded()) {
            processUnlocked(chosen, lock);
        } else {
            // Nothing changes without add(), sort(), an arrival or the destructor, all of which
            // signal.
            m_wake.wait(lock, [this] { return m_signalled; });
        }
    }
}

} // namespace tamov
