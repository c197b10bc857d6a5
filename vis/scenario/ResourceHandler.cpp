#include "vis/scenario/ResourceHandler.h"

#include "core/base/Logger.h"
#include "core/resource/Resource.h"
#include "core/resource/ResourceRequestQueue.h"
#include "vis/scenario/ScenarioManager.h"

#include <mutex>
#include <new>

namespace tamov {

ResourceHandler::ResourceHandler(ScenarioManager* manager, const char* name)
    : m_manager(manager), m_name(name ? name : "")
{
    ResourceRequestQueue* queue = m_manager ? m_manager->rrq() : nullptr;
    if (queue)
        m_resource = queue->request(m_name.c_str());
}

void ResourceHandler::abandon() {}

ResourceHandler::~ResourceHandler()
{
    if (m_resource)
        m_manager->rrq()->freeRes(m_resource);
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
            const std::string message = "Failed to access resource '" + m_name + "'.";
            m_manager->log().error(message.c_str());
            complete = true;
            break;
        }
        default: break;
        }
    }
    // Outside the lock: giving the resource back destroys it and its mutex.
    if (complete)
        m_manager->rrq()->freeRes(m_resource);
    if (outOfMemory) {
        const std::string message = "Out of memory while loading '" + m_name + "'.\n";
        m_manager->log().error(message.c_str());
        abandon();
    }
    return complete;
}

} // namespace tamov
