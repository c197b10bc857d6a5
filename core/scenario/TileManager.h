#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tamov {

class Camera;
class JsonNode;
class Layer;
class Logger;

/// The tile grid of a scenario and its layers; answers which tiles a camera sees, nearest first.
/// The query descends a pyramid of height ranges, so that its cost follows the tiles in view, not
/// the size of the grid. Used on the frame-preparation (main) thread only.
class TileManager {
public:
    /// Grids with more tiles than this are refused as invalid: a hostile "tiling" must not make
    /// the viewer allocate and test millions of tiles every frame.
    static constexpr unsigned long long MaxTiles = 1u << 20;
    /// Tiles with content in all layers together, and layers, that a description may declare.
    static constexpr unsigned long long MaxLayerTiles = MaxTiles;
    static constexpr std::size_t MaxLayers = 1024;

    /// A tile of the query.
    struct TileRef {
        unsigned int row;
        unsigned int col;
        bool operator==(const TileRef& other) const { return row == other.row && col == other.col; }
    };

    /// Builds the grid and layers from a scenario's "tiling" member. A tiling without a positive,
    /// finite size, with max below min, or with too many tiles, yields an empty grid; layers beyond
    /// the limits leave the grid empty and withinLimits() false. What is refused is reported to log.
    TileManager(const JsonNode& tiling, Logger& log);
    TileManager(float size, const glm::vec2& min, const glm::vec2& max, Logger& log);
    ~TileManager();
    TileManager(const TileManager&) = delete;
    TileManager& operator=(const TileManager&) = delete;

    /// False when the description's layers were refused for their number or their tiles.
    bool withinLimits() const { return m_withinLimits; }

    /// x and y are the corners of the tiled area; z the overall height range, (1, -1) when empty.
    const glm::vec3& min() const { return m_min; }
    const glm::vec3& max() const { return m_max; }
    unsigned int rows() const { return m_rows; }
    unsigned int cols() const { return m_cols; }
    float tileSize() const { return m_size; }

    unsigned int layers() const { return static_cast<unsigned int>(m_layers.size()); }
    /// The i-th layer in byte-wise order of the names; null when i is out of range.
    Layer* layer(unsigned int i);
    const Layer* layer(unsigned int i) const;
    bool hasLayer(const char* name) const;
    /// The named layer, created empty when missing (which makes the next query rebuild the tiles).
    Layer* layer(const char* name);

    /// Lists the tiles inside the camera's frustum nearest first; true when the list changed.
    bool resetQuery(const Camera* camera);
    /// Hands out the query's tiles in order; false after the last one.
    bool getNextTile(unsigned int& row, unsigned int& col);
    /// Every tile of the last query, nearest first.
    const std::vector<TileRef>& query() const { return m_query; }
    /// Whether (row, col) is among the first count tiles of the query.
    bool isInQuery(unsigned int count, unsigned int row, unsigned int col) const;
    /// Whether the layer has content at (row, col) and its box meets the camera's frustum.
    bool isVisible(const Camera* camera, unsigned int row, unsigned int col, const Layer* layer) const;

    void writeToNode(JsonNode& node) const;

private:
    /// One level of the pyramid: a height range per block of 2^level x 2^level tiles.
    struct Level {
        unsigned int rows = 0;
        unsigned int cols = 0;
        std::vector<glm::vec2> ranges; // (lowest, highest); at level 0 as the layers give it
    };

    /// An invalid grid is reported to report, unless it is null.
    void setGrid(float size, const glm::vec2& min, const glm::vec2& max, Logger* report);
    void rebuildTiles();
    void visit(const Camera& camera, std::size_t level, unsigned int row, unsigned int col);

    float m_size = 0.0f;
    glm::vec3 m_min{0.0f, 0.0f, 1.0f};
    glm::vec3 m_max{0.0f, 0.0f, -1.0f};
    unsigned int m_rows = 0;
    unsigned int m_cols = 0;
    bool m_withinLimits = true;
    bool m_dirty = true;
    std::map<std::string, std::unique_ptr<Layer>> m_layers;
    std::vector<Level> m_levels; // level 0 is the tiles themselves
    std::vector<TileRef> m_query;
    size_t m_cursor = 0;
    // Scratch list of the frame's visible tiles (distance, row-major index), kept to avoid an
    // allocation per frame.
    std::vector<std::pair<float, unsigned int>> m_candidates;
};

} // namespace tamov
