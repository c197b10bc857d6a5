// The terrain step of ScenarioManager::prepareDraw.

#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/render/TerrainChunks.h"
#include "vis/scenario/ScenarioManager.h"

namespace tamov {

void ScenarioManager::appendTerrain()
{
    RenderList* list = m_sceneManager->getTerrainList();
    list->clear();
    if (!m_terrain || !m_tileManager)
        return;
    // No chunk is reported covered: a ground tile need not cover the whole of its tile (a scenario
    // may leave parts of it open), and the stencil already keeps the terrain out where it does.
    m_terrain->appendTo(*list, m_terrainTexture, *camera(), {});
}

} // namespace tamov
