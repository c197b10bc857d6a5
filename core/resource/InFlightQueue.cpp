/*
 * Wraps another queue and forwards every call to it, while keeping its own set of the resources it
 * has handed out and a count of every request that returned one. inFlight polls the states of the
 * held resources under the lock, and completed subtracts that from the issued count. freeRes drops
 * the pointer from the set before the inner queue can destroy it.
 */
#include "core/resource/InFlightQueue.h"

#include "core/resource/Resource.h"

#include <utility>

namespace tamov {

InFlightQueue::InFlightQueue(std::unique_ptr<ResourceRequestQueue> inner) : m_inner(std::move(inner))
{
}

InFlightQueue::~InFlightQueue() = default;

Resource* InFlightQueue::request(const char* name)
{
    Resource* res = m_inner->request(name);
    if (res) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_handedOut.insert(res);
        // Never decreases, so completed also counts resources that were given back.
        ++m_issued;
    }
    return res;
}

void InFlightQueue::freeRes(Resource*& res)
{
    {
        // Forgotten before the inner queue destroys it: inFlight never looks at a freed one.
        std::lock_guard<std::mutex> lock(m_lock);
        m_handedOut.erase(res);
    }
    m_inner->freeRes(res);
    res = nullptr;
}

void InFlightQueue::setBaseDirectory(const char* dir)
{
    m_inner->setBaseDirectory(dir);
}

void InFlightQueue::setSubDir(const char* dir)
{
    m_inner->setSubDir(dir);
}

unsigned int InFlightQueue::requests() const
{
    return m_inner->requests();
}

void InFlightQueue::resolve(const char* name, char* out, unsigned int outSize) const
{
    m_inner->resolve(name, out, outSize);
}

unsigned int InFlightQueue::inFlight() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    unsigned int count = 0;
    for (const Resource* res : m_handedOut) {
        const Resource::ResourceState state = res->getState();
        if (state == Resource::Created || state == Resource::Loading)
            ++count;
    }
    return count;
}

unsigned int InFlightQueue::completed() const
{
    // Taken before locking, because inFlight locks the non-recursive mutex itself. With 5 issued
    // and 2 still Created or Loading, the result is 3.
    const unsigned int waiting = inFlight();
    std::lock_guard<std::mutex> lock(m_lock);
    return m_issued - waiting;
}

} // namespace tamov
