#include "vis/sff/SceneFootprint.h"

#include "vis/sff/SceneData.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamov {
namespace {

struct Quad {
    float x0, y0, x1, y1;
};

/// One mesh of quads at height 0, each as two triangles counter-clockwise seen from above (or
/// clockwise when asked).
Mesh quads(const std::vector<Quad>& list, bool clockwise = false)
{
    std::vector<float> positions;
    std::vector<std::uint32_t> indices;
    for (const Quad& q : list) {
        const auto base = static_cast<std::uint32_t>(positions.size() / 3);
        positions.insert(positions.end(), {q.x0, q.y0, 0, q.x1, q.y0, 0, q.x1, q.y1, 0, q.x0, q.y1, 0});
        const std::uint32_t ccw[6] = {0, 1, 2, 0, 2, 3};
        const std::uint32_t cw[6] = {0, 2, 1, 0, 3, 2};
        for (std::uint32_t i : clockwise ? cw : ccw)
            indices.push_back(base + i);
    }
    Mesh mesh;
    mesh.setVertexData(Position, static_cast<int>(positions.size() / 3), positions.data());
    mesh.setIndices(static_cast<int>(indices.size() / 3), indices.data());
    mesh.optimize(nullptr);
    return mesh;
}

/// A scene placing each mesh once with an opaque material (or the alpha given) under transform.
SceneData scene(std::vector<Mesh> meshes, float alpha = 1.0f, const glm::mat4& transform = glm::mat4(1.0f))
{
    SceneData data;
    data.materials.push_back({"", glm::vec4(1.0f, 1.0f, 1.0f, alpha)});
    data.root.transform = transform;
    for (std::size_t i = 0; i < meshes.size(); ++i)
        data.root.primitives.emplace_back(static_cast<std::int32_t>(i), 0);
    data.meshes = std::move(meshes);
    return data;
}

std::vector<Mesh> one(Mesh mesh)
{
    std::vector<Mesh> meshes;
    meshes.push_back(std::move(mesh));
    return meshes;
}

TEST(SceneFootprint, FilledOnlyWhenOpaqueUpwardTrianglesLeaveNoOpening)
{
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f));
    std::vector<Mesh> halves;
    halves.push_back(quads({{0, 0, 0.5f, 1}}));
    halves.push_back(quads({{0.5f, 0, 1, 1}}));
    // Eight squares around an open middle of a third of the side.
    const float t = 1.0f / 3.0f;
    std::vector<Quad> ring;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1)
                ring.push_back({x * t, y * t, (x + 1) * t, (y + 1) * t});
    // A slit narrower than a hundredth of the side, between two halves.
    const std::vector<Quad> slit = {{0, 0, 0.495f, 1}, {0.505f, 0, 1, 1}};
    // The same square over and over: far more sample tests than one scene may cost.
    const std::vector<Quad> piled(20000, Quad{0, 0, 1, 1});

    struct Case {
        const char* name;
        SceneData data;
        bool filled;
    };
    Case cases[] = {
        {"one square", scene(one(quads({{0, 0, 1, 1}}))), true},
        {"two meshes side by side", scene(std::move(halves)), true},
        {"an open middle", scene(one(quads(ring))), false},
        {"a narrow slit", scene(one(quads(slit))), false},
        {"facing down", scene(one(quads({{0, 0, 1, 1}}, true))), false},
        {"facing up once mirrored", scene(one(quads({{-1, 0, 0, 1}}, true)), 1.0f, mirror), true},
        {"translucent", scene(one(quads({{0, 0, 1, 1}})), 0.5f), false},
        {"too much work", scene(one(quads(piled))), false},
        {"nothing placed", SceneData(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.filled, SceneFootprint::Of(c.data).filled);
    }
}

TEST(SceneFootprint, FillsARectangleOnlyInsideItsOwn)
{
    const SceneData data = scene(one(quads({{10, 20, 42, 52}})));
    const SceneFootprint footprint = SceneFootprint::Of(data);
    EXPECT_EQ(glm::vec2(10, 20), footprint.min);
    EXPECT_EQ(glm::vec2(42, 52), footprint.max);
    EXPECT_TRUE(footprint.fills({10, 20}, {42, 52}));
    EXPECT_TRUE(footprint.fills({20, 30}, {30, 40}));
    EXPECT_FALSE(footprint.fills({10, 20}, {43, 52}));
    EXPECT_FALSE(footprint.fills({9, 20}, {42, 52}));
}

} // namespace
} // namespace tamov
