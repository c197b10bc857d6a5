#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

namespace tamov::host {

/// The page's one queue of calls for the browser's main thread. Any thread posts; the calls run
/// in the order posted, in a task of their own after the current script or frame. Each call
/// belongs to an owner (a browser host), whose calls can be dropped at once. Process-wide and
/// never destroyed: a wake-up may arrive after every owner is gone.
class MainThreadQueue {
public:
    using Call = std::function<void()>;

    static MainThreadQueue& Instance();

    /// A number for a new owner, never 0.
    std::uint64_t newOwner();
    /// Queues call for owner and wakes the main thread when it is not already woken; false (call
    /// dropped) once owner has been dropped.
    bool post(std::uint64_t owner, Call call);
    /// Forgets owner's queued calls unrun and refuses its later posts.
    void drop(std::uint64_t owner);
    /// Runs the calls queued before it began; later ones wait for the next wake-up.
    void drain();

private:
    MainThreadQueue() = default;
    void wake();

    struct Entry {
        std::uint64_t owner;
        Call call;
    };

    std::mutex m_lock;
    std::deque<Entry> m_calls;
    std::set<std::uint64_t> m_dropped;
    std::uint64_t m_nextOwner = 1;
    bool m_woken = false;
};

} // namespace tamov::host
