#pragma once

#include "Geo.h"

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
/// its georeferencing (a geotransform or control points) and its extent. Windows are read by warping into a target grid; every call opens its own
/// handle, so windows of different tiles can be read on different threads at once. Any thread.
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

    /// Warps the bands (1-based) into a grid of width x height cells in the system targetWkt whose
    /// geotransform is geo (GDAL's six numbers), bilinearly. Output band after band, rows first;
    /// cells the raster does not cover (or covers with no-data) are NaN. False with a message.
    bool warp(const std::string& targetWkt, const double geo[6], int width, int height, const std::vector<int>& bands,
              std::vector<float>& out, std::string& error) const;

    /// Metres of height per stored value of the first band, and the metres added: the band's scale
    /// and offset in the vertical unit of the band (or of the system's vertical part).
    double heightScale() const { return m_heightScale; }
    double heightOffset() const { return m_heightOffset; }
    /// The first band's unit when it is not one of length that the import knows; else empty.
    const std::string& unknownUnit() const { return m_unknownUnit; }

    /// Bytes the raster holds per pixel and band summed, for the throughput figure.
    double bytesPerPixel() const { return m_bytesPerPixel; }

private:
    std::string m_path;
    std::string m_wkt;
    int m_bands = 0;
    GeoBox m_extent;
    double m_resolution = 0;
    double m_bytesPerPixel = 0;
    double m_heightScale = 1;
    double m_heightOffset = 0;
    std::string m_unknownUnit;
    bool m_hasNoData = false;
    double m_noData = 0;
    std::vector<std::pair<double, double>> m_range;
};

} // namespace tamov::import
