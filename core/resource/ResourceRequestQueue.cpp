/*
 * Implements the bookkeeping shared by request queues: a base and sub directory that resolve joins
 * with a name, and a mutex-guarded set of outstanding resources that track fills and freeRes
 * empties. Only a pointer found in that set is destroyed, and the destruction runs outside the
 * lock. Copies take the directories and the set of pointers, not the resources themselves.
 */
#include "core/resource/ResourceRequestQueue.h"

#include "core/resource/Resource.h"

#include <cstring>

namespace tamov {

ResourceRequestQueue::ResourceRequestQueue(const ResourceRequestQueue& other)
    : m_subDir(other.m_subDir), m_baseDirectory(other.m_baseDirectory)
{
    std::lock_guard<std::mutex> lock(other.m_outstandingLock);
    m_outstanding = other.m_outstanding;
}

ResourceRequestQueue& ResourceRequestQueue::operator=(const ResourceRequestQueue& other)
{
    if (this == &other)
        return *this;
    m_subDir = other.m_subDir;
    m_baseDirectory = other.m_baseDirectory;
    // Locks both mutexes together without risking a deadlock from lock order.
    std::scoped_lock lock(m_outstandingLock, other.m_outstandingLock);
    m_outstanding = other.m_outstanding;
    return *this;
}

ResourceRequestQueue::~ResourceRequestQueue() = default;

void ResourceRequestQueue::freeRes(Resource*& res)
{
    if (!res)
        return;
    bool wasOutstanding = false;
    {
        std::lock_guard<std::mutex> lock(m_outstandingLock);
        wasOutstanding = m_outstanding.erase(res) != 0;
    }
    // A pointer this queue did not hand out (or already took back) is not ours to destroy.
    // Unmapping happens outside the lock so that request on the main thread does not wait for it.
    if (wasOutstanding)
        destroy(res);
    res = nullptr;
}

void ResourceRequestQueue::setBaseDirectory(const char* dir)
{
    m_baseDirectory = dir ? dir : "";
    m_subDir.clear();
}

void ResourceRequestQueue::setSubDir(const char* dir)
{
    m_subDir = dir ? dir : "";
}

unsigned int ResourceRequestQueue::requests() const
{
    std::lock_guard<std::mutex> lock(m_outstandingLock);
    return static_cast<unsigned int>(m_outstanding.size());
}

void ResourceRequestQueue::resolve(const char* name, char* out, unsigned int outSize) const
{
    if (!out || outSize == 0)
        return;
    // Written first, so every early return below leaves an empty string.
    out[0] = '\0';
    if (!name)
        return;
    const std::size_t nameLength = std::strlen(name);
    const std::size_t total = m_baseDirectory.size() + m_subDir.size() + nameLength;
    // The total counts characters only, and the comparison keeps one byte for the terminating
    // zero: 22 characters fit into 23 bytes but not into 22.
    if (total >= outSize)
        return;
    char* p = out;
    std::memcpy(p, m_baseDirectory.data(), m_baseDirectory.size());
    p += m_baseDirectory.size();
    std::memcpy(p, m_subDir.data(), m_subDir.size());
    p += m_subDir.size();
    std::memcpy(p, name, nameLength);
    p[nameLength] = '\0';
}

Resource* ResourceRequestQueue::track(Resource* res)
{
    if (res) {
        std::lock_guard<std::mutex> lock(m_outstandingLock);
        m_outstanding.insert(res);
    }
    return res;
}

void ResourceRequestQueue::destroy(Resource* res)
{
    // Allowed because this class is a friend of Resource, whose destructor is protected; the
    // virtual destructor reaches the subclass.
    delete res;
}

} // namespace tamov
