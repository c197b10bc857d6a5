/*
 * Checks MeshPieces::Split on a mesh larger than two pieces' worth, whose vertex floats are
 * unique, so comparing floats proves that each rewritten index reaches the same source vertex. The
 * helper verifies that pieces follow one another without gaps, that each piece's vertex window
 * stays within MaxVertices, and that every index stays inside its piece.
 */
#include "vis/mesh/MeshPieces.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace tamov {
namespace {

// Every rewritten triangle must name the vertices (their floats) the source triangle named, in the
// same order and at the same index position, within a piece of at most MaxVertices.
void expectSameTriangles(const std::vector<float>& vertices, std::size_t stride,
                         const std::vector<std::uint32_t>& indices)
{
    std::vector<float> out;
    std::vector<std::uint16_t> local;
    std::vector<MeshPieces::Piece> pieces;
    MeshPieces::Split(vertices.data(), vertices.size() / stride, stride, indices, out, local, pieces);
    ASSERT_EQ(indices.size(), local.size());
    std::int32_t next = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const MeshPieces::Piece& piece = pieces[p];
        ASSERT_EQ(next, piece.firstIndex) << "pieces follow each other";
        next += piece.indexCount;
        // A piece's vertices run up to the next piece's first vertex, or to the end of the
        // rewritten vertices for the last piece.
        const std::size_t end = p + 1 < pieces.size() ? pieces[p + 1].firstVertex : out.size() / stride;
        EXPECT_LE(end - piece.firstVertex, MeshPieces::MaxVertices) << "piece " << p;
        for (std::int32_t i = piece.firstIndex; i < piece.firstIndex + piece.indexCount; ++i) {
            const std::size_t v = piece.firstVertex + local[i];
            ASSERT_LT(v, end) << "index " << i << " leaves its piece";
            for (std::size_t f = 0; f < stride; ++f)
                ASSERT_EQ(vertices[indices[i] * stride + f], out[v * stride + f]) << "index " << i;
        }
    }
    EXPECT_EQ(static_cast<std::int32_t>(indices.size()), next) << "every triangle in a piece";
}

TEST(MeshPieces, TrianglesKeepTheirVerticesAndPlaces)
{
    const std::size_t stride = 2;
    // Twice MaxVertices plus five means the in-order strip needs at least three pieces.
    const auto count = static_cast<std::uint32_t>(MeshPieces::MaxVertices * 2 + 5);
    std::vector<float> vertices;
    // Vertex v holds (v, -v), and every value below 2^24 is exact in a float, so no two vertices
    // compare equal.
    for (std::uint32_t v = 0; v < count; ++v)
        vertices.insert(vertices.end(), {float(v), -float(v)});
    // The fixed seed keeps the random triangles the same on every run.
    std::mt19937 random(3);
    const struct {
        const char* what;
        std::vector<std::uint32_t> indices;
    } cases[] = {
        {"a strip in order",
         [&] {
             std::vector<std::uint32_t> i;
             for (std::uint32_t v = 0; v + 2 < count; ++v)
                 i.insert(i.end(), {v, v + 1, v + 2});
             return i;
         }()},
        {"triangles spanning the whole mesh",
         [&] {
             std::vector<std::uint32_t> i;
             for (int t = 0; t < 100000; ++t)
                 i.insert(i.end(),
                          {static_cast<std::uint32_t>(random() % count), static_cast<std::uint32_t>(random() % count),
                           static_cast<std::uint32_t>(random() % count)});
             return i;
         }()},
        {"one triangle repeating a corner", {count - 1, count - 1, 0}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameTriangles(vertices, stride, c.indices);
    }
}

} // namespace
} // namespace tamov
