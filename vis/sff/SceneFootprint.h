#pragma once

#include <glm/vec2.hpp>

namespace tamov {

struct SceneData;

/// Where a scene's own surfaces hide what lies below them when seen from above: the xy rectangle
/// of its vertices, and whether upward-facing, opaque triangles fill all of it. A ground tile that
/// fills its tile hides the terrain there; one that leaves parts open does not.
struct SceneFootprint {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    bool filled = false;

    /// Samples per side of the rectangle that must all lie on a triangle for it to count as filled:
    /// an opening narrower than a sample step may go unnoticed.
    static constexpr unsigned int Samples = 64;

    /// From the meshes the nodes place (instances are not looked at), before they are uploaded.
    static SceneFootprint Of(const SceneData& data);

    /// Filled, and the rectangle from min to max lies inside (to a hair of its size).
    bool fills(const glm::vec2& rectMin, const glm::vec2& rectMax) const;
};

} // namespace tamov
