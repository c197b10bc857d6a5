/*
 * Cuts a square height-field grid into square chunks, builds one uploaded mesh per detail level
 * for each chunk, then lists the visible chunks at a level chosen by distance. The constructor
 * reads side x side vertices of eight floats each, x, y, z first, in row-major order. It records
 * each chunk's bounding box, and for level n it keeps every 2^n-th grid vertex plus the chunk's
 * far edge. Each level mesh gets skirts hanging below its four edges, so cracks between neighbours
 * at different levels stay hidden. appendTo culls by the frustum and the caller's covered test,
 * then picks a level with levelAt from the eye's distance to the box.
 */
#include "vis/render/TerrainChunks.h"

#include "core/camera/Camera.h"
#include "vis/mesh/Mesh.h"
#include "vis/render/RenderItem.h"
#include "vis/render/RenderList.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tamov {

namespace {

// Floats per vertex in both the input grid and every chunk mesh; floats 0 to 2 are x, y and z.
constexpr unsigned int FloatsPerVertex = 8;
// Position, normal and uv, as the height field writes them.
constexpr unsigned char PositionNormalUv = 11;

// a, a + step, ... and always b.
std::vector<unsigned int> samples(unsigned int a, unsigned int b, unsigned int step)
{
    // With a = 0, b = 5 and step 2 the result is 0, 2, 4, 5, so the last gap can be shorter than
    // step. With b = 4 it is 0, 2, 4, with b pushed once, and a == b gives just b.
    std::vector<unsigned int> out;
    for (unsigned int v = a; v < b; v += step)
        out.push_back(v);
    out.push_back(b);
    return out;
}

// A vertical strip hanging skirtDepth below the edge through the grid vertices edge (indices into
// out's vertices, in order), facing outwards: to the right of the direction of travel when
// seen from above unless reversed.
void addSkirt(std::vector<float>& vertices, std::vector<std::uint16_t>& indices, const std::vector<unsigned int>& edge,
              float skirtDepth, bool reversed)
{
    // base is the index of the first copied vertex; the copy of edge[k] lands at base + k.
    const unsigned int base = static_cast<unsigned int>(vertices.size() / FloatsPerVertex);
    for (unsigned int top : edge) {
        const std::size_t at = std::size_t(top) * FloatsPerVertex;
        for (unsigned int f = 0; f < FloatsPerVertex; ++f)
            vertices.push_back(vertices[at + f]);
        // Only the copy's z is lowered; its normal and uv stay those of the top vertex.
        vertices[vertices.size() - FloatsPerVertex + 2] -= skirtDepth;
    }
    for (std::size_t k = 0; k + 1 < edge.size(); ++k) {
        const unsigned int t0 = edge[k], t1 = edge[k + 1];
        const unsigned int b0 = base + static_cast<unsigned int>(k), b1 = b0 + 1;
        // Each segment of the edge becomes two triangles between the top pair and the lowered
        // pair; flipped reverses their winding.
        const unsigned int quad[6] = {t0, b0, b1, t0, b1, t1};
        const unsigned int flipped[6] = {t0, b1, b0, t0, t1, b1};
        for (unsigned int i : reversed ? flipped : quad)
            indices.push_back(static_cast<std::uint16_t>(i));
    }
}

} // namespace

TerrainChunks::TerrainChunks(const float* vertices, unsigned int side)
{
    // A null grid, or one with fewer than two vertices per side, leaves no chunks, so appendTo
    // lists nothing and mesh returns null.
    if (!vertices || side < 2)
        return;
    const auto vertex = [&](unsigned int x, unsigned int y) {
        return vertices + (std::size_t(y) * side + x) * FloatsPerVertex;
    };
    const unsigned int cells = side - 1;
    // World size of one chunk: the larger of the grid's x and y extents times the share of cells
    // one chunk spans. A grid 1000 units across with 100 cells and chunks of 20 cells gives 1000 x
    // 20 / 100 = 200; a grid of fewer cells than ChunkCells makes the chunk the whole extent.
    m_chunkSize = std::max(std::fabs(vertex(cells, 0)[0] - vertex(0, 0)[0]),
                           std::fabs(vertex(0, cells)[1] - vertex(0, 0)[1])) *
                  static_cast<float>(std::min(ChunkCells, cells)) / static_cast<float>(cells);

    // Chunks start every ChunkCells cells; x1 and y1 clip the last column and row of chunks to the
    // grid, so those chunks can be narrower.
    for (unsigned int y0 = 0; y0 < cells; y0 += ChunkCells) {
        for (unsigned int x0 = 0; x0 < cells; x0 += ChunkCells) {
            const unsigned int x1 = std::min(x0 + ChunkCells, cells);
            const unsigned int y1 = std::min(y0 + ChunkCells, cells);
            Chunk chunk;
            chunk.min = glm::vec3(vertex(x0, y0)[0], vertex(x0, y0)[1], vertex(x0, y0)[2]);
            chunk.max = chunk.min;
            // The bounds are inclusive, so a chunk shares its boundary vertices with its
            // neighbours.
            for (unsigned int y = y0; y <= y1; ++y) {
                for (unsigned int x = x0; x <= x1; ++x) {
                    const glm::vec3 p(vertex(x, y)[0], vertex(x, y)[1], vertex(x, y)[2]);
                    chunk.min = glm::min(chunk.min, p);
                    chunk.max = glm::max(chunk.max, p);
                }
            }
            // Deeper than any edge of a coarser level can stray from the finer one beside it.
            const float cell = m_chunkSize / static_cast<float>(ChunkCells);
            const float skirtDepth = chunk.max.z - chunk.min.z + cell;
            // The box is lowered to include the skirts for culling: heights 10 to 30 with cells of
            // 5 units give skirts 25 deep and a box bottom of -15.
            chunk.min.z -= skirtDepth;

            for (unsigned int level = 0; level < Levels; ++level) {
                // Level n keeps every 2^n-th grid line plus the chunk's last one, so level 0 is
                // the full grid.
                const std::vector<unsigned int> xs = samples(x0, x1, 1u << level);
                const std::vector<unsigned int> ys = samples(y0, y1, 1u << level);
                const unsigned int nx = static_cast<unsigned int>(xs.size());
                const unsigned int ny = static_cast<unsigned int>(ys.size());
                std::vector<float> data;
                // Room for the level grid plus one copied vertex per edge vertex, 2 x (nx + ny) in
                // all.
                data.reserve((std::size_t(nx) * ny + 2 * (nx + ny)) * FloatsPerVertex);
                for (unsigned int y : ys)
                    for (unsigned int x : xs)
                        data.insert(data.end(), vertex(x, y), vertex(x, y) + FloatsPerVertex);
                std::vector<std::uint16_t> indices;
                for (unsigned int j = 0; j + 1 < ny; ++j) {
                    for (unsigned int i = 0; i + 1 < nx; ++i) {
                        // a is the cell's lower-left vertex in the level grid; both triangles
                        // share the diagonal from a to a + nx + 1.
                        const unsigned int a = j * nx + i;
                        for (unsigned int corner : {a, a + 1, a + nx + 1, a, a + nx + 1, a + nx})
                            indices.push_back(static_cast<std::uint16_t>(corner));
                    }
                }
                // All four edges list vertices along increasing x or y, so north and west need the
                // reversed winding to face outwards like south and east.
                std::vector<unsigned int> south, north, west, east;
                for (unsigned int i = 0; i < nx; ++i) {
                    south.push_back(i);
                    north.push_back((ny - 1) * nx + i);
                }
                for (unsigned int j = 0; j < ny; ++j) {
                    west.push_back(j * nx);
                    east.push_back(j * nx + nx - 1);
                }
                addSkirt(data, indices, south, skirtDepth, false);
                addSkirt(data, indices, east, skirtDepth, false);
                addSkirt(data, indices, north, skirtDepth, true);
                addSkirt(data, indices, west, skirtDepth, true);

                auto mesh = std::make_unique<Mesh>();
                // Indices are stored as 16-bit values, so each level mesh, skirts included, must
                // keep its vertex count within that range.
                mesh->setIndices(static_cast<int>(indices.size() / 3), indices.data());
                mesh->setInterleavedVertexData(PositionNormalUv, static_cast<int>(data.size() / FloatsPerVertex),
                                               data.data());
                mesh->upload();
                chunk.levels[level] = std::move(mesh);
            }
            m_chunks.push_back(std::move(chunk));
        }
    }
}

TerrainChunks::~TerrainChunks() = default;

unsigned int TerrainChunks::levelAt(float distance) const
{
    // Level 0 holds up to NearChunks chunk sizes, and each further level doubles the limit. With
    // NearChunks 2 and chunks of 100, distances below 200 give level 0, below 400 level 1 and
    // below 800 level 2, always capped at Levels - 1.
    float limit = NearChunks * m_chunkSize;
    unsigned int level = 0;
    while (level + 1 < Levels && distance >= limit) {
        ++level;
        limit *= 2.0f;
    }
    return level;
}

const Mesh* TerrainChunks::mesh(unsigned int chunk, unsigned int level) const
{
    // A chunk or level out of range gives null.
    if (chunk >= m_chunks.size() || level >= Levels)
        return nullptr;
    return m_chunks[chunk].levels[level].get();
}

void TerrainChunks::appendTo(RenderList& list, Texture* texture, const Camera& camera, const Covered& covered) const
{
    const glm::vec3& eye = camera.getEye();
    for (const Chunk& chunk : m_chunks) {
        if (!camera.boxIntersectsFrustum(chunk.min, chunk.max))
            continue;
        // covered receives the box's xy corners; an empty function covers nothing.
        if (covered && covered(glm::vec2(chunk.min), glm::vec2(chunk.max)))
            continue;
        // Clamping the eye into the box gives the box's nearest point, so the distance is 0 when
        // the eye is inside the box.
        const float distance = glm::distance(eye, glm::clamp(eye, chunk.min, chunk.max));
        RenderItem item;
        // The item's mesh pointer is not owned by the item; it is tied to this object through
        // weak_from_this.
        item.mesh = GuardedPtr<Mesh>(chunk.levels[levelAt(distance)].get(), weak_from_this());
        item.texture = texture;
        list.add(item);
    }
}

} // namespace tamov
