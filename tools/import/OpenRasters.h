#pragma once

#include "Inputs.h"
#include "Raster.h"

#include <string>
#include <vector>

namespace tamov::import {

/// Opens the raster files on jobs threads (Raster::open with settings and each file's system) and
/// appends them to rasters in the order of files. Elevation models (heights) must also be in a
/// unit of length that the import knows. False with the message of the first file in that order
/// that fails, whatever the number of threads.
bool OpenRasters(const std::vector<InputFile>& files, RasterSettings settings, bool heights, unsigned int jobs,
                 std::vector<Raster>& rasters, std::string& error);

} // namespace tamov::import
