#include "vis/scenario/HeightFieldHandler.h"

#include "core/base/Logger.h"
#include "core/camera/HeightField.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/render/TerrainChunks.h"
#include "vis/scenario/ScenarioManager.h"

#include <cmath>
#include <vector>

namespace tamov {

void HeightFieldHandler::handle(const char* data, unsigned int size)
{
    ScenarioManager& manager = *m_manager;
    HeightField& heightField = *manager.m_heightField;
    if (!heightField.fromBuffer(data, size)) {
        manager.log().error("Failed to read height field.");
        return;
    }

    std::vector<float> vertices(heightField.meshVtxBufSize());
    heightField.meshVtxBuf(vertices.data());
    const auto side = static_cast<unsigned int>(std::lround(std::sqrt(double(heightField.meshVtxCount()))));

    // The terrain items of an earlier field point at the chunks about to be replaced.
    manager.m_sceneManager->getTerrainList()->clear();
    manager.m_terrain = std::make_unique<TerrainChunks>(vertices.data(), side);
    manager.requestTerrainTexture();
}

} // namespace tamov
