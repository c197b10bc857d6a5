#include "vis/resource/SceneResource.h"

#include "core/resource/Resource.h"

#include <new>

namespace tamov {

SceneResource::SceneResource(const char* name) : RenderResource(name), m_sceneData(new SceneData)
{
}

SceneResource::~SceneResource() = default;

void SceneResource::process()
{
    if (state() != Loaded)
        return;
    unsigned int size = 0;
    void* data = m_res ? m_res->getData(size) : nullptr;
    bool parsed = false;
    if (data && m_sceneData) {
        // A file that asks for more memory than there is must fail its resource, not end the worker.
        try {
            parsed = parse(data, size);
            // Measured here, on the worker, while the meshes are still on the CPU.
            if (parsed)
                m_sceneData->footprint = SceneFootprint::Of(*m_sceneData);
        } catch (...) {
            parsed = false;
        }
    }
    std::lock_guard<std::mutex> lock(m_lock);
    releaseRes();
    setState(parsed ? Ready : ProcessFailed);
}

} // namespace tamov
