#pragma once

#include "Geo.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tamov::import {

/// A building footprint in scene metres: outer ring counter-clockwise, holes clockwise, none
/// closed (the last point is not the first again).
struct Footprint {
    std::vector<std::vector<glm::vec2>> rings;
    /// Metres from the ground to the roof.
    float height = 10.0f;
    /// Metres from the ground to the bottom ("min_height", "building:min_level" x 3 m): a part
    /// that overhangs or bridges; 0 stands on the ground.
    float minHeight = 0.0f;
    /// A "building:part": outlines holding parts give way to them.
    bool part = false;
    /// Name, else address; empty when the source has neither.
    std::string label;
    /// A solid given as triangles (three points each, counter-clockwise seen from outside) with z
    /// from its lowest point; empty for a footprint to extrude.
    std::vector<glm::vec3> solid;
    /// The centre of the outer ring's bounding box: decides the tile.
    glm::vec2 centre{0.0f};
    std::uint64_t featureID = 0;
};

/// A named point in scene metres.
struct Place {
    glm::vec2 position{0.0f};
    std::string name;
    std::string description;
    std::uint64_t featureID = 0;
    /// Camera distance up to which its annotation shows by itself (Proximities).
    float proximity = 800.0f;
};

/// What reading vector files found: the extent of every readable geometry (degrees) and the
/// counts for the closing summary.
struct VectorStats {
    GeoBox extent;
    int read = 0;
    int skipped = 0;
};

/// Whether GDAL reads path as OpenStreetMap data; it looks at the file's start only.
bool IsOpenStreetMap(const std::string& path);

/// Opens a vector file and measures the extent of its buildings (or points). False with a message
/// naming the file when it cannot be opened, has no layer, or no coordinate system.
bool VectorExtent(const std::string& path, bool buildings, const SourceSystem& system, GeoBox& extent,
                  std::string& error);

/// Takes each feature a reader keeps, in the order read; it may move from it.
using FootprintSink = std::function<void(Footprint&)>;
using PlaceSink = std::function<void(Place&)>;

/// Reads building footprints from path, projected into the frame; those whose centre lies outside
/// the tile grid are left out, invalid ones (no area, broken rings, bad heights) skipped and
/// counted. Their feature IDs are left for the caller to number.
bool ReadFootprints(const std::string& path, const SourceSystem& system, const ScenarioFrame& frame,
                    const FootprintSink& keep, VectorStats& stats, std::string& error);

/// Reads named points from path (OpenStreetMap: its points layer), as ReadFootprints.
bool ReadPlaces(const std::string& path, const SourceSystem& system, const ScenarioFrame& frame, const PlaceSink& keep,
                VectorStats& stats, std::string& error);

/// Outlines (footprints that are not parts) by the 100 m cells their boxes cover, to find those
/// that hold a point. Outlines of a box over 10,000 cells are never found: they are too coarse to
/// give way to a part.
class OutlineGrid {
public:
    /// Whether an outline with this outer ring is ever found (its box is small enough).
    static bool Eligible(const std::vector<glm::vec2>& outer);
    /// Adds an outline under key; outer must outlive the grid.
    void add(std::size_t key, const std::vector<glm::vec2>& outer);
    /// Calls found(key) for each outline whose outer ring holds p.
    void eachHolding(const glm::vec2& p, const std::function<void(std::size_t)>& found) const;
    bool empty() const { return cells_.empty(); }

private:
    std::map<std::pair<long long, long long>, std::vector<std::pair<std::size_t, const std::vector<glm::vec2>*>>>
        cells_;
};

/// The proximity of each place at positions: one and a half times the distance to its fourth
/// nearest neighbour, from 100 m to 2 km: where places crowd, a camera among them shows the
/// nearest few, and lonely places show from afar. The others show when selected.
std::vector<float> Proximities(const std::vector<glm::vec2>& positions);

/// The height of a building from its attributes: "height" (metres, "12 m" too), else
/// "building:levels" x 3 m, else fallback. Values outside 0.5 to 1000 m count as missing.
float BuildingHeight(const std::string& height, const std::string& levels, float fallback);

/// One value from OpenStreetMap's "other_tags" text ("key"=>"value",...); empty when missing.
std::string OsmTag(const std::string& otherTags, const std::string& key);

} // namespace tamov::import
