#include "core/scenario/TileManager.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"

#include <algorithm>
#include <cmath>

namespace tamov {

namespace {

// Tile count along one axis: ceil(extent / size) in single precision. Zero when the result is not
// a finite, non-negative number, so that degenerate tilings give an empty grid.
unsigned long long tileCount(float from, float to, float size)
{
    const float count = std::ceil((to - from) / size);
    if (!std::isfinite(count) || count < 0.0f)
        return 0;
    if (count > static_cast<float>(TileManager::MaxTiles))
        return TileManager::MaxTiles + 1;
    return static_cast<unsigned long long>(count);
}

// Widens range (lowest, highest) by another; an empty range (highest < lowest) is replaced.
void merge(float& lowest, float& highest, float otherLowest, float otherHighest)
{
    if (!(highest >= lowest)) {
        lowest = otherLowest;
        highest = otherHighest;
        return;
    }
    lowest = std::min(lowest, otherLowest);
    highest = std::max(highest, otherHighest);
}

} // namespace

TileManager::TileManager(const JsonNode& tiling)
{
    float size = 0.0f;
    glm::vec2 min(0.0f), max(0.0f);
    if (tiling.contains("size"))
        size = static_cast<float>(tiling["size"]);
    const JsonNode& minNode = tiling.contains("min") ? tiling["min"] : JsonNode::Null();
    if (minNode.contains("x") && minNode.contains("y"))
        min = glm::vec2(static_cast<float>(minNode["x"]), static_cast<float>(minNode["y"]));
    const JsonNode& maxNode = tiling.contains("max") ? tiling["max"] : JsonNode::Null();
    if (maxNode.contains("x") && maxNode.contains("y"))
        max = glm::vec2(static_cast<float>(maxNode["x"]), static_cast<float>(maxNode["y"]));
    setGrid(size, min, max);

    if (tiling.contains("layers") && tiling["layers"].isComplexType()) {
        for (const auto& [name, ranges] : tiling["layers"])
            layer(name.c_str())->readFromNode(ranges);
    }
    rebuildTiles();
}

TileManager::TileManager(float size, const glm::vec2& min, const glm::vec2& max)
{
    setGrid(size, min, max);
}

TileManager::~TileManager() = default;

void TileManager::setGrid(float size, const glm::vec2& min, const glm::vec2& max)
{
    m_size = size;
    m_min = glm::vec3(min, 1.0f);
    m_max = glm::vec3(max, -1.0f);
    m_rows = m_cols = 0;
    if (!(size > 0.0f) || !std::isfinite(size) || !(max.x >= min.x) || !(max.y >= min.y)) {
        Logger::Notify(Logger::Error, "Tiling specification is invalid.\n");
        return;
    }
    const unsigned long long cols = tileCount(min.x, max.x, size);
    const unsigned long long rows = tileCount(min.y, max.y, size);
    if (cols * rows > MaxTiles) {
        Logger::Notify(Logger::Error, "Tiling specification is invalid.\n");
        return;
    }
    m_cols = static_cast<unsigned int>(cols);
    m_rows = static_cast<unsigned int>(rows);
}

Layer* TileManager::layer(unsigned int i)
{
    if (i >= m_layers.size())
        return nullptr;
    return std::next(m_layers.begin(), i)->second.get();
}

bool TileManager::hasLayer(const char* name) const
{
    return name && m_layers.count(name) != 0;
}

Layer* TileManager::layer(const char* name)
{
    const std::string key = name ? name : "";
    auto found = m_layers.find(key);
    if (found != m_layers.end())
        return found->second.get();
    m_tiles.clear();
    return m_layers.emplace(key, std::make_unique<Layer>(key.c_str(), m_rows, m_cols)).first->second.get();
}

void TileManager::rebuildTiles()
{
    m_min.z = 1.0f;
    m_max.z = -1.0f;
    m_tiles.clear();
    m_tiles.reserve(static_cast<size_t>(m_rows) * m_cols);
    for (unsigned int r = 0; r < m_rows; ++r) {
        for (unsigned int c = 0; c < m_cols; ++c) {
            TileInfo tile;
            tile.row = r;
            tile.col = c;
            const float x0 = m_min.x + m_size * static_cast<float>(c);
            const float y0 = m_min.y + m_size * static_cast<float>(r);
            float lowest = 1.0f, highest = -1.0f;
            for (const auto& entry : m_layers) {
                float layerLowest, layerHighest;
                if (entry.second->get(r, c, layerLowest, layerHighest))
                    merge(lowest, highest, layerLowest, layerHighest);
            }
            if (highest >= lowest)
                merge(m_min.z, m_max.z, lowest, highest);
            tile.boxMin = glm::vec3(x0, y0, lowest);
            tile.boxMax = glm::vec3(x0 + m_size, y0 + m_size, highest);
            tile.centre = glm::vec2(x0 + m_size * 0.5f, y0 + m_size * 0.5f);
            m_tiles.push_back(tile);
        }
    }
}

bool TileManager::resetQuery(const Camera* camera)
{
    if (m_tiles.empty())
        rebuildTiles();
    m_cursor = 0;
    if (!camera)
        return false;

    const glm::vec3& eye = camera->getEye();
    m_candidates.clear();
    for (unsigned int i = 0; i < m_tiles.size(); ++i) {
        const TileInfo& tile = m_tiles[i];
        if (!camera->boxIntersectsFrustum(tile.boxMin, tile.boxMax))
            continue;
        const float dx = tile.centre.x - eye.x;
        const float dy = tile.centre.y - eye.y;
        m_candidates.emplace_back(std::sqrt(dx * dx + dy * dy), i);
    }
    // Ties keep tile order, so that an unchanged view gives an unchanged query.
    std::sort(m_candidates.begin(), m_candidates.end());

    bool changed = m_candidates.size() != m_query.size();
    for (size_t i = 0; !changed && i < m_candidates.size(); ++i) {
        const TileInfo& tile = m_tiles[m_candidates[i].second];
        changed = tile.row != m_query[i].row || tile.col != m_query[i].col;
    }
    if (changed) {
        m_query.clear();
        for (const auto& candidate : m_candidates)
            m_query.push_back(m_tiles[candidate.second]);
    }
    return changed;
}

bool TileManager::getNextTile(unsigned int& row, unsigned int& col)
{
    if (m_cursor >= m_query.size())
        return false;
    row = m_query[m_cursor].row;
    col = m_query[m_cursor].col;
    ++m_cursor;
    return true;
}

bool TileManager::isInQuery(unsigned int count, unsigned int row, unsigned int col) const
{
    const size_t end = std::min<size_t>(count, m_query.size());
    for (size_t i = 0; i < end; ++i) {
        if (m_query[i].row == row && m_query[i].col == col)
            return true;
    }
    return false;
}

bool TileManager::isVisible(const Camera* camera, unsigned int row, unsigned int col, const Layer* layer) const
{
    float lowest, highest;
    if (!camera || !layer || !layer->get(row, col, lowest, highest))
        return false;
    const float x0 = m_min.x + m_size * static_cast<float>(col);
    const float y0 = m_min.y + m_size * static_cast<float>(row);
    return camera->boxIntersectsFrustum(glm::vec3(x0, y0, lowest), glm::vec3(x0 + m_size, y0 + m_size, highest));
}

void TileManager::writeToNode(JsonNode& node) const
{
    node["size"] = m_size;
    node["min"]["x"] = m_min.x;
    node["min"]["y"] = m_min.y;
    node["max"]["x"] = m_max.x;
    node["max"]["y"] = m_max.y;
    for (const auto& [name, layer] : m_layers)
        layer->writeToNode(node["layers"][name.c_str()]);
}

} // namespace tamov
