#pragma once

#include "Geo.h"
#include "Image.h"

#include "vis/texture/DdsWriter.h"

#include <cstdint>
#include <vector>

namespace tamov::import {

/// Largest edge of the overview (the far terrain's texture): 4096 x 4096 is 64 MiB as the import
/// builds it and about 11 MB as DXT1 with its mip chain in the viewer.
constexpr unsigned int MaxOverviewEdge = 4096;

/// The overview's edge in pixels: 64 a tile along the longer side of the grid, a power of two from
/// 512 to MaxOverviewEdge.
unsigned int OverviewEdge(const ScenarioFrame& frame);

/// A tile's share of the overview: the rectangle of pixels whose centres fall into the tile (x, y,
/// width, height; rows top first) and their colours (RGBA, red in the lowest byte), rows first.
struct OverviewPatch {
    std::uint32_t rect[4] = {0, 0, 0, 0};
    std::vector<std::uint32_t> colours;
};

/// The patch of the tile at row, col of an overview of edge x edge pixels that spans extentX by
/// extentY metres from the frame's origin (the viewer maps it over the height field: its size
/// times its cell size in x and in y), north up. chain is the mip chain of the tile's texture
/// (level 0 north up, its first and last pixel centres on the tile's borders, as GroundImage makes
/// it). Each pixel is the area average of the pixels of the coarsest level whose pixels are not
/// larger than the overview's, so that fine patterns average out instead of aliasing. Empty when no
/// pixel's centre falls into the tile or the chain is empty.
OverviewPatch TileOverview(const std::vector<DdsWriter::Level>& chain, const ScenarioFrame& frame, int row, int col,
                           double extentX, double extentY, unsigned int edge);

/// Puts a patch's pixels into the overview; pixels outside it are left out.
void PutOverviewPatch(Image& overview, const std::uint32_t rect[4], const std::vector<std::uint32_t>& colours);

} // namespace tamov::import
