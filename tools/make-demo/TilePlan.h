#pragma once

#include "DemoWorld.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace tamov::demo {

/// One placement of the shared tree scene.
struct Tree {
    /// Foot of the trunk, a little below the ground.
    glm::vec3 position{0.0f};
    /// Turn about the vertical axis, radians.
    float angle = 0.0f;
    float scale = 1.0f;
    std::uint64_t featureID = 0;
};

/// The shared tree scene: its crown radius and height at scale 1.
struct TreeShape {
    static constexpr float CrownRadius = 3.2f;
    static constexpr float Height = 10.5f;
    static constexpr float MaxScale = 1.3f;
};

/// The buildings of one tile, block by block; the town hall comes first in its tile. Feature IDs
/// follow the order. Deterministic: the same tile always gives the same list.
std::vector<Building> BuildingsOfTile(const DemoWorld& world, int row, int col);

/// The trees of one tile: woods, river banks and parks, clear of streets, buildings and structures,
/// each far enough inside the tile that its crown stays in it. At most 255.
std::vector<Tree> TreesOfTile(const DemoWorld& world, int row, int col);

} // namespace tamov::demo
