#pragma once

#include "core/scenario/Credit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamov::import {

/// What an import wrote and read, for the closing summary, tests and benchmarks.
struct ImportSummary {
    int rows = 0;
    int cols = 0;
    double tileSize = 0;
    std::string cs;
    std::string revision;
    int tiles = 0;
    /// Tiles that --resume took from a stopped run instead of making them.
    int tilesResumed = 0;
    int buildings = 0;
    int buildingsSkipped = 0;
    int places = 0;
    int placesSkipped = 0;
    std::size_t heightsFilled = 0;
    /// Metres of a ground tile's cell and of the finest elevation model (0 without).
    float groundCell = 0;
    double demResolution = 0;
    /// The height field's points a side and its cells' metres east and north.
    unsigned int fieldSize = 0;
    float fieldCellX = 0;
    float fieldCellY = 0;
    /// Pixels on a tile's texture edge, and metres of the finest imagery (0 without).
    unsigned int textureEdge = 0;
    double imageResolution = 0;
    /// Pixels on the overview's edge (the far terrain's texture).
    unsigned int lodEdge = 0;
    /// Each limit that made the scenario coarser than its inputs.
    std::vector<std::string> caps;
    /// The lowest and highest terrain heights in metres (0 without elevation models).
    float lowest = 0;
    float highest = 0;
    int models = 0;
    int modelTexturesMissing = 0;
    /// The credits written into the description, and how many more the limit left out.
    std::vector<Credit> credits;
    std::size_t creditsLeftOut = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    /// Bytes of raster windows read (cells x bytes per cell of the sources).
    double rasterBytes = 0;
    double seconds = 0;
};

/// The closing paragraph.
std::string FormatSummary(const std::string& folder, const ImportSummary& summary);


} // namespace tamov::import
