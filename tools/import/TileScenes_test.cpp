// Ground tiles: simplified where flat, meeting their neighbours point for point.

#include "TileScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace tamov::import {
namespace {

std::set<std::tuple<float, float, float>> pointsAtX(const GroundMesh& mesh, float x)
{
    std::set<std::tuple<float, float, float>> out;
    for (const glm::vec3& p : mesh.positions)
        if (p.x == x)
            out.emplace(p.x, p.y, p.z);
    return out;
}

TEST(GroundMeshTest, FlatGroundSimplifiedAndNeighboursShareTheirEdge)
{
    // Two tiles of 100 m side by side with 16 cells each: the western one flat, the eastern one
    // rippled, and the ripples start right at the shared edge.
    ScenarioFrame frame;
    frame.rows = 1;
    frame.cols = 2;
    frame.tileSize = 100.0;
    frame.quadsPerTile = 16;
    const unsigned int n = frame.gridSize();
    std::vector<float> heights(static_cast<std::size_t>(n) * n, 50.0f);
    for (unsigned int j = 0; j < n; ++j)
        for (unsigned int i = 16; i < n; ++i)
            heights[j * n + i] = 50.0f + 4.0f * std::sin(0.9f * static_cast<float>(i)) * std::cos(0.7f * static_cast<float>(j));
    const HeightField field(n, frame.cell(), frame.cell(), heights.data());

    const GroundMesh flat = MakeGroundMesh(field, frame, 0, 0);
    const GroundMesh rippled = MakeGroundMesh(field, frame, 0, 1);
    const std::size_t full = 2 * 16 * 16;
    EXPECT_LT(flat.indices.size() / 3, full / 4) << "flat ground needs few triangles";
    EXPECT_GT(rippled.indices.size() / 3, full / 2) << "ripples keep theirs";

    // The shared edge at x = 100 m: the same points, all 17 of them, on both sides.
    const auto west = pointsAtX(flat, 100.0f), east = pointsAtX(rippled, 100.0f);
    EXPECT_EQ(west.size(), 17u);
    EXPECT_EQ(west, east);

    // Every vertex is a point of the height field: the camera's heights.
    for (const GroundMesh* mesh : {&flat, &rippled})
        for (const glm::vec3& p : mesh->positions)
            EXPECT_EQ(p.z, field.query(p.x, p.y));
}

} // namespace
} // namespace tamov::import
