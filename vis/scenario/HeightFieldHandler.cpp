#include "vis/scenario/HeightFieldHandler.h"

#include "core/base/Logger.h"
#include "core/camera/HeightField.h"
#include "vis/mesh/Mesh.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/scenario/ScenarioManager.h"

#include <vector>

namespace tamov {

void HeightFieldHandler::handle(const char* data, unsigned int size)
{
    ScenarioManager& manager = *m_manager;
    HeightField& heightField = *manager.m_heightField;
    if (!heightField.fromBuffer(data, size)) {
        Logger::Notify(Logger::Error, "Failed to read height field.");
        return;
    }

    std::vector<float> vertices(heightField.meshVtxBufSize());
    std::vector<unsigned short> indices(heightField.meshIdxBufSize());
    heightField.meshVtxBuf(vertices.data());
    heightField.meshIdxBuf(indices.data());

    // A terrain item of an earlier mesh would point at the one about to be replaced.
    if (manager.m_terrainMesh)
        manager.m_sceneManager->getTerrainList()->clear();
    manager.m_terrainMesh = std::make_unique<Mesh>();
    Mesh& mesh = *manager.m_terrainMesh;
    mesh.setIndices(static_cast<int>(heightField.meshTriCount()), indices.data());
    // Pattern 11: position, normal and uv, interleaved as the height field writes them.
    mesh.setInterleavedVertexData(11, static_cast<int>(heightField.meshVtxCount()), vertices.data());
    mesh.upload();

    manager.addTerrainItem();
}

} // namespace tamov
