#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamov {

class JsonNode;

/// One layer of the tile grid: the height range of every tile with content and two display flags.
/// Only tiles with content cost memory, so that a description may name many sparse layers over a
/// large grid. Used on the frame-preparation (main) thread only.
class Layer {
public:
    /// A tile with content: its row-major index in the grid and its height range.
    struct Tile {
        std::uint32_t index;
        float lowest;
        float highest;
    };

    Layer(const char* name, unsigned int rows, unsigned int cols);

    const std::string& name() const { return m_name; }
    unsigned int rows() const { return m_rows; }
    unsigned int cols() const { return m_cols; }

    /// Stores the range of one tile; a tile outside the grid is ignored, and an empty range
    /// (highest below lowest, or NaN) removes the tile's content.
    void set(unsigned int row, unsigned int col, float lowest, float highest);
    /// False (outputs untouched) when the tile has no content or lies outside the grid.
    bool get(unsigned int row, unsigned int col, float& lowest, float& highest) const;
    /// The tiles with content, ascending by index.
    const std::vector<Tile>& tiles() const { return m_tiles; }
    /// Number of tiles with content.
    std::size_t tileCount() const { return m_tiles.size(); }

    /// Reads lowest, highest for tile 0, 1, ... in row-major order; missing elements stay empty.
    void readFromNode(const JsonNode& node);
    void writeToNode(JsonNode& node) const;

    bool visible = true;
    /// Drawn on every visible tile, not only those of the query ("_LANDMARKS", "_ARCH_MODELS").
    bool alwaysDraw = false;

private:
    std::vector<Tile>::const_iterator find(std::uint32_t index) const;

    std::string m_name;
    unsigned int m_rows;
    unsigned int m_cols;
    std::vector<Tile> m_tiles; // ascending by index; only ranges with highest >= lowest
};

} // namespace tamov
