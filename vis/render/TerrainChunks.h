#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tamov {

class Camera;
class Mesh;
class RenderList;
class Texture;

/// The terrain's height-field mesh cut into square chunks, each held at a few levels of detail: a
/// frame draws only the chunks in view, far ones coarser, and none that the caller reports covered
/// (by ground tiles drawn in their place). Every level keeps the chunk's border vertices that it
/// samples and hangs a skirt below its edges, so neighbours at different levels leave no gaps.
/// The vertices are those of the full mesh: the surface near the camera is unchanged. Render
/// thread only (GL context current).
class TerrainChunks : public std::enable_shared_from_this<TerrainChunks> {
public:
    /// Cells along a chunk's side.
    static constexpr unsigned int ChunkCells = 32;
    /// Level l takes every 2^l-th vertex.
    static constexpr unsigned int Levels = 4;
    /// Level 1 begins NearChunks chunk sides from the eye, each further level at twice the distance
    /// of the one before.
    static constexpr float NearChunks = 3.0f;

    /// Whether the rectangle from min to max (scene x and y) is covered and need not be drawn.
    using Covered = std::function<bool(const glm::vec2& min, const glm::vec2& max)>;

    /// From side x side interleaved vertices of 8 floats (position, normal, uv), rows of x values
    /// from low to high y, as HeightField::meshVtxBuf writes them; uploads at once.
    TerrainChunks(const float* vertices, unsigned int side);
    ~TerrainChunks();

    TerrainChunks(const TerrainChunks&) = delete;
    TerrainChunks& operator=(const TerrainChunks&) = delete;

    /// Appends one item per chunk in the camera's view and not covered, with texture, at the level
    /// its distance from the eye calls for. covered may be empty.
    void appendTo(RenderList& list, Texture* texture, const Camera& camera, const Covered& covered) const;

    unsigned int chunkCount() const { return static_cast<unsigned int>(m_chunks.size()); }
    /// The level a chunk whose nearest point lies distance from the eye is drawn at.
    unsigned int levelAt(float distance) const;
    /// The mesh of a chunk at a level, for tests; null out of range.
    const Mesh* mesh(unsigned int chunk, unsigned int level) const;

private:
    struct Chunk {
        glm::vec3 min{0.0f};
        glm::vec3 max{0.0f};
        std::array<std::unique_ptr<Mesh>, Levels> levels;
    };

    std::vector<Chunk> m_chunks;
    float m_chunkSize = 0.0f;
};

} // namespace tamov
