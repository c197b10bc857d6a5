#pragma once

#include "core/json/JsonNode.h"
#include "core/scenario/Credit.h"

#include <gdal.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tamov {

/// A credit in a test's message: its text and link rather than its bytes.
inline void PrintTo(const Credit& credit, std::ostream* out)
{
    *out << '"' << credit.text << "\" <" << credit.link << '>';
}

} // namespace tamov

namespace tamov::import::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("tamo-import-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

/// A GeoTIFF fixture beyond WriteGeoTiff's: any cell type, band scale, offset and unit, no-data tag
/// or none, and a system from anything OGRSpatialReference reads (none when empty).
struct RasterFile {
    int width = 0;
    int height = 0;
    /// GDAL's six numbers.
    double geo[6] = {0, 1, 0, 0, 0, -1};
    std::string srs;
    GDALDataType type = GDT_Float32;
    double scale = 1.0;
    double offset = 0.0;
    std::string unit;
    bool tagNoData = false;
    double noData = -9999.0;
    /// Georeferenced by control points at the corners and the centre (from geo) instead of geo.
    bool controlPoints = false;
    /// Items (name, value) of the dataset's metadata, such as "TIFFTAG_COPYRIGHT".
    std::vector<std::pair<std::string, std::string>> metadata;

    /// Writes band 1 of cells, rows first from the north.
    bool write(const std::string& path, const std::vector<double>& cells) const
    {
        GDALAllRegister();
        GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), width, height, 1, type, nullptr);
        if (!d)
            return false;
        double gt[6];
        std::copy(geo, geo + 6, gt);
        OGRSpatialReference reference;
        if (!srs.empty() && reference.SetFromUserInput(srs.c_str()) != OGRERR_NONE) {
            GDALClose(d);
            return false;
        }
        const OGRSpatialReferenceH system = srs.empty() ? nullptr : OGRSpatialReference::ToHandle(&reference);
        if (controlPoints) {
            const double at[5][2] = {{0, 0},
                                     {double(width), 0},
                                     {0, double(height)},
                                     {double(width), double(height)},
                                     {width / 2.0, height / 2.0}};
            GDAL_GCP points[5];
            GDALInitGCPs(5, points);
            for (int k = 0; k < 5; ++k) {
                points[k].dfGCPPixel = at[k][0];
                points[k].dfGCPLine = at[k][1];
                points[k].dfGCPX = gt[0] + at[k][0] * gt[1] + at[k][1] * gt[2];
                points[k].dfGCPY = gt[3] + at[k][0] * gt[4] + at[k][1] * gt[5];
            }
            GDALSetGCPs2(d, 5, points, system);
            GDALDeinitGCPs(5, points);
        } else {
            GDALSetGeoTransform(d, gt);
            if (system)
                GDALSetSpatialRef(d, system);
        }
        GDALRasterBandH band = GDALGetRasterBand(d, 1);
        if (scale != 1.0)
            GDALSetRasterScale(band, scale);
        if (offset != 0.0)
            GDALSetRasterOffset(band, offset);
        if (!unit.empty())
            GDALSetRasterUnitType(band, unit.c_str());
        if (tagNoData)
            GDALSetRasterNoDataValue(band, noData);
        for (const auto& [name, value] : metadata)
            GDALSetMetadataItem(d, name.c_str(), value.c_str(), nullptr);
        const bool ok = GDALRasterIO(band, GF_Write, 0, 0, width, height, const_cast<double*>(cells.data()), width,
                                     height, GDT_Float64, 0, 0) == CE_None;
        GDALClose(d);
        return ok;
    }
};

/// Writes a GeoTIFF of width x height float cells (row 0 north) with its top-left corner at
/// (x0, y0) in epsg (0: no coordinate system), cells of size metres; noData marks no-data cells.
inline bool WriteGeoTiff(const std::string& path, int width, int height, double x0, double y0, double size, int epsg,
                         const std::vector<float>& cells, int bands = 1, double noData = -9999.0)
{
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    GDALDatasetH d = GDALCreate(driver, path.c_str(), width, height, bands, GDT_Float32, nullptr);
    if (!d)
        return false;
    double gt[6] = {x0, size, 0, y0, 0, -size};
    GDALSetGeoTransform(d, gt);
    if (epsg) {
        OGRSpatialReference srs;
        srs.importFromEPSG(epsg);
        char* wkt = nullptr;
        srs.exportToWkt(&wkt);
        GDALSetProjection(d, wkt);
        CPLFree(wkt);
    }
    bool ok = true;
    for (int b = 1; b <= bands; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(d, b);
        GDALSetRasterNoDataValue(band, noData);
        ok = ok && GDALRasterIO(band, GF_Write, 0, 0, width, height,
                                const_cast<float*>(cells.data() + static_cast<std::size_t>(width) * height * (b - 1)),
                                width, height, GDT_Float32, 0, 0) == CE_None;
    }
    GDALClose(d);
    return ok;
}

/// The whole file as bytes; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The height range of the first tile with content of a layer in a scenario's "scenario.json";
/// (1, -1) when the layer has none.
inline std::pair<float, float> FirstTileRange(const std::string& folder, const char* layer)
{
    std::istringstream in(ReadText(std::filesystem::path(folder) / "scenario.json"));
    const JsonNode description = JsonNode::Read(in);
    const JsonNode& ranges = description["tiling"]["layers"][layer];
    for (unsigned int i = 0; i + 1 < ranges.size(); i += 2)
        if (static_cast<float>(ranges[i + 1]) >= static_cast<float>(ranges[i]))
            return {ranges[i], ranges[i + 1]};
    return {1.0f, -1.0f};
}

} // namespace tamov::import::testing
