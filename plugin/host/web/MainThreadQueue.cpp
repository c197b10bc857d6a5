#include "plugin/host/web/MainThreadQueue.h"

#include <emscripten/emscripten.h>
#include <emscripten/threading.h>

#include <utility>

namespace tamov::host {

namespace {

void drainQueue(void*)
{
    MainThreadQueue::Instance().drain();
}

// A task of its own (a zero timeout) so that posted calls never run inside the frame or script
// that posted them.
void scheduleDrain()
{
    emscripten_async_call(drainQueue, nullptr, 0);
}

} // namespace

MainThreadQueue& MainThreadQueue::Instance()
{
    static MainThreadQueue* queue = new MainThreadQueue();
    return *queue;
}

std::uint64_t MainThreadQueue::newOwner()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nextOwner++;
}

bool MainThreadQueue::post(std::uint64_t owner, Call call)
{
    bool mustWake = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!call || m_dropped.count(owner) != 0)
            return false;
        m_calls.push_back(Entry{owner, std::move(call)});
        mustWake = !m_woken;
        m_woken = true;
    }
    if (mustWake)
        wake();
    return true;
}

void MainThreadQueue::wake()
{
#ifdef __EMSCRIPTEN_PTHREADS__
    if (!emscripten_is_main_browser_thread()) {
        emscripten_async_run_in_main_runtime_thread(EM_FUNC_SIG_V, scheduleDrain);
        return;
    }
#endif
    scheduleDrain();
}

void MainThreadQueue::drop(std::uint64_t owner)
{
    std::deque<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_dropped.insert(owner);
        for (auto it = m_calls.begin(); it != m_calls.end();) {
            if (it->owner == owner) {
                dropped.push_back(std::move(*it));
                it = m_calls.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Destroyed outside the lock: what they hold may post again.
}

void MainThreadQueue::drain()
{
    std::deque<Entry> calls;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        calls.swap(m_calls);
        m_woken = false;
    }
    for (Entry& entry : calls) {
        // An earlier call of this batch may have shut the owner down.
        bool dropped = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            dropped = m_dropped.count(entry.owner) != 0;
        }
        if (!dropped)
            entry.call();
    }
}

} // namespace tamov::host
