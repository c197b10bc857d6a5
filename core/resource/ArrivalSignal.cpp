#include "core/resource/ArrivalSignal.h"

namespace tamov {

void ArrivalSignal::connect(const void* owner, Listener listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_owner = owner;
    m_listener = std::move(listener);
}

void ArrivalSignal::disconnect(const void* owner)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_owner != owner)
        return;
    m_owner = nullptr;
    m_listener = nullptr;
}

void ArrivalSignal::notify()
{
    // Held while the listener runs, so that disconnect cannot return while its owner is still in use.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_listener)
        m_listener();
}

} // namespace tamov
