#include "vis/scenario/ResourceHandler.h"

#include "core/resource/Resource.h"
#include "core/resource/ResourceRequestQueue.h"

#include <mutex>
#include <new>

namespace tamov {

ResourceHandler::ResourceHandler(ResourceRequestQueue* queue, const char* name)
    : m_queue(queue), m_name(name ? name : "")
{
    if (m_queue)
        m_resource = m_queue->request(m_name.c_str());
}

void ResourceHandler::abandon()
{
}

ResourceHandler::~ResourceHandler()
{
    if (m_resource)
        m_queue->freeRes(m_resource);
}

bool ResourceHandler::process()
{
    if (!m_resource)
        return false;
    bool complete = false;
    bool outOfMemory = false;
    {
        std::lock_guard<Resource::Mutex> lock(*m_resource->getMutex());
        switch (m_resource->getState()) {
        case Resource::Available: {
            unsigned int size = 0;
            const char* data = static_cast<const char*>(m_resource->getData(size));
            // An empty file may come without a buffer; the readers still get valid memory.
            if (!data) {
                data = "";
                size = 0;
            }
            // A file that asks for more memory than there is fails its load, not the viewer.
            try {
                handle(data, size);
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
            }
            complete = true;
            break;
        }
        case Resource::Invalid:
        case Resource::Missing: {
            // Sized to the name: a name of any length is reported whole.
            m_messages.push_back("Failed to access resource '" + m_name + "'.");
            complete = true;
            break;
        }
        default: break;
        }
    }
    // Outside the lock: giving the resource back destroys it and its mutex.
    if (complete)
        m_queue->freeRes(m_resource);
    if (outOfMemory) {
        m_messages.push_back("Out of memory while loading '" + m_name + "'.\n");
        abandon();
    }
    return complete;
}

} // namespace tamov
