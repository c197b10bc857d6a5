#pragma once

#include "DemoWorld.h"
#include "Image.h"
#include "Sky.h"

#include <string>

namespace tamov::demo {

// Texture names as scene files write them. Names with ".rgb" are textures without alpha: readers
// add ".dds" to them. The others are written with their extension.
const char* FacadeTexture(Facade facade);
/// Metres of facade that one copy of the image covers (four bays, four floors).
float FacadeTextureSize(Facade facade);
const char* GroundTexture(LandUse use);
/// Metres of ground that one copy of the image covers; the road image spans its two cells.
float GroundTextureSize(LandUse use);
constexpr const char* RoofTexture = "textures/roof_tiles.rgb";
constexpr float RoofTextureSize = 6.0f;
/// Plain masonry, for the bridge.
constexpr const char* StoneTexture = "textures/stone.rgb";
constexpr float StoneTextureSize = 8.0f;
/// Leaves with holes (alpha), for the tree crowns.
constexpr const char* LeavesTexture = "textures/leaves.dds";
constexpr float LeavesTextureSize = 4.0f;
/// Uncompressed, for the heads of the point-of-interest markers.
constexpr const char* MarkerTexture = "textures/poi_marker.dds";

/// The file that readers load for a texture name: ".dds" appended to names holding ".rgb".
std::string TextureFile(const std::string& name);

Image PaintFacade(Facade facade);
Image PaintRoofTiles();
Image PaintStone();
Image PaintGround(LandUse use);
Image PaintLeaves();
Image PaintMarker();


enum class WatermarkImage { Logo, DemoBanner, Draft };
/// Images with alpha for the watermarks; their sizes are the watermarks' original sizes.
Image PaintWatermark(WatermarkImage which);

} // namespace tamov::demo
