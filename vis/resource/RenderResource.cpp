#include "vis/resource/RenderResource.h"

#include "core/resource/Resource.h"
#include "core/resource/ResourceRequestQueue.h"

namespace tamov {

RenderResource::RenderResource(const char* name) : m_name(name ? name : "")
{
}

RenderResource::~RenderResource()
{
    std::lock_guard<std::mutex> lock(m_lock);
    releaseRes();
}

void RenderResource::request(ResourceRequestQueue* q)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue = q;
        m_res = q ? q->request(m_name.c_str()) : nullptr;
    }
    // A queue that hands out nothing would leave the resource Requested for good.
    setState(m_res ? Requested : NotFound);
}

RenderResource::RenderResourceState RenderResource::state()
{
    int current = m_state.load(std::memory_order_acquire);
    if (current != Requested)
        return static_cast<RenderResourceState>(current);

    // Under the lock, so that the worker cannot release (and the queue destroy) the raw resource
    // between our reading of Requested and our look at it.
    std::lock_guard<std::mutex> lock(m_lock);
    current = m_state.load(std::memory_order_acquire);
    if (current != Requested || !m_res)
        return static_cast<RenderResourceState>(current);
    int next = Requested;
    switch (m_res->getState()) {
    case Resource::Available: next = Loaded; break;
    case Resource::Invalid: next = LoadFailed; break;
    case Resource::Missing: next = NotFound; break;
    default: return Requested;
    }
    m_state.compare_exchange_strong(current, next, std::memory_order_acq_rel);
    return static_cast<RenderResourceState>(m_state.load(std::memory_order_acquire));
}

void RenderResource::freeRes()
{
    m_expired.exchange(1, std::memory_order_acq_rel);
}

bool RenderResource::hasExpired() const
{
    return m_expired.load(std::memory_order_acquire) != 0;
}

unsigned int RenderResource::priority() const
{
    return m_priority.load(std::memory_order_relaxed);
}

void RenderResource::incPriority()
{
    m_priority.fetch_add(1, std::memory_order_relaxed);
}

unsigned int RenderResource::resSize() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_res ? m_res->memSize() : 0;
}

void RenderResource::releaseRes()
{
    if (m_res && m_queue) {
        // A download publishes its state under the resource's mutex and may still be leaving it
        // when we see the state: wait for it before the queue destroys the resource.
        {
            std::lock_guard<Resource::Mutex> completed(*m_res->getMutex());
        }
        m_queue->freeRes(m_res);
    }
    m_res = nullptr;
}

} // namespace tamov
