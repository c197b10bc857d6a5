// The terrain step of ScenarioManager::prepareDraw.

#include "core/scenario/TileManager.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/render/TerrainChunks.h"
#include "vis/scenario/ScenarioManager.h"

#include <algorithm>
#include <cmath>

namespace tamov {

void ScenarioManager::appendTerrain()
{
    RenderList* list = m_sceneManager->getTerrainList();
    list->clear();
    if (!m_terrain || !m_tileManager)
        return;
    std::sort(m_groundFilled.begin(), m_groundFilled.end());
    const float size = m_tileManager->tileSize();
    const glm::vec2 origin(m_tileManager->min());
    const float rows = static_cast<float>(m_tileManager->rows());
    const float cols = static_cast<float>(m_tileManager->cols());
    // A chunk all of whose footprint lies under ground tiles drawn in this frame, each filling its
    // tile, is hidden by them and left out. Tiles that leave parts open keep the terrain below.
    const auto covered = [&](const glm::vec2& min, const glm::vec2& max) {
        if (m_groundFilled.empty() || !(size > 0.0f))
            return false;
        // A hair inside the footprint, so that an edge on a tile border does not reach the next tile.
        const float inset = size * 1e-3f;
        const glm::vec2 low = (min - origin + inset) / size;
        const glm::vec2 high = (max - origin - inset) / size;
        if (!(low.x >= 0.0f && low.y >= 0.0f && high.x < cols && high.y < rows))
            return false;
        const auto tileCols = static_cast<unsigned int>(cols);
        const auto firstRow = static_cast<unsigned int>(low.y);
        const auto lastRow = static_cast<unsigned int>(std::max(low.y, high.y));
        const auto firstCol = static_cast<unsigned int>(low.x);
        const auto lastCol = static_cast<unsigned int>(std::max(low.x, high.x));
        for (unsigned int row = firstRow; row <= lastRow; ++row)
            for (unsigned int col = firstCol; col <= lastCol; ++col)
                if (!std::binary_search(m_groundFilled.begin(), m_groundFilled.end(), row * tileCols + col))
                    return false;
        return true;
    };
    m_terrain->appendTo(*list, m_terrainTexture, *camera(), covered);
}

} // namespace tamov
