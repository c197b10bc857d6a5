#pragma once

#include "Geo.h"
#include "Raster.h"

#include "core/camera/HeightField.h"

#include <string>
#include <vector>

namespace tamov::import {

/// Where heights are sampled: width x height points spaced cellX and cellY metres apart, the
/// north-western one at scene position (west, north); rows north first.
struct SampleWindow {
    double west = 0;
    double north = 0;
    double cellX = 0;
    double cellY = 0;
    int width = 0;
    int height = 0;

    double x(int column) const { return west + column * cellX; }
    double y(int row) const { return north - row * cellY; }
};

/// The elevation models' heights at the window's points (scale, offset and unit applied): the
/// first model with a plausible value at a point wins; NaN where none has one. Each call warps the
/// window on its own, so two calls with the same window give the same values bit for bit. False
/// with a message when a raster cannot be read.
bool SampleHeights(const std::vector<Raster>& dems, const std::string& targetWkt, const ScenarioFrame& frame,
                   const SampleWindow& window, std::vector<float>& out, std::string& error);

/// As SampleHeights, with the height field's height where no model has one.
bool SampleGround(const std::vector<Raster>& dems, const std::string& targetWkt, const ScenarioFrame& frame,
                  const HeightField& field, const SampleWindow& window, std::vector<float>& out, std::string& error);

} // namespace tamov::import
