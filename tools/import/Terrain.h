#pragma once

#include "Geo.h"
#include "GroundTile.h"
#include "Image.h"
#include "Raster.h"

#include "core/camera/HeightField.h"

#include <string>
#include <vector>

namespace tamov::import {

/// The ground's colour where no imagery covers it: colour by height between lowest and highest,
/// shaded by the sun on a surface with the given normal.
glm::vec4 HillShade(float height, const glm::vec3& normal, float lowest, float highest);

/// The texture of one ground tile, edge x edge pixels, north up: the imagery where it has values
/// (bands shown as red, green, blue; one band is grey), the hill shade elsewhere. The centres of
/// the first and last rows and columns lie on the tile's borders (GroundTexel maps onto them).
bool GroundImage(const std::vector<Raster>& imagery, const std::vector<int>& bands, const std::string& targetWkt,
                 const ScenarioFrame& frame, const TileHeights& ground, float lowest, float highest, int row, int col,
                 unsigned int edge, Image& image, std::string& error);

} // namespace tamov::import
