#pragma once

#include "Geo.h"
#include "GroundTile.h"
#include "TileScene.h"
#include "Vectors.h"

#include "core/camera/HeightField.h"
#include "vis/sff/SffWriter.h"

#include <string>
#include <vector>

namespace tamov::import {

/// An annotation of the points-of-interest layer.
struct Annotation {
    std::uint16_t classID = 0;
    std::uint64_t featureID = 0;
    glm::vec3 position{0.0f};
    /// Plain text lines, escaped on writing.
    std::string title;
    std::string text;
    /// Camera distance up to which it shows; 0 only when its feature is selected.
    float proximity = 0.0f;
};

/// Vertical metres by which a simplified ground tile may leave the elevation model's points.
constexpr float GroundError = 0.25f;
/// Most triangles of a ground tile (those of a full grid of 256 x 256 cells, about 3.5 MB to draw;
/// the viewer keeps 50 MiB of scenes): ground too rough to keep within GroundError (a forest's
/// surface model at 0.5 m) is simplified with twice the error, and again, until it fits.
constexpr std::size_t MaxGroundTriangles = 131072;

/// A ground tile's triangles: a subset of the tile's own height points, every border point kept,
/// so that neighbours meet without cracks; inside, the grid is simplified while every point stays
/// within error (GroundError, or more for rough ground) of the surface.
struct GroundMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<std::uint32_t> indices;
    float error = GroundError;
};
GroundMesh MakeGroundMesh(const TileHeights& heights);

/// The texture coordinate of a point a share s (0 to 1) across a ground tile whose texture has
/// edge pixels a side: the centres of the first and last pixels lie on the tile's borders, so the
/// texture's own edge pixels meet the neighbour's and bilinear filtering never wraps around.
float GroundTexel(float s, unsigned int edge);

/// The ground of a tile (MakeGroundMesh), textured with texture (edge pixels a side, as
/// GroundImage makes it), which spans the tile with the north at the top. error: the mesh's.
TileScene GroundScene(const TileHeights& heights, const ScenarioFrame& frame, int row, int col,
                      const std::string& texture, unsigned int edge, float& error);

/// The tile's buildings, one feature each: walls from a little below the lowest ground under the
/// footprint to the roof at its height over the ground's mean, and a flat roof. Adds an
/// annotation for each building with a label.
TileScene BuildingsScene(const std::vector<const Footprint*>& buildings, const TileHeights& terrain,
                         std::vector<Annotation>& annotations);

/// The tile's places as markers (pole and head), one feature each, with their annotations, and the
/// annotations of other features of the tile (named buildings). Null-sized when both are empty.
TileScene PlacesScene(const std::vector<const Place*>& places, const TileHeights& ground,
                      std::vector<Annotation> annotations);

/// Text made safe for HTML: & < > " ' as entities.
std::string EscapeHtml(const std::string& text);

} // namespace tamov::import
