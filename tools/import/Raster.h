#pragma once

#include "Geo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tamov::import {

/// What the command line says about a raster beyond its path.
struct RasterSettings {
    SourceSystem system;
    /// The no-data value of bands that have no no-data tag.
    bool hasNoData = false;
    double noData = 0;
};

/// A raster file that GDAL reads, checked once: its reference system (its own or the one given),
/// its georeferencing (a geotransform or control points), its extent and overviews. Windows are
/// read by warping into a target grid through the calling thread's RasterHandles (each thread
/// opens a source once), so windows of different tiles can be read on different threads at once.
/// open: any thread, one raster at a time; project: one thread, before any warp; the rest any
/// thread.
class Raster {
public:
    /// Opens path and checks it, with the system and no-data value that settings give. False with a
    /// message naming the file when it cannot be read, has no georeferencing or no system.
    bool open(const std::string& path, const RasterSettings& settings, std::string& error);

    const std::string& path() const { return m_path; }
    int bands() const { return m_bands; }
    const GeoBox& extent() const { return m_extent; }
    /// Ground size of a pixel in metres (approximate for geographic systems).
    double resolution() const { return m_resolution; }
    /// Per band, the value that maps to 0 and the one that maps to 255 (8-bit data: 0 and 255).
    const std::vector<std::pair<double, double>>& range() const { return m_range; }
    /// Gives the rasters that do not hold bytes one stretch per band, from the lowest of their
    /// values to the highest: in a mosaic the same value has the same colour in every file.
    static void ShareStretch(std::vector<Raster>& mosaic);

    /// Computes the raster's footprint in the target system (metres), so that overlaps() can
    /// tell the windows it has no part in. False when its outline cannot be converted.
    bool project(const OGRSpatialReference& target);
    /// Whether the window of width x height cells with geotransform geo (in project's system) may
    /// hold any of the raster; true before project.
    bool overlaps(const double geo[6], int width, int height) const;
    /// The band (1-based) whose colour interpretation is alpha; 0 when none is.
    int alphaBand() const { return m_alphaBand; }
    /// Whether every band holds bytes (warped as bytes by warpBytes).
    bool bytes() const { return m_bytes; }

    /// Warps the bands (1-based) into a grid of width x height cells in the system targetWkt whose
    /// geotransform is geo (GDAL's six numbers), bilinearly, from the overview whose pixels are
    /// just finer than the grid's (the full resolution when none is). Output band after band, rows
    /// first; cells the raster does not cover (or covers with no-data) are NaN. False with a
    /// message.
    bool warp(const std::string& targetWkt, const double geo[6], int width, int height, const std::vector<int>& bands,
              std::vector<float>& out, std::string& error) const;
    /// As warp, in bytes: covered holds 255 where the raster has a value, 0 elsewhere (where out
    /// holds 0).
    bool warpBytes(const std::string& targetWkt, const double geo[6], int width, int height,
                   const std::vector<int>& bands, std::vector<unsigned char>& out, std::vector<unsigned char>& covered,
                   std::string& error) const;

    /// Metres of height per stored value of the first band, and the metres added: the band's scale
    /// and offset in the vertical unit of the band (or of the system's vertical part).
    double heightScale() const { return m_heightScale; }
    double heightOffset() const { return m_heightOffset; }
    /// The first band's unit when it is not one of length that the import knows; else empty.
    const std::string& unknownUnit() const { return m_unknownUnit; }

    /// Bytes the raster holds per pixel and band summed, for the throughput figure.
    double bytesPerPixel() const { return m_bytesPerPixel; }
    /// The owner's notice that the file's metadata carries: GeoTIFF's copyright tag, else an item
    /// named "copyright" in any case; as written, empty when none.
    const std::string& copyright() const { return m_copyright; }

private:
    // The dataset and transformer of the calling thread for the overview that suits pixel metres.
    void* handles(const std::string& targetWkt, double pixel, std::string& error) const;
    // Warps into memory (bands planes of floats; or of bytes and one more for the coverage, alpha).
    bool run(void* memory, const std::string& targetWkt, const double geo[6], int width, int height,
             const std::vector<int>& bands, bool alpha, std::string& error) const;

    std::uint64_t m_id = 0;
    std::string m_path;
    std::string m_wkt;
    int m_bands = 0;
    GeoBox m_extent;
    double m_resolution = 0;
    double m_bytesPerPixel = 0;
    double m_heightScale = 1;
    double m_heightOffset = 0;
    std::string m_unknownUnit;
    std::string m_copyright;
    bool m_hasNoData = false;
    double m_noData = 0;
    std::vector<std::pair<double, double>> m_range;
    bool m_bytes = false;
    int m_alphaBand = 0;
    /// Overview factors (full width over the overview's), finest first.
    std::vector<double> m_overviews;
    /// Points of the outline in the raster's system, and the footprint in the target's.
    std::vector<std::pair<double, double>> m_outline;
    bool m_projected = false;
    double m_box[4] = {0, 0, 0, 0};
};

} // namespace tamov::import
