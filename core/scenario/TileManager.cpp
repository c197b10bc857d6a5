/*
 * Builds a grid of square tiles from a JSON tiling or from explicit bounds, and keeps named Layers
 * in a map sorted by name. rebuildTiles derives a pyramid of height ranges: level 0 holds one
 * range per tile, merged from all layers, and each coarser level halves the rows and columns.
 * resetQuery first rebuilds the pyramid if a grid or layer change marked it dirty. It then culls
 * blocks from the coarsest level down, sorts the visible tiles by distance from the eye and stores
 * them as the query. getNextTile and isInQuery read that query, so they follow a resetQuery call.
 */
#include "core/scenario/TileManager.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tamov {

namespace {

// Tile count along one axis: ceil(extent / size) in single precision. Zero when the result is not
// a finite, non-negative number, so that degenerate tilings give an empty grid.
unsigned long long tileCount(float from, float to, float size)
{
    // Example: from 0 to 10 with size 4 gives ceil(2.5) = 3 tiles; equal bounds give 0.
    const float count = std::ceil((to - from) / size);
    if (!std::isfinite(count) || count < 0.0f)
        return 0;
    // Capping here keeps the float-to-integer conversion in range while still exceeding the limit.
    if (count > static_cast<float>(TileManager::MaxTiles))
        return TileManager::MaxTiles + 1;
    return static_cast<unsigned long long>(count);
}

// Widens range (lowest, highest) by another; an empty range (highest < lowest) is replaced.
void merge(float& lowest, float& highest, float otherLowest, float otherHighest)
{
    // Written as a negated comparison so that NaN bounds and the (1, -1) marker both count as
    // empty.
    if (!(highest >= lowest)) {
        lowest = otherLowest;
        highest = otherHighest;
        return;
    }
    lowest = std::min(lowest, otherLowest);
    highest = std::max(highest, otherHighest);
}

} // namespace

// Missing keys leave size 0 or the origin as a bound, which setGrid rejects or uses as given.
TileManager::TileManager(const JsonNode& tiling, Logger& log)
{
    float size = 0.0f;
    glm::vec2 min(0.0f), max(0.0f);
    if (tiling.contains("size"))
        size = static_cast<float>(tiling["size"]);
    // An absent object is looked up through JsonNode::Null(), so one x/y test covers both cases.
    const JsonNode& minNode = tiling.contains("min") ? tiling["min"] : JsonNode::Null();
    if (minNode.contains("x") && minNode.contains("y"))
        min = glm::vec2(static_cast<float>(minNode["x"]), static_cast<float>(minNode["y"]));
    const JsonNode& maxNode = tiling.contains("max") ? tiling["max"] : JsonNode::Null();
    if (maxNode.contains("x") && maxNode.contains("y"))
        max = glm::vec2(static_cast<float>(maxNode["x"]), static_cast<float>(maxNode["y"]));
    setGrid(size, min, max, &log);

    if (tiling.contains("layers") && tiling["layers"].isComplexType()) {
        const JsonNode& layers = tiling["layers"];
        unsigned long long tiles = 0;
        for (const auto& [name, ranges] : layers) {
            // A name that is already present does not count as a new layer, so repeated keys never
            // trip the layer limit.
            if (m_layers.size() >= MaxLayers && !hasLayer(name.c_str())) {
                m_withinLimits = false;
                break;
            }
            // The new layer is sized to the grid set just above, so setGrid must run before any
            // layer is created.
            Layer* added = layer(name.c_str());
            added->readFromNode(ranges);
            tiles += added->tileCount();
            if (tiles > MaxLayerTiles) {
                m_withinLimits = false;
                break;
            }
        }
        // On overflow, every layer is dropped and the grid is emptied without a second message,
        // leaving a usable manager with nothing to query.
        if (!m_withinLimits) {
            log.error("Tiling exceeds the viewer's limits: more than 1024 layers or more than "
                      "1048576 tiles with content in all layers together.\n");
            m_layers.clear();
            setGrid(0.0f, glm::vec2(0.0f), glm::vec2(0.0f), nullptr);
        }
    }
    // Builds the levels at once; the other constructor leaves them for the first resetQuery.
    rebuildTiles();
}

TileManager::TileManager(float size, const glm::vec2& min, const glm::vec2& max, Logger& log)
{
    setGrid(size, min, max, &log);
}

TileManager::~TileManager() = default;

// The grid is reset before validation, so any early return leaves 0 rows and 0 columns. The z
// bounds start as the empty range (1, -1) until rebuildTiles fills them. Example: size 4, min (0,
// 0) and max (10, 6) give 3 columns and 2 rows.
void TileManager::setGrid(float size, const glm::vec2& min, const glm::vec2& max, Logger* report)
{
    m_size = size;
    m_min = glm::vec3(min, 1.0f);
    m_max = glm::vec3(max, -1.0f);
    m_rows = m_cols = 0;
    m_dirty = true;
    // The negated comparisons also reject NaN bounds and sizes.
    if (!(size > 0.0f) || !std::isfinite(size) || !(max.x >= min.x) || !(max.y >= min.y)) {
        if (report)
            report->error("Tiling specification is invalid.\n");
        return;
    }
    const unsigned long long cols = tileCount(min.x, max.x, size);
    const unsigned long long rows = tileCount(min.y, max.y, size);
    if (cols * rows > MaxTiles) {
        if (report)
            report->error("Tiling specification is invalid.\n");
        return;
    }
    m_cols = static_cast<unsigned int>(cols);
    m_rows = static_cast<unsigned int>(rows);
}

Layer* TileManager::layer(unsigned int i)
{
    return const_cast<Layer*>(std::as_const(*this).layer(i));
}

// Indexes layers in name order; std::next makes this linear in i.
const Layer* TileManager::layer(unsigned int i) const
{
    if (i >= m_layers.size())
        return nullptr;
    return std::next(m_layers.begin(), i)->second.get();
}

bool TileManager::hasLayer(const char* name) const
{
    // A null name is never reported present, although layer(const char*) stores it under the empty
    // name.
    return name && m_layers.count(name) != 0;
}

Layer* TileManager::layer(const char* name)
{
    const std::string key = name ? name : "";
    auto found = m_layers.find(key);
    if (found != m_layers.end())
        return found->second.get();
    // A new layer marks the pyramid dirty, so the next resetQuery rebuilds it.
    m_dirty = true;
    return m_layers.emplace(key, std::make_unique<Layer>(key.c_str(), m_rows, m_cols)).first->second.get();
}

void TileManager::rebuildTiles()
{
    m_dirty = false;
    m_min.z = 1.0f;
    m_max.z = -1.0f;
    m_levels.clear();
    // With an empty grid no level exists, and resetQuery then finds no tiles.
    if (m_rows == 0 || m_cols == 0)
        return;

    // Level 0: each tile's range, the union of its layers' ranges ((1, -1) without content).
    Level tiles;
    tiles.rows = m_rows;
    tiles.cols = m_cols;
    // Tiles are stored row-major (row * cols + col); a layer tile whose index falls outside this
    // array is skipped.
    tiles.ranges.assign(static_cast<std::size_t>(m_rows) * m_cols, glm::vec2(1.0f, -1.0f));
    for (const auto& entry : m_layers) {
        for (const Layer::Tile& tile : entry.second->tiles()) {
            if (tile.index >= tiles.ranges.size())
                continue;
            glm::vec2& range = tiles.ranges[tile.index];
            merge(range.x, range.y, tile.lowest, tile.highest);
        }
    }
    // The overall z bounds take in only tiles with content; the (1, -1) marker is left out.
    for (const glm::vec2& range : tiles.ranges)
        if (range.y >= range.x)
            merge(m_min.z, m_max.z, range.x, range.y);
    m_levels.push_back(std::move(tiles));

    // Coarser levels hold a range that surely contains every corner below: a tile without content
    // is tested with its corners at heights 1 and -1.
    while (m_levels.back().rows > 1 || m_levels.back().cols > 1) {
        const Level& fine = m_levels.back();
        Level coarse;
        // Rounding up gives an odd last row or column a block of its own. Example: 5×3 becomes
        // 3×2, then 2×1, then 1×1.
        coarse.rows = (fine.rows + 1) / 2;
        coarse.cols = (fine.cols + 1) / 2;
        coarse.ranges.assign(
            static_cast<std::size_t>(coarse.rows) * coarse.cols,
            glm::vec2(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()));
        for (unsigned int r = 0; r < fine.rows; ++r) {
            for (unsigned int c = 0; c < fine.cols; ++c) {
                const glm::vec2& range = fine.ranges[static_cast<std::size_t>(r) * fine.cols + c];
                glm::vec2& block = coarse.ranges[static_cast<std::size_t>(r / 2) * coarse.cols + c / 2];
                // Both ends of every range are taken, so an inverted empty range widens the block
                // to cover its corners rather than being ignored.
                block.x = std::min({block.x, range.x, range.y});
                block.y = std::max({block.y, range.x, range.y});
            }
        }
        m_levels.push_back(std::move(coarse));
    }
}

// Descends from a block to its up to four children only while the block's box meets the frustum;
// at level 0 it records the tile as a candidate.
void TileManager::visit(const Camera& camera, std::size_t level, unsigned int row, unsigned int col)
{
    const Level& at = m_levels[level];
    const glm::vec2& range = at.ranges[static_cast<std::size_t>(row) * at.cols + col];
    if (level == 0) {
        // Exactly the test of one tile's box, as isVisible does it for a layer.
        const float x0 = m_min.x + m_size * static_cast<float>(col);
        const float y0 = m_min.y + m_size * static_cast<float>(row);
        if (!camera.boxIntersectsFrustum(glm::vec3(x0, y0, range.x), glm::vec3(x0 + m_size, y0 + m_size, range.y)))
            return;
        const glm::vec3& eye = camera.getEye();
        const float dx = x0 + m_size * 0.5f - eye.x;
        const float dy = y0 + m_size * 0.5f - eye.y;
        // The key is the horizontal distance from the eye to the tile centre, paired with the tile
        // index so the sort can break ties.
        m_candidates.emplace_back(std::sqrt(dx * dx + dy * dy), row * m_cols + col);
        return;
    }
    // The block's box, widened a little so that rounding cannot cut off a tile on its border.
    const unsigned int first = 1u << level;
    const float span = m_size * static_cast<float>(first);
    const float magnitude = std::max({std::fabs(m_min.x), std::fabs(m_min.y), std::fabs(m_max.x), std::fabs(m_max.y)});
    // The margin grows with both tile size and coordinate magnitude. Example: size 10 and a
    // largest bound of 1000 give 0.1 + 0.01 = 0.11.
    const float margin = m_size * 0.01f + magnitude * 1e-5f;
    const float zMargin = 0.01f * (1.0f + std::max(std::fabs(range.x), std::fabs(range.y)));
    const glm::vec3 lowCorner(m_min.x + span * static_cast<float>(col) - margin,
                              m_min.y + span * static_cast<float>(row) - margin, range.x - zMargin);
    const glm::vec3 highCorner(lowCorner.x + span + 2.0f * margin, lowCorner.y + span + 2.0f * margin,
                               range.y + zMargin);
    if (!camera.boxIntersectsFrustum(lowCorner, highCorner))
        return;
    const Level& finer = m_levels[level - 1];
    // Child ranges are clipped to the finer level's size, because an odd edge block has fewer
    // children.
    for (unsigned int r = 2 * row; r < std::min(2 * row + 2, finer.rows); ++r)
        for (unsigned int c = 2 * col; c < std::min(2 * col + 2, finer.cols); ++c)
            visit(camera, level - 1, r, c);
}

// The cursor is reset even for a null camera, which returns false and leaves the previous query to
// be replayed.
bool TileManager::resetQuery(const Camera* camera)
{
    if (m_dirty)
        rebuildTiles();
    m_cursor = 0;
    if (!camera)
        return false;

    m_candidates.clear();
    // Culling starts at the single block of the coarsest level.
    if (!m_levels.empty())
        visit(*camera, m_levels.size() - 1, 0, 0);
    // Ties keep tile order, so that an unchanged view gives an unchanged query.
    std::sort(m_candidates.begin(), m_candidates.end());

    // The stored query is rewritten only when the new ordered list differs, and the return value
    // says whether it did.
    bool changed = m_candidates.size() != m_query.size();
    for (size_t i = 0; !changed && i < m_candidates.size(); ++i) {
        const unsigned int index = m_candidates[i].second;
        // m_cols is nonzero here, since candidates exist only for a non-empty grid.
        changed = !(TileRef{index / m_cols, index % m_cols} == m_query[i]);
    }
    if (changed) {
        m_query.clear();
        for (const auto& candidate : m_candidates)
            m_query.push_back(TileRef{candidate.second / m_cols, candidate.second % m_cols});
    }
    return changed;
}

// Yields the query nearest first and returns false once exhausted, until the next resetQuery.
bool TileManager::getNextTile(unsigned int& row, unsigned int& col)
{
    if (m_cursor >= m_query.size())
        return false;
    row = m_query[m_cursor].row;
    col = m_query[m_cursor].col;
    ++m_cursor;
    return true;
}

// Looks only at the count nearest entries of the query, with a linear scan.
bool TileManager::isInQuery(unsigned int count, unsigned int row, unsigned int col) const
{
    const size_t end = std::min<size_t>(count, m_query.size());
    for (size_t i = 0; i < end; ++i) {
        if (m_query[i].row == row && m_query[i].col == col)
            return true;
    }
    return false;
}

// Unlike the pyramid, this uses only the given layer's range for the tile; it returns false when
// layer->get fails.
bool TileManager::isVisible(const Camera* camera, unsigned int row, unsigned int col, const Layer* layer) const
{
    float lowest, highest;
    if (!camera || !layer || !layer->get(row, col, lowest, highest))
        return false;
    const float x0 = m_min.x + m_size * static_cast<float>(col);
    const float y0 = m_min.y + m_size * static_cast<float>(row);
    return camera->boxIntersectsFrustum(glm::vec3(x0, y0, lowest), glm::vec3(x0 + m_size, y0 + m_size, highest));
}

// Writes the same keys the JSON constructor reads. The z bounds are not written, and layers are
// nested under "layers" by name.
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
