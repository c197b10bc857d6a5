#pragma once

#include "DemoWorld.h"
#include "ScenarioNames.h"
#include "TilePlan.h"
#include "TileScene.h"

#include "vis/sff/SffWriter.h"

#include <glm/mat4x4.hpp>

#include <string>
#include <vector>

namespace tamov::demo {

/// The water surfaces' material: the viewer draws it with its animated water shader.
constexpr const char* WaterShader = "BUILTIN_WATER_SHADER";

TileScene GroundScene(const DemoWorld& world, int row, int col);
TileScene BuildingsScene(const std::vector<Building>& buildings);
TileScene LandmarksScene(const DemoWorld& world, int row, int col);
TileScene ArchModelsScene(const DemoWorld& world, int row, int col);
TileScene TreesScene(const std::vector<Tree>& trees);
TileScene WaterScene(const DemoWorld& world, int row, int col);
TileScene PoisScene(const DemoWorld& world, int row, int col);

/// The shared tree that the trees layer places, in its own coordinates (foot at the origin).
SffWriter TreeModelScene();
/// The bridge in model coordinates: origin at the river bed under the middle of the span, the
/// span along x. Placed like any model: translated to its position, turned about z.
SffWriter BridgeModelScene(const DemoWorld& world);
/// The transform that places the bridge in the scene.
glm::mat4 BridgeTransform(const DemoWorld& world);
/// The transform of one tree instance.
glm::mat4 TreeTransform(const Tree& tree);

} // namespace tamov::demo
