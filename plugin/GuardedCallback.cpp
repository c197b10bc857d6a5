/*
 * Shares a ServerRes pointer behind one mutex, so a result reaches the resource only until clear
 * nulls it.
 */
#include "plugin/GuardedCallback.h"

#include "plugin/ServerRes.h"

namespace tamov {

GuardedCallback::GuardedCallback(ServerRes* resource) : m_resource(resource)
{
}

void GuardedCallback::callback(const host::HttpResult& result)
{
    // Holding the lock through complete makes clear wait until the resource is filled.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_resource)
        m_resource->complete(result);
}

void GuardedCallback::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_resource = nullptr;
}

} // namespace tamov
