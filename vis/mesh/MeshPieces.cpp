/*
 * Rewrites 32-bit-indexed triangles into consecutive pieces of at most MaxVertices copied vertices
 * each, walking the triangles once in order. Each source vertex remembers the piece that last
 * copied it and its local number there, so a vertex shared within a piece is copied once, while
 * one used again by a later piece is copied again.
 */
#include "vis/mesh/MeshPieces.h"

#include <algorithm>

namespace tamov {

void MeshPieces::Split(const float* vertices, std::size_t vertexCount, std::size_t stride,
                       const std::vector<std::uint32_t>& indices, std::vector<float>& outVertices,
                       std::vector<std::uint16_t>& outIndices, std::vector<Piece>& pieces)
{
    outVertices.clear();
    outIndices.clear();
    pieces.clear();
    // Trailing indices that make no whole triangle are ignored.
    const std::size_t whole = indices.size() / 3 * 3;
    if (vertexCount == 0 || stride == 0)
        return;
    outIndices.reserve(whole);
    // An index past the last vertex is read as the last vertex, so takenBy, local and the copy
    // stay in bounds.
    const auto last = static_cast<std::uint32_t>(std::min<std::size_t>(vertexCount - 1, 0xFFFFFFFFu));
    // Per source vertex: the piece that last took it (1-based, 0: none yet) and its place there.
    std::vector<std::uint32_t> takenBy(vertexCount, 0);
    std::vector<std::uint16_t> local(vertexCount, 0);
    std::uint32_t pieceVertices = 0;
    for (std::size_t t = 0; t < whole; t += 3) {
        const std::uint32_t* triangle = &indices[t];
        const auto number = static_cast<std::uint32_t>(pieces.size());
        std::uint32_t added = 0;
        for (int k = 0; k < 3; ++k)
            if (takenBy[std::min(triangle[k], last)] != number)
                ++added; // a corner repeated in one triangle may count twice: a piece only ends early
        // Example: with 65535 vertices in the piece, a triangle adding two gives 65537 > 65536 and
        // opens a new piece, so local numbers never exceed 0xFFFF.
        if (pieces.empty() || pieceVertices + added > MaxVertices) {
            Piece piece;
            piece.firstIndex = static_cast<std::int32_t>(t);
            piece.firstVertex = static_cast<std::int32_t>(outVertices.size() / stride);
            pieces.push_back(piece);
            pieceVertices = 0;
        }
        const auto current = static_cast<std::uint32_t>(pieces.size());
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = std::min(triangle[k], last);
            if (takenBy[v] != current) {
                takenBy[v] = current;
                local[v] = static_cast<std::uint16_t>(pieceVertices++);
                outVertices.insert(outVertices.end(), vertices + v * stride, vertices + (v + 1) * stride);
            }
            outIndices.push_back(local[v]);
        }
        pieces.back().indexCount += 3;
    }
}

} // namespace tamov
