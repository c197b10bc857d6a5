#pragma once

#include <string>
#include <vector>

namespace tamov {

class JsonNode;

/// One layer of the tile grid: the height range of every tile and two display flags.
/// Used on the frame-preparation (main) thread only.
class Layer {
public:
    Layer(const char* name, unsigned int rows, unsigned int cols);

    const std::string& name() const { return m_name; }
    unsigned int rows() const { return m_rows; }
    unsigned int cols() const { return m_cols; }

    /// Stores the range of one tile; a tile outside the grid is ignored.
    void set(unsigned int row, unsigned int col, float lowest, float highest);
    /// False (outputs untouched) when the tile has no content or lies outside the grid.
    bool get(unsigned int row, unsigned int col, float& lowest, float& highest) const;

    /// Reads lowest, highest for tile 0, 1, ... in row-major order; missing elements stay empty.
    void readFromNode(const JsonNode& node);
    void writeToNode(JsonNode& node) const;

    bool visible = true;
    /// Drawn on every visible tile, not only those of the query ("_LANDMARKS", "_ARCH_MODELS").
    bool alwaysDraw = false;

private:
    std::string m_name;
    unsigned int m_rows;
    unsigned int m_cols;
    std::vector<float> m_ranges; // lowest, highest per tile; (1, -1) marks a tile without content
};

} // namespace tamov
