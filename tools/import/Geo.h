#pragma once

#include <glm/vec2.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class OGRCoordinateTransformation;
class OGRSpatialReference;

namespace tamov::import {

/// Starts GDAL/OGR once per process (drivers, quiet error handler). Any thread.
void InitGdal();

/// The last GDAL error message, or fallback when there is none.
std::string GdalError(const std::string& fallback);

/// Why path cannot be opened before GDAL tries: "no such file" or "not a file"; empty when it
/// is a readable file or one of GDAL's virtual paths.
std::string MissingFile(const std::string& path);

/// A coordinate transformation between two reference systems, x/y in the traditional GIS order
/// (longitude, easting first). Not thread-safe: one per thread.
class Transform {
public:
    Transform(const OGRSpatialReference& from, const OGRSpatialReference& to);
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    bool valid() const { return m_ct != nullptr; }
    bool apply(double& x, double& y) const;

private:
    OGRCoordinateTransformation* m_ct = nullptr;
};

/// WGS84 longitude/latitude in the traditional order.
std::unique_ptr<OGRSpatialReference> Wgs84();
/// A reference system from anything GDAL/PROJ reads ("EPSG:N", WKT, a PROJ string, a .prj file),
/// without network access; null when it cannot be read.
std::unique_ptr<OGRSpatialReference> ReferenceSystem(const std::string& definition);
/// The message for a system that ReferenceSystem cannot read, naming it.
std::string UnknownSystem(const std::string& definition);

/// Which reference system an input is in: its own, unless the command line names one for it. A
/// plain value.
struct SourceSystem {
    /// From the command line: --crs, or the CRS of FILE@CRS; empty for none.
    std::string crs;
    /// FILE@CRS: crs replaces the file's own system; --crs serves only files without one.
    bool overrides = false;

    /// The system to use given the file's own (null or empty for none), in the traditional GIS
    /// order; null when there is none. error names an unreadable crs, empty otherwise.
    std::unique_ptr<OGRSpatialReference> choose(const OGRSpatialReference* own, std::string& error) const;
};

/// The end of the message for an input without a system.
extern const char* const NameTheSystem;

/// A box of longitude/latitude degrees.
struct GeoBox {
    double west = 0, south = 0, east = 0, north = 0;
    bool empty = true;

    void add(double lon, double lat);
    void add(const GeoBox& other);
    bool overlaps(const GeoBox& other) const;
};

/// Where the scenario lies: its UTM zone, the scene origin in it and the tile grid from there, the
/// resolution of the tiles' ground and the height field's grid over the tiles. A plain value.
struct ScenarioFrame {
    int zone = 0;
    bool south = false;
    double originEast = 0;
    double originNorth = 0;
    double tileSize = 0;
    int rows = 0;
    int cols = 0;
    /// Ground mesh cells along a tile's edge: a power of two, as fine as the elevation models.
    int groundQuads = 0;
    /// Points per side of the height field, which spans the tiled area from the scene origin; its
    /// cells are not square unless the area is.
    unsigned int fieldSize = 0;

    double groundCell() const { return tileSize / groundQuads; }
    /// The column and the row (from the south) that scene coordinates fall into, clamped into the
    /// grid, and the index of the tile at a scene position (row * cols + col).
    int columnAt(double x) const;
    int rowAt(double y) const;
    std::size_t tileAt(double x, double y) const
    {
        return static_cast<std::size_t>(rowAt(y)) * static_cast<std::size_t>(cols) +
               static_cast<std::size_t>(columnAt(x));
    }
    float fieldCellX() const { return static_cast<float>(cols * tileSize / (fieldSize - 1)); }
    float fieldCellY() const { return static_cast<float>(rows * tileSize / (fieldSize - 1)); }
    /// The coordinate system code as the description stores it ("UTM84-32N").
    std::string cs() const;
    /// The zone's reference system (WGS84 / UTM).
    std::unique_ptr<OGRSpatialReference> reference() const;
};

/// Most ground cells along a tile's edge: 1025 x 1025 heights, 4 MiB a tile being made.
constexpr int MaxGroundQuads = 1024;

/// The frame over box (degrees): zone of the box's centre, origin at the south-west corner in whole
/// metres, tiles covering it. groundQuads and fieldSize follow resolution (metres of the finest
/// elevation model, 0 without one), within MaxGroundQuads and maxGrid points a side. False with a
/// message when the box does not fit a zone's projection or needs more tiles than maxTiles.
bool MakeFrame(const GeoBox& box, double tileSize, double resolution, unsigned long long maxTiles, unsigned int maxGrid,
               ScenarioFrame& frame, std::string& error);

} // namespace tamov::import
