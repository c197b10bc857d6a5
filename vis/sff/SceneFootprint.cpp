#include "vis/sff/SceneFootprint.h"

#include "vis/sff/SceneData.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tamov {

namespace {

constexpr unsigned int kSide = SceneFootprint::Samples + 1; // sample points per side, edges included

/// The sample points of the footprint's rectangle, and which of them a triangle has covered.
class SampleGrid {
public:
    SampleGrid(const glm::vec2& min, const glm::vec2& max)
        : m_min(min), m_step((max - min) / float(SceneFootprint::Samples)), m_hit(kSide * kSide, false)
    {
    }

    /// Marks the samples on triangle a, b, c when it faces up (counter-clockwise seen from above).
    /// False once the work allowed is spent: a file of many large triangles must not hold up the
    /// worker, and the footprint then counts as open.
    bool cover(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
    {
        const float area = cross(b - a, c - a);
        if (!(area > 0.0f))
            return true;
        // Samples on a shared edge belong to both triangles: allow a hair of the triangle's size.
        const float slack = -1e-4f * area;
        const glm::vec2 low = glm::min(a, glm::min(b, c));
        const glm::vec2 high = glm::max(a, glm::max(b, c));
        const unsigned int x0 = firstAtOrAbove(low.x, m_min.x, m_step.x);
        const unsigned int x1 = lastAtOrBelow(high.x, m_min.x, m_step.x);
        const unsigned int y0 = firstAtOrAbove(low.y, m_min.y, m_step.y);
        const unsigned int y1 = lastAtOrBelow(high.y, m_min.y, m_step.y);
        const std::size_t rowSamples = x1 >= x0 ? x1 - x0 + 1 : 0;
        for (unsigned int y = y0; y <= y1 && y < kSide; ++y) {
            if (m_workLeft < rowSamples)
                return false;
            m_workLeft -= rowSamples;
            for (unsigned int x = x0; x <= x1 && x < kSide; ++x) {
                const glm::vec2 p = m_min + m_step * glm::vec2(float(x), float(y));
                if (cross(b - a, p - a) >= slack && cross(c - b, p - b) >= slack && cross(a - c, p - c) >= slack)
                    m_hit[y * kSide + x] = true;
            }
        }
        return true;
    }

    bool full() const
    {
        return std::all_of(m_hit.begin(), m_hit.end(), [](bool hit) { return hit; });
    }

private:
    static float cross(const glm::vec2& u, const glm::vec2& v) { return u.x * v.y - u.y * v.x; }

    // Sample indices around a coordinate, widened by one so that rounding never loses a sample.
    static unsigned int firstAtOrAbove(float value, float origin, float step)
    {
        if (!(step > 0.0f))
            return 0;
        const float index = std::floor((value - origin) / step) - 1.0f;
        return !(index > 0.0f) ? 0u : static_cast<unsigned int>(std::min(index, float(kSide)));
    }
    static unsigned int lastAtOrBelow(float value, float origin, float step)
    {
        if (!(step > 0.0f))
            return kSide - 1;
        const float index = std::ceil((value - origin) / step) + 1.0f;
        return !(index > 0.0f) ? 0u : static_cast<unsigned int>(std::min(index, float(kSide - 1)));
    }

    glm::vec2 m_min;
    glm::vec2 m_step;
    std::vector<bool> m_hit;
    // Samples looked at, some tens of milliseconds: ample for the small triangles of a ground tile.
    std::size_t m_workLeft = std::size_t(1) << 24;
};

/// Calls visit(mesh, model, material) for every primitive the nodes place, with valid indices only.
template <typename Visit>
void forEachPrimitive(const SceneData& data, const SceneData::Node& node, const glm::mat4& parent, Visit&& visit)
{
    const glm::mat4 model = parent * node.transform;
    for (const auto& [meshIndex, materialIndex] : node.primitives) {
        if (meshIndex < 0 || std::size_t(meshIndex) >= data.meshes.size() || materialIndex < 0 ||
            std::size_t(materialIndex) >= data.materials.size())
            continue;
        visit(data.meshes[std::size_t(meshIndex)], model, data.materials[std::size_t(materialIndex)]);
    }
    for (const SceneData::Node& child : node.children)
        forEachPrimitive(data, child, model, visit);
}

/// Calls visit(i0, i1, i2) for every triangle of mesh, indexed or not.
template <typename Visit>
void forEachTriangle(const Mesh& mesh, Visit&& visit)
{
    const auto indexed = [&](const auto& indices) {
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
            visit(std::size_t(indices[i]), std::size_t(indices[i + 1]), std::size_t(indices[i + 2]));
    };
    if (!mesh.indices8().empty())
        indexed(mesh.indices8());
    else if (!mesh.indices16().empty())
        indexed(mesh.indices16());
    else if (!mesh.indices32().empty())
        indexed(mesh.indices32());
    else
        for (std::size_t i = 0; i + 2 < std::size_t(mesh.getVtxCount()); i += 3)
            visit(i, i + 1, i + 2);
}

} // namespace

SceneFootprint SceneFootprint::Of(const SceneData& data)
{
    // Positions (the first interleaved attribute) of every placed mesh, in scene coordinates.
    const auto position = [](const Mesh& mesh, const glm::mat4& model, std::size_t vertex) {
        const float* p = mesh.interleaved().data() + vertex * std::size_t(mesh.getVtxSize());
        return glm::vec2(model * glm::vec4(p[0], p[1], p[2], 1.0f));
    };
    const auto hasPositions = [](const Mesh& mesh) {
        return mesh.hasVertexData(Position) &&
               mesh.interleaved().size() == std::size_t(mesh.getVtxCount()) * std::size_t(mesh.getVtxSize());
    };

    SceneFootprint footprint;
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(std::numeric_limits<float>::lowest());
    forEachPrimitive(data, data.root, glm::mat4(1.0f), [&](const Mesh& mesh, const glm::mat4& model, const auto&) {
        if (!hasPositions(mesh))
            return;
        for (std::size_t v = 0; v < std::size_t(mesh.getVtxCount()); ++v) {
            const glm::vec2 p = position(mesh, model, v);
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
    });
    if (!(low.x < high.x && low.y < high.y) || !std::isfinite(low.x + low.y + high.x + high.y))
        return footprint;
    footprint.min = low;
    footprint.max = high;

    SampleGrid grid(low, high);
    bool withinWork = true;
    forEachPrimitive(data, data.root, glm::mat4(1.0f),
                     [&](const Mesh& mesh, const glm::mat4& model, const SceneData::Material& material) {
                         // What shows through a translucent surface is not hidden by it.
                         if (!withinWork || !hasPositions(mesh) || material.color.a < 1.0f)
                             return;
                         const std::size_t vertices = std::size_t(mesh.getVtxCount());
                         forEachTriangle(mesh, [&](std::size_t i0, std::size_t i1, std::size_t i2) {
                             if (withinWork && i0 < vertices && i1 < vertices && i2 < vertices)
                                 withinWork = grid.cover(position(mesh, model, i0), position(mesh, model, i1),
                                                         position(mesh, model, i2));
                         });
                     });
    footprint.filled = withinWork && grid.full();
    return footprint;
}

bool SceneFootprint::fills(const glm::vec2& rectMin, const glm::vec2& rectMax) const
{
    const glm::vec2 hair = (rectMax - rectMin) * 1e-4f;
    return filled && glm::all(glm::lessThanEqual(min, rectMin + hair)) &&
           glm::all(glm::greaterThanEqual(max, rectMax - hair));
}

} // namespace tamov
