#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamov {

/// Triangles indexed with 32 bits rewritten for a GL without GL_UNSIGNED_INT indices (WebGL 1 on
/// many phones): consecutive runs of triangles ("pieces"), each with its own copy of the vertices
/// it uses, so that 16-bit indices relative to the piece's first vertex reach them all. The
/// triangle order, and so every index position, stays as it was. Pure functions; any thread.
class MeshPieces {
public:
    /// Vertices one piece may hold: what a 16-bit index reaches.
    static constexpr std::uint32_t MaxVertices = 0x10000;

    struct Piece {
        std::int32_t firstIndex = 0;  // index position of the piece's first triangle
        std::int32_t indexCount = 0;  // index positions of its triangles
        std::int32_t firstVertex = 0; // where its vertices start in the rewritten vertices
    };

    /// vertices: vertexCount vertices of stride floats; indices: whole triangles, every index below
    /// vertexCount (the mesh drops other triangles first). Fills the rewritten vertices (same stride),
    /// the indices relative to each piece, and the pieces in order.
    static void Split(const float* vertices, std::size_t vertexCount, std::size_t stride,
                      const std::vector<std::uint32_t>& indices, std::vector<float>& outVertices,
                      std::vector<std::uint16_t>& outIndices, std::vector<Piece>& pieces);
};

} // namespace tamov
