#include "Geo.h"

#include <cpl_error.h>
#include <gdal.h>
#include <malloc.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace tamov::import {

void InitGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // Tiles allocate and free buffers of megabytes: kept in the heap instead of mapped and
        // unmapped each time (the page faults were a tenth of an import's time).
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        // Messages reach the user as our own lines, through GdalError.
        CPLSetErrorHandler(CPLQuietErrorHandler);
        CPLSetConfigOption("GDAL_NUM_THREADS", "1");
        // Raster blocks cached across tiles: bounded, whatever the size of the inputs. Tiles are
        // made in bands of four rows, so what neighbours share fits (256 MiB was no faster).
        if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr))
            GDALSetCacheMax64(128ll << 20);
        // The OpenStreetMap reader's node index in memory (up to 1 GiB) instead of a temporary
        // file: thirty times faster on a busy disk.
        if (!CPLGetConfigOption("OSM_MAX_TMPFILE_SIZE", nullptr))
            CPLSetConfigOption("OSM_MAX_TMPFILE_SIZE", "1024");
    });
}

std::string GdalError(const std::string& fallback)
{
    const char* message = CPLGetLastErrorMsg();
    std::string text = message && *message ? message : fallback;
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

Transform::Transform(const OGRSpatialReference& from, const OGRSpatialReference& to)
    : m_ct(OGRCreateCoordinateTransformation(&from, &to))
{
}

Transform::~Transform()
{
    OGRCoordinateTransformation::DestroyCT(m_ct);
}

bool Transform::apply(double& x, double& y) const
{
    return m_ct && m_ct->Transform(1, &x, &y) && std::isfinite(x) && std::isfinite(y);
}

std::unique_ptr<OGRSpatialReference> Wgs84()
{
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetWellKnownGeogCS("WGS84");
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

std::unique_ptr<OGRSpatialReference> ReferenceSystem(const std::string& definition)
{
    InitGdal(); // PROJ's complaints reach the user as our message only
    auto srs = std::make_unique<OGRSpatialReference>();
    const char* const options[] = {"ALLOW_NETWORK_ACCESS=NO", nullptr};
    CPLErrorReset();
    if (definition.empty() || srs->SetFromUserInput(definition.c_str(), options) != OGRERR_NONE || srs->IsEmpty())
        return nullptr;
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

std::string UnknownSystem(const std::string& definition)
{
    // A WKT text or PROJ string can be long: its start names it well enough.
    std::string shown = definition.size() > 60 ? definition.substr(0, 57) + "..." : definition;
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    return shown + " is not a coordinate system that GDAL/PROJ knows (EPSG:N, WKT, a PROJ string or a .prj file)";
}

const char* const NameTheSystem = "name it with --crs or FILE@CRS (EPSG:N, WKT, a PROJ string)";

std::unique_ptr<OGRSpatialReference> SourceSystem::choose(const OGRSpatialReference* own, std::string& error) const
{
    error.clear();
    if (!crs.empty() && (overrides || !own || own->IsEmpty() || own->IsLocal())) {
        auto srs = ReferenceSystem(crs);
        if (!srs)
            error = UnknownSystem(crs);
        return srs;
    }
    if (!own || own->IsEmpty() || own->IsLocal())
        return nullptr;
    std::unique_ptr<OGRSpatialReference> srs(own->Clone());
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

std::string MissingFile(const std::string& path)
{
    if (path.rfind("/vsi", 0) == 0)
        return {};
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status))
        return "no such file";
    // A folder may be a vector source (a shapefile folder); anything else but a file is not.
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status))
        return "not a file";
    return {};
}

void GeoBox::add(double lon, double lat)
{
    if (empty) {
        west = east = lon;
        south = north = lat;
        empty = false;
        return;
    }
    west = std::min(west, lon);
    east = std::max(east, lon);
    south = std::min(south, lat);
    north = std::max(north, lat);
}

void GeoBox::add(const GeoBox& other)
{
    if (other.empty)
        return;
    add(other.west, other.south);
    add(other.east, other.north);
}

bool GeoBox::overlaps(const GeoBox& other) const
{
    return !empty && !other.empty && west < other.east && other.west < east && south < other.north &&
           other.south < north;
}

int ScenarioFrame::columnAt(double x) const
{
    return std::clamp(static_cast<int>(std::floor(x / tileSize)), 0, cols - 1);
}

int ScenarioFrame::rowAt(double y) const
{
    return std::clamp(static_cast<int>(std::floor(y / tileSize)), 0, rows - 1);
}

std::string ScenarioFrame::cs() const
{
    return "UTM84-" + std::to_string(zone) + (south ? "S" : "N");
}

std::unique_ptr<OGRSpatialReference> ScenarioFrame::reference() const
{
    auto srs = std::make_unique<OGRSpatialReference>();
    srs->SetWellKnownGeogCS("WGS84");
    srs->SetUTM(zone, south ? FALSE : TRUE);
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

bool MakeFrame(const GeoBox& box, double tileSize, double resolution, unsigned long long maxTiles, unsigned int maxGrid,
               ScenarioFrame& frame, std::string& error)
{
    frame = ScenarioFrame();
    const double lon = 0.5 * (box.west + box.east), lat = 0.5 * (box.south + box.north);
    frame.zone = std::clamp(static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1, 1, 60);
    // South of the equator the zone's southern false northing, as the viewer reads a last "S".
    frame.south = lat < 0.0;
    frame.tileSize = tileSize;
    const auto utm = frame.reference();
    const auto wgs = Wgs84();
    Transform toUtm(*wgs, *utm);
    double minE = 1e300, minN = 1e300, maxE = -1e300, maxN = -1e300;
    // The box's edges bend in the projection: sample them.
    for (int k = 0; k <= 16; ++k) {
        const double t = k / 16.0;
        const double points[4][2] = {{box.west + t * (box.east - box.west), box.south},
                                     {box.west + t * (box.east - box.west), box.north},
                                     {box.west, box.south + t * (box.north - box.south)},
                                     {box.east, box.south + t * (box.north - box.south)}};
        for (const auto& p : points) {
            double x = p[0], y = p[1];
            if (!toUtm.apply(x, y)) {
                error = "the area cannot be projected into UTM zone " + std::to_string(frame.zone);
                return false;
            }
            minE = std::min(minE, x);
            maxE = std::max(maxE, x);
            minN = std::min(minN, y);
            maxN = std::max(maxN, y);
        }
    }
    frame.originEast = std::floor(minE);
    frame.originNorth = std::floor(minN);
    const double cols = std::max(1.0, std::ceil((maxE - frame.originEast) / tileSize));
    const double rows = std::max(1.0, std::ceil((maxN - frame.originNorth) / tileSize));
    if (cols * rows > static_cast<double>(maxTiles) || maxE - minE > 1.5e6 || maxN - minN > 1.5e6) {
        char text[200];
        std::snprintf(text, sizeof text, "the area needs %.0f x %.0f tiles of %.0f m, over the limit of %llu tiles",
                      rows, cols, tileSize, maxTiles);
        error = text;
        return false;
    }
    frame.rows = static_cast<int>(rows);
    frame.cols = static_cast<int>(cols);
    // Ground cells as fine as the elevation model resolves, a power of two a tile.
    frame.groundQuads = 2;
    while (resolution > 0.0 && frame.groundQuads < MaxGroundQuads && tileSize / frame.groundQuads > resolution)
        frame.groundQuads *= 2;
    // The height field for the camera, the page's heights and the far terrain, which the viewer
    // loads whole before anything shows: the ground tiles carry the detail, so it is as fine as the
    // model along the longer side, from 2 to 128 cells a tile, within maxGrid points; flat ground
    // without a model needs 2.
    const int side = std::max(frame.rows, frame.cols);
    if (2 * side + 1 > static_cast<int>(maxGrid)) {
        error = "the area is too large for one height field: " + std::to_string(side) + " tiles a side";
        return false;
    }
    const double cell = resolution > 0.0 ? std::max(resolution, tileSize / 128.0) : tileSize / 2.0;
    const double cells = std::clamp(std::ceil(side * tileSize / cell), 2.0 * side, static_cast<double>(maxGrid - 1));
    frame.fieldSize = static_cast<unsigned int>(cells) + 1;
    return true;
}

} // namespace tamov::import
