#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamov {

class Camera;
class JsonNode;
class Layer;

/// The tile grid of a scenario and its layers; answers which tiles a camera sees, nearest first.
/// Used on the frame-preparation (main) thread only.
class TileManager {
public:
    /// Grids with more tiles than this are refused as invalid: a hostile "tiling" must not make
    /// the viewer allocate and test millions of tiles per layer every frame.
    static constexpr unsigned long long MaxTiles = 1u << 20;

    /// Builds the grid and layers from a scenario's "tiling" member. A tiling without a positive,
    /// finite size, with max below min, or with too many tiles, yields an empty grid.
    explicit TileManager(const JsonNode& tiling);
    TileManager(float size, const glm::vec2& min, const glm::vec2& max);
    ~TileManager();
    TileManager(const TileManager&) = delete;
    TileManager& operator=(const TileManager&) = delete;

    /// x and y are the corners of the tiled area; z the overall height range, (1, -1) when empty.
    const glm::vec3& min() const { return m_min; }
    const glm::vec3& max() const { return m_max; }
    unsigned int rows() const { return m_rows; }
    unsigned int cols() const { return m_cols; }
    float tileSize() const { return m_size; }

    unsigned int layers() const { return static_cast<unsigned int>(m_layers.size()); }
    /// The i-th layer in byte-wise order of the names; null when i is out of range.
    Layer* layer(unsigned int i);
    bool hasLayer(const char* name) const;
    /// The named layer, created empty when missing (which makes the next query rebuild the tiles).
    Layer* layer(const char* name);

    /// Lists the tiles inside the camera's frustum nearest first; true when the list changed.
    bool resetQuery(const Camera* camera);
    /// Hands out the query's tiles in order; false after the last one.
    bool getNextTile(unsigned int& row, unsigned int& col);
    /// Whether (row, col) is among the first count tiles of the query.
    bool isInQuery(unsigned int count, unsigned int row, unsigned int col) const;
    /// Whether the layer has content at (row, col) and its box meets the camera's frustum.
    bool isVisible(const Camera* camera, unsigned int row, unsigned int col, const Layer* layer) const;

    void writeToNode(JsonNode& node) const;

private:
    struct TileInfo {
        unsigned int row = 0;
        unsigned int col = 0;
        glm::vec3 boxMin{0.0f};
        glm::vec3 boxMax{0.0f};
        glm::vec2 centre{0.0f};
    };

    void setGrid(float size, const glm::vec2& min, const glm::vec2& max);
    void rebuildTiles();

    float m_size = 0.0f;
    glm::vec3 m_min{0.0f, 0.0f, 1.0f};
    glm::vec3 m_max{0.0f, 0.0f, -1.0f};
    unsigned int m_rows = 0;
    unsigned int m_cols = 0;
    std::map<std::string, std::unique_ptr<Layer>> m_layers;
    std::vector<TileInfo> m_tiles;
    std::vector<TileInfo> m_query;
    size_t m_cursor = 0;
    // Scratch list of the frame's visible tiles, kept to avoid an allocation per frame.
    std::vector<std::pair<float, unsigned int>> m_candidates;
};

} // namespace tamov
