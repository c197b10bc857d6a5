#pragma once

#include "DemoWorld.h"
#include "Image.h"
#include "TilePlan.h"

#include <glm/vec2.hpp>

#include <vector>

namespace tamov::demo {

/// The terrain's aerial image: size x size pixels over the span that the terrain mesh maps its
/// texture to (the height field's side times its cell size), north at the top. Shows the ground
/// tiles' own images where they lie, the water, roofs, tree crowns and structures, shaded by the
/// sun, so that the distant terrain matches the tiles that replace it nearby.
Image PaintAerial(const DemoWorld& world, unsigned int size, const std::vector<Building>& buildings,
                  const std::vector<Tree>& trees);

/// A width x height picture of the aerial image around centre, metresWide across, for previews.
Image AerialView(const Image& aerial, const DemoWorld& world, glm::vec2 centre, float metresWide, unsigned int width,
                 unsigned int height);

} // namespace tamov::demo
