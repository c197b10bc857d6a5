#pragma once

#include <functional>
#include <mutex>

namespace tamov {

/// Tells one listener that a raw resource of a queue has finished loading (its state left Loading),
/// so that the resource processor need not look for finished downloads on a timer. Resources keep
/// it through a shared pointer: a download may end after its queue is gone. Any thread.
class ArrivalSignal {
public:
    using Listener = std::function<void()>;

    /// Replaces the listener; owner identifies it for disconnect.
    void connect(const void* owner, Listener listener);
    /// Removes the listener if owner connected it; waits for a notify that is calling it.
    void disconnect(const void* owner);
    /// Calls the listener, if any, on the calling thread. A listener may notify again from inside.
    void notify();

private:
    std::recursive_mutex m_lock;
    const void* m_owner = nullptr;
    Listener m_listener;
};

} // namespace tamov
