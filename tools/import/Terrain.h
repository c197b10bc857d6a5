#pragma once

#include "Geo.h"
#include "Image.h"
#include "Raster.h"

#include "core/camera/HeightField.h"

#include <string>
#include <vector>

namespace tamov::import {

/// The height-field grid as it is filled: n x n heights, NaN where no elevation model has a value
/// yet. Tiles write disjoint parts of it from their own threads.
struct HeightGrid {
    unsigned int size = 0;
    std::vector<float> heights;
};

/// The grid points a tile owns: its rectangle of height-field points without the last row and
/// column, which the next tile owns (the last tile of a row or column keeps them).
void OwnedPoints(const ScenarioFrame& frame, int row, int col, unsigned int& i0, unsigned int& i1, unsigned int& j0,
                 unsigned int& j1);

/// Reads the elevation models' window of one tile into its owned points of grid: the first model
/// with a value at a point wins. False with a message when a raster cannot be read.
bool SampleTileHeights(const std::vector<Raster>& dems, const std::string& targetWkt, const ScenarioFrame& frame,
                       int row, int col, HeightGrid& grid, std::string& error);

/// The ground's colour where no imagery covers it: colour by height between lowest and highest,
/// shaded by the sun on a surface with the given normal.
glm::vec4 HillShade(float height, const glm::vec3& normal, float lowest, float highest);

/// The surface normal of the height field at grid point (i, j), from central differences.
glm::vec3 GridNormal(const HeightField& field, unsigned int i, unsigned int j);

/// The texture of one ground tile, edge x edge pixels, north up: the imagery where it has values
/// (bands shown as red, green, blue; one band is grey), the hill shade elsewhere. The centres of
/// the first and last rows and columns lie on the tile's borders (GroundTexel maps onto them).
bool GroundImage(const std::vector<Raster>& imagery, const std::vector<int>& bands, const std::string& targetWkt,
                 const ScenarioFrame& frame, const HeightField& field, float lowest, float highest, int row, int col,
                 unsigned int edge, Image& image, std::string& error);

} // namespace tamov::import
