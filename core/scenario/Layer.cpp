/*
 * Stores a rows by cols grid of height ranges sparsely: only tiles with content (highest at least
 * lowest) are kept, in a vector sorted by row-major index with one entry per index. set and get
 * locate tiles by binary search. The JSON form is a flat array holding a lowest and highest pair
 * for every tile, with (1, -1) marking a tile without content.
 */
#include "core/scenario/Layer.h"

#include "core/json/JsonNode.h"

#include <algorithm>

namespace tamov {

namespace {

// Written as a negation so that a NaN bound counts as no content.
bool hasContent(float lowest, float highest)
{
    return highest >= lowest;
}

// Orders tiles by index for lower_bound.
bool before(const Layer::Tile& tile, std::uint32_t index)
{
    return tile.index < index;
}

} // namespace

// A null name becomes empty.
Layer::Layer(const char* name, unsigned int rows, unsigned int cols)
    : m_name(name ? name : ""), m_rows(rows), m_cols(cols)
{
}

std::vector<Layer::Tile>::const_iterator Layer::find(std::uint32_t index) const
{
    // Needs m_tiles sorted by index; returns the first tile whose index is not below index, or
    // end.
    return std::lower_bound(m_tiles.begin(), m_tiles.end(), index, before);
}

void Layer::set(unsigned int row, unsigned int col, float lowest, float highest)
{
    if (row >= m_rows || col >= m_cols)
        return;
    // Multiplied in size_t, then narrowed: row 2, col 3 in a 5-column grid is 2 * 5 + 3 = 13.
    const auto index = static_cast<std::uint32_t>(static_cast<std::size_t>(row) * m_cols + col);
    // Row-major filling appends; anything else inserts in place.
    auto at = m_tiles.begin() + (find(index) - m_tiles.cbegin());
    const bool present = at != m_tiles.end() && at->index == index;
    // An empty range such as (1, -1) or any NaN removes the tile if present and otherwise changes
    // nothing.
    if (!hasContent(lowest, highest)) {
        if (present)
            m_tiles.erase(at);
    } else if (present) {
        at->lowest = lowest;
        at->highest = highest;
    } else {
        // Inserted before the first larger index, keeping the order find relies on.
        m_tiles.insert(at, Tile{index, lowest, highest});
    }
}

bool Layer::get(unsigned int row, unsigned int col, float& lowest, float& highest) const
{
    if (row >= m_rows || col >= m_cols)
        return false;
    const auto index = static_cast<std::uint32_t>(static_cast<std::size_t>(row) * m_cols + col);
    const auto at = find(index);
    // An absent tile returns false and leaves lowest and highest untouched.
    if (at == m_tiles.end() || at->index != index)
        return false;
    lowest = at->lowest;
    highest = at->highest;
    return true;
}

void Layer::readFromNode(const JsonNode& node)
{
    // Cleared first, so a node that is not an array leaves the layer empty.
    m_tiles.clear();
    if (!node.isArrayType())
        return;
    const std::size_t grid = static_cast<std::size_t>(m_rows) * m_cols;
    // Pairs in the array, an odd final element counting as a pair, capped at the grid size: 5
    // elements in a 2 by 2 grid give 3 tiles.
    const std::size_t count = std::min<std::size_t>(grid, (static_cast<std::size_t>(node.size()) + 1) / 2);
    for (std::size_t t = 0; t < count; ++t) {
        float range[2] = {1.0f, -1.0f}; // a missing element leaves the tile empty
        for (unsigned int k = 0; k < 2; ++k) {
            const std::size_t j = 2 * t + k;
            if (j >= node.size())
                break;
            const JsonNode& element = node[static_cast<unsigned int>(j)];
            // An invalid element keeps its default.
            if (element.isValid())
                range[k] = static_cast<float>(element);
        }
        // Tiles are appended in increasing t, so the sorted order holds without inserting.
        if (hasContent(range[0], range[1]))
            m_tiles.push_back(Tile{static_cast<std::uint32_t>(t), range[0], range[1]});
    }
}

void Layer::writeToNode(JsonNode& node) const
{
    // Every tile of the grid in row-major order, (1, -1) for those without content, as read.
    const std::size_t grid = static_cast<std::size_t>(m_rows) * m_cols;
    // Walks the sorted tiles in step with t, advancing only on a match.
    auto next = m_tiles.begin();
    for (std::size_t t = 0; t < grid; ++t) {
        float lowest = 1.0f, highest = -1.0f;
        if (next != m_tiles.end() && next->index == t) {
            lowest = next->lowest;
            highest = next->highest;
            ++next;
        }
        // Writes every tile, so the array always holds 2 * rows * cols numbers.
        node[static_cast<unsigned int>(2 * t)] = lowest;
        node[static_cast<unsigned int>(2 * t + 1)] = highest;
    }
}

} // namespace tamov
