/*
 * Opens a GDAL raster once to record what tiles later need. This covers its system as WKT, its
 * pixel-to-system mapping (geotransform or control points), outline and WGS84 extent, ground
 * resolution, height scale, per-band value ranges and overview factors. project turns the recorded
 * outline into a padded box in the target system, which overlaps tests windows against. Reading
 * goes from warp or warpBytes into run. run takes a per-thread dataset and transformer from
 * RasterHandles, keyed by the raster's id and the chosen overview level. It then wraps the
 * caller's buffer in a MEM dataset and warps into it bilinearly.
 */
#include "Raster.h"

#include "RasterHandles.h"

#include <cpl_string.h>
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace tamov::import {

namespace {

// Deleter for the unique_ptr below, so every early return from open closes the dataset; a null
// handle is skipped.
struct DatasetCloser {
    void operator()(GDALDatasetH d) const
    {
        if (d)
            GDALClose(d);
    }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

Dataset openRaster(const std::string& path)
{
    return Dataset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

// Metres per unit of a band's unit name, as GDAL drivers and people write them; 0 when unknown.
double metresPer(std::string unit)
{
    // Lower-cased and stripped of spaces, underscores and hyphens, so that e.g. "US Survey Foot"
    // matches "ussurveyfoot".
    for (char& c : unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](char c) { return c == ' ' || c == '_' || c == '-'; }),
               unit.end());
    // An empty unit counts as metres. The US survey foot is 1200/3937 m, about 0.3048006, against
    // 0.3048 for the international foot.
    static const std::pair<const char*, double> units[] = {
        {"", 1.0},
        {"m", 1.0},
        {"metre", 1.0},
        {"metres", 1.0},
        {"meter", 1.0},
        {"meters", 1.0},
        {"cm", 0.01},
        {"centimetre", 0.01},
        {"centimetres", 0.01},
        {"centimeter", 0.01},
        {"centimeters", 0.01},
        {"mm", 0.001},
        {"millimetre", 0.001},
        {"millimetres", 0.001},
        {"millimeter", 0.001},
        {"millimeters", 0.001},
        {"dm", 0.1},
        {"decimetre", 0.1},
        {"decimeter", 0.1},
        {"km", 1000.0},
        {"ft", 0.3048},
        {"foot", 0.3048},
        {"feet", 0.3048},
        {"internationalfoot", 0.3048},
        {"usft", 1200.0 / 3937.0},
        {"ftus", 1200.0 / 3937.0},
        {"ussurveyfoot", 1200.0 / 3937.0},
        {"ussurveyfeet", 1200.0 / 3937.0},
        {"usfoot", 1200.0 / 3937.0},
        {"usfeet", 1200.0 / 3937.0},
    };
    for (const auto& [name, metres] : units)
        if (unit == name)
            return metres;
    return 0.0;
}

// A MEM dataset whose bands are planes of memory (band after band, rows first): the warp writes
// into the caller's buffer, nothing is copied afterwards.
Dataset windowOver(void* memory, int width, int height, int bands, GDALDataType type)
{
    GDALDriverH mem = GDALGetDriverByName("MEM");
    // Created with no bands, so that each band can be added over its own plane of the caller's
    // memory.
    Dataset d(mem ? GDALCreate(mem, "", width, height, 0, type, nullptr) : nullptr);
    // Bytes per band plane; band b starts at memory + b * plane, e.g. 256 x 256 floats give planes
    // of 262144 bytes.
    const std::size_t plane = static_cast<std::size_t>(width) * height * GDALGetDataTypeSizeBytes(type);
    for (int b = 0; d && b < bands; ++b) {
        CPLStringList options;
        // The MEM driver takes the plane's address as a decimal integer string and then reads and
        // writes that memory instead of its own.
        options.SetNameValue(
            "DATAPOINTER",
            std::to_string(reinterpret_cast<std::uintptr_t>(static_cast<unsigned char*>(memory) + b * plane)).c_str());
        // A failed band drops the whole dataset, so a non-null result has all its bands.
        if (GDALAddBand(d.get(), type, options.List()) != CE_None)
            d.reset();
    }
    return d;
}

std::string copyrightOf(GDALDataset& d)
{
    if (const char* tag = d.GetMetadataItem("TIFFTAG_COPYRIGHT"))
        return tag;
    // Other formats name it as they like; the search ignores case.
    const char* item = CSLFetchNameValue(d.GetMetadata(), "COPYRIGHT");
    return item ? item : "";
}

} // namespace

bool Raster::open(const std::string& path, const RasterSettings& settings, std::string& error)
{
    InitGdal();
    // The path is kept even on failure, and handles later reopens the file by it.
    m_path = path;
    if (const std::string missing = MissingFile(path); !missing.empty()) {
        error = path + ": " + missing;
        return false;
    }
    // Clears GDAL's last error before the open, so that any error pending afterwards comes from
    // it.
    CPLErrorReset();
    Dataset d = openRaster(path);
    if (!d) {
        error = path + ": " + GdalError("not a raster that GDAL reads");
        return false;
    }
    auto* ds = static_cast<GDALDataset*>(d.get());
    m_bands = ds->GetRasterCount();
    double gt[6];
    // Georeferenced by a geotransform (or world file), else by control points.
    const bool affine = ds->GetGeoTransform(gt) == CE_None;
    // Control points are consulted only when there is no geotransform, and at least three are
    // required.
    const int controlPoints = affine ? 0 : ds->GetGCPCount();
    if (m_bands < 1 || (!affine && controlPoints < 3)) {
        error = path + ": the raster has no georeferencing (no geotransform, world file or control points)";
        return false;
    }
    std::string unknown;
    // choose picks between the raster's own system and the one settings give; on null, unknown may
    // carry its reason, otherwise the generic message is used.
    const auto srs = settings.system.choose(affine ? ds->GetSpatialRef() : ds->GetGCPSpatialRef(), unknown);
    if (!srs) {
        error = path + ": " +
                (unknown.empty() ? std::string("the raster has no coordinate system; ") + NameTheSystem : unknown);
        return false;
    }
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    // m_wkt is what project and handles rebuild the system from later.
    m_wkt = wkt ? wkt : "";
    CPLFree(wkt);

    // Order 0 asks GDAL to pick the polynomial order from the number of points; the deleter frees
    // the transformer on every return.
    const std::unique_ptr<void, void (*)(void*)> gcp(
        affine ? nullptr : GDALCreateGCPTransformer(controlPoints, ds->GetGCPs(), 0, FALSE), [](void* t) {
            if (t)
                GDALDestroyGCPTransformer(t);
        });
    if (!affine && !gcp) {
        error = path + ": " + GdalError("its control points give no transformation");
        return false;
    }
    // Pixel to the raster's system.
    auto georeference = [&](double px, double py, double& x, double& y) {
        // Example: gt = {500000, 10, 0, 4000000, 0, -10} puts pixel (100, 50) at (501000,
        // 3999500).
        if (affine) {
            x = gt[0] + px * gt[1] + py * gt[2];
            y = gt[3] + px * gt[4] + py * gt[5];
            return true;
        }
        double z = 0;
        int ok = 0;
        x = px;
        y = py;
        GDALGCPTransform(gcp.get(), FALSE, 1, &x, &y, &z, &ok);
        return ok != 0 && std::isfinite(x) && std::isfinite(y);
    };

    const int w = ds->GetRasterXSize(), h = ds->GetRasterYSize();
    const auto wgs = Wgs84();
    Transform toWgs(*srs, *wgs);
    m_extent = GeoBox();
    m_outline.clear();
    m_projected = false;
    // Nine steps along each of the four edges give 36 points, with corners repeated, so that edges
    // which curve in WGS84 still bound the extent.
    for (int k = 0; k <= 8; ++k) {
        const double t = k / 8.0;
        const double px[4][2] = {{t * w, 0}, {t * w, double(h)}, {0, t * h}, {double(w), t * h}};
        for (const auto& p : px) {
            double x = 0, y = 0;
            const bool inside = georeference(p[0], p[1], x, y);
            // The outline keeps each point in the raster's system, stored before conversion, for
            // project to convert again.
            m_outline.emplace_back(x, y);
            if (!inside || !toWgs.apply(x, y)) {
                error = path + ": its corners cannot be converted to latitude and longitude (wrong --crs?)";
                return false;
            }
            m_extent.add(x, y);
        }
    }
    // Allows half a degree of slack beyond the valid ranges before the extent is rejected.
    if (m_extent.west < -180.5 || m_extent.east > 180.5 || m_extent.south < -90.5 || m_extent.north > 90.5) {
        error = path + ": its extent lies outside the earth (wrong coordinate system?)";
        return false;
    }
    // The pixel's size from the corners' distances along its rows and columns.
    double x0 = 0, y0 = 0, xw = 0, yw = 0, xh = 0, yh = 0;
    georeference(0, 0, x0, y0);
    georeference(w, 0, xw, yw);
    georeference(0, h, xh, yh);
    // The geometric mean of the pixel's width and height in system units, e.g. 10 and 30 give
    // about 17.3.
    const double pixel = std::sqrt(std::hypot(xw - x0, yw - y0) / w * std::hypot(xh - x0, yh - y0) / h);
    // Geographic systems use about 111320 m per degree times the cosine of the middle latitude,
    // e.g. 0.0001 degrees at 60 degrees gives about 5.57 m; projected ones use the system's linear
    // unit.
    m_resolution = srs->IsGeographic() ? pixel * 111320.0 * std::cos((m_extent.south + m_extent.north) * M_PI / 360.0)
                                       : pixel * srs->GetLinearUnits();
    // Heights in metres: the band's scale and offset, in its unit or else the vertical system's.
    GDALRasterBand* first = ds->GetRasterBand(1);
    int hasScale = 0, hasOffset = 0;
    const double scale = first->GetScale(&hasScale), offset = first->GetOffset(&hasOffset);
    const char* unit = first->GetUnitType();
    // Example: unit "ft" with scale 0.1 gives a heightScale of 0.03048.
    double metres = metresPer(unit ? unit : "");
    m_unknownUnit = metres > 0.0 ? std::string() : std::string(unit);
    if (metres <= 0.0)
        metres = 1.0;
    // The vertical system's unit applies only when the band names no unit at all.
    if (!(unit && *unit) && srs->IsCompound()) {
        const double vertical = srs->GetTargetLinearUnits("VERT_CS", nullptr);
        if (vertical > 0.0)
            metres = vertical;
    }
    // A missing, infinite or zero scale falls back to 1, and a missing or infinite offset to 0;
    // both are then converted to metres.
    m_heightScale = (hasScale && std::isfinite(scale) && scale != 0.0 ? scale : 1.0) * metres;
    m_heightOffset = (hasOffset && std::isfinite(offset) ? offset : 0.0) * metres;
    m_hasNoData = settings.hasNoData;
    m_noData = settings.noData;
    m_copyright = copyrightOf(*ds);

    // A process-wide counter gives each open a distinct id for RasterHandles' cache, even across
    // threads and when a Raster is reopened.
    static std::atomic<std::uint64_t> ids{0};
    m_id = ++ids;
    m_overviews.clear();
    // Each factor is full width over overview width, e.g. 2 for an overview half as wide.
    for (int o = 0; o < first->GetOverviewCount(); ++o)
        if (GDALRasterBand* overview = first->GetOverview(o); overview && overview->GetXSize() > 0)
            m_overviews.push_back(static_cast<double>(w) / overview->GetXSize());
    m_bytes = true;
    m_alphaBand = 0;
    m_range.clear();
    m_bytesPerPixel = 0;
    for (int b = 1; b <= m_bands; ++b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        m_bytesPerPixel += GDALGetDataTypeSizeBytes(band->GetRasterDataType());
        m_bytes = m_bytes && band->GetRasterDataType() == GDT_Byte;
        // Only the first band marked as alpha is kept.
        if (band->GetColorInterpretation() == GCI_AlphaBand && !m_alphaBand)
            m_alphaBand = b;
        // Byte bands need no statistics: their range is fixed at 0 to 255.
        if (band->GetRasterDataType() == GDT_Byte) {
            m_range.emplace_back(0.0, 255.0);
            continue;
        }
        // If the statistics fail or give an empty or inverted range, the range falls back to 0 to
        // 1.
        double minMax[2] = {0, 255};
        // Approximate statistics read an overview or a sample, not the whole raster.
        if (band->ComputeRasterMinMax(TRUE, minMax) != CE_None || !(minMax[1] > minMax[0]))
            minMax[0] = 0, minMax[1] = minMax[0] + 1.0;
        m_range.emplace_back(minMax[0], minMax[1]);
    }
    return true;
}

void Raster::ShareStretch(std::vector<Raster>& mosaic)
{
    // shared grows to the most bands any non-byte raster has; band b's range is the union over
    // every raster that has a band b.
    std::vector<std::pair<double, double>> shared;
    for (const Raster& r : mosaic) {
        if (r.m_bytes)
            continue;
        for (std::size_t b = 0; b < r.m_range.size(); ++b) {
            // The first raster with a band b seeds it, so the min and max below leave it
            // unchanged.
            if (b == shared.size())
                shared.push_back(r.m_range[b]);
            shared[b].first = std::min(shared[b].first, r.m_range[b].first);
            shared[b].second = std::max(shared[b].second, r.m_range[b].second);
        }
    }
    // Each non-byte raster takes the shared range for as many bands as it has; byte rasters keep 0
    // to 255.
    for (Raster& r : mosaic)
        if (!r.m_bytes)
            std::copy(shared.begin(), shared.begin() + static_cast<std::ptrdiff_t>(r.m_range.size()),
                      r.m_range.begin());
}

bool Raster::project(const OGRSpatialReference& target)
{
    auto own = ReferenceSystem(m_wkt);
    if (!own)
        return false;
    Transform toTarget(*own, target);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (auto [x, y] : m_outline) {
        if (!toTarget.apply(x, y))
            return false;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // Edges bend between the outline's points: a margin of 2 % and a few pixels.
    const double margin = 0.02 * std::max(x1 - x0, y1 - y0) + 4.0 * m_resolution;
    // Example: a 10 km by 6 km footprint with 5 m pixels gets 200 + 20 = 220 m of margin on every
    // side.
    const double box[4] = {x0 - margin, y0 - margin, x1 + margin, y1 + margin};
    // m_box holds min x, min y, max x, max y.
    std::copy(box, box + 4, m_box);
    m_projected = true;
    return true;
}

bool Raster::overlaps(const double geo[6], int width, int height) const
{
    if (!m_projected)
        return true;
    const double xa = geo[0], xb = geo[0] + width * geo[1] + height * geo[2];
    const double ya = geo[3], yb = geo[3] + width * geo[4] + height * geo[5];
    // Comparisons are strict, so a window that only touches the box counts as not overlapping.
    return std::max(xa, xb) > m_box[0] && std::min(xa, xb) < m_box[2] && std::max(ya, yb) > m_box[1] &&
           std::min(ya, yb) < m_box[3];
}

void* Raster::handles(const std::string& targetWkt, double pixel, std::string& error) const
{
    // The coarsest overview still at least as fine as the target grid (as gdalwarp chooses).
    const double ratio = m_resolution > 0 ? pixel / m_resolution : 1.0;
    // -1 means full resolution; the loop keeps the last level whose factor fits.
    int level = -1;
    // Example: with 10 m pixels and a 35 m grid the ratio is 3.5, so with factors 2, 4 and 8 level
    // 0 is chosen. The 1.0001 lets a factor equal to the ratio pass despite rounding.
    for (std::size_t o = 0; o < m_overviews.size(); ++o)
        if (m_overviews[o] <= ratio * 1.0001)
            level = static_cast<int>(o);
    // The lambda runs only when the calling thread has no entry for this id and level, and it
    // fills that entry.
    RasterHandles::Entry* e = RasterHandles::Local().find(m_id, level, [&](RasterHandles::Entry& entry) {
        CPLStringList open;
        if (level >= 0)
            open.SetNameValue("OVERVIEW_LEVEL", std::to_string(level).c_str());
        // OVERVIEW_LEVEL opens the overview as if it were the dataset, so the transformer below
        // maps that overview's pixels.
        entry.dataset = GDALOpenEx(m_path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, open.List(), nullptr);
        if (!entry.dataset)
            return false;
        CPLStringList options;
        options.SetNameValue("SRC_SRS", m_wkt.c_str());
        options.SetNameValue("DST_SRS", targetWkt.c_str());
        // No destination dataset is given: run sets the destination geotransform for each window.
        entry.transformer = GDALCreateGenImgProjTransformer2(entry.dataset, nullptr, options.List());
        return entry.transformer != nullptr;
    });
    if (!e)
        error = m_path + ": " + GdalError("cannot be read again");
    return e;
}

bool Raster::run(void* memory, const std::string& targetWkt, const double geo[6], int width, int height,
                 const std::vector<int>& bands, bool alpha, std::string& error) const
{
    // The target pixel size |geo[1]| picks the overview.
    auto* e = static_cast<RasterHandles::Entry*>(handles(targetWkt, std::fabs(geo[1]), error));
    if (!e)
        return false;
    const int count = static_cast<int>(bands.size());
    // Alpha windows are bytes with one extra plane for coverage; other windows are floats.
    Dataset window = windowOver(memory, width, height, count + (alpha ? 1 : 0), alpha ? GDT_Byte : GDT_Float32);
    if (!window) {
        error = m_path + ": " + GdalError("no memory for a window");
        return false;
    }
    void* target = window.get();
    double gt[6];
    std::copy(geo, geo + 6, gt);
    GDALSetGeoTransform(target, gt);
    // NaN marks empty cells in float windows; byte windows mark them through the alpha band
    // instead.
    for (int b = 1; b <= count && !alpha; ++b)
        GDALSetRasterNoDataValue(GDALGetRasterBand(target, b), std::numeric_limits<double>::quiet_NaN());
    // The cached transformer serves every window, so its destination grid is replaced each time.
    GDALSetGenImgProjTransformerDstGeoTransform(e->transformer, gt);
    // GDAL's default error threshold: an eighth of a pixel.
    void* approx = GDALCreateApproxTransformer(GDALGenImgProjTransform, e->transformer, 0.125);
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = e->dataset;
    options->hDstDS = target;
    options->nBandCount = count;
    // Allocated with CPLMalloc because GDALDestroyWarpOptions frees these arrays.
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * count));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * count));
    bool anyNoData = false;
    std::vector<double> noData(count, 0.0);
    for (int i = 0; i < count; ++i) {
        options->panSrcBands[i] = bands[i];
        options->panDstBands[i] = i + 1;
        int has = 0;
        noData[i] = GDALGetRasterNoDataValue(GDALGetRasterBand(e->dataset, bands[i]), &has);
        // A band's own no-data tag takes precedence over the one settings give.
        if (!has && m_hasNoData) {
            noData[i] = m_noData;
            has = 1;
        }
        anyNoData = anyNoData || has;
        // Once any band has no-data, every band needs an entry, so bands without one get a value
        // that no pixel holds.
        if (!has)
            noData[i] = alpha ? -1.0 : -3.4e38; // beyond the values of the type: matches none
    }
    if (anyNoData) {
        options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * count));
        std::copy(noData.begin(), noData.end(), options->padfSrcNoDataReal);
    }
    if (alpha) {
        // The extra band receives the coverage that warpBytes returns; INIT_DEST 0 leaves
        // uncovered cells at 0.
        options->nDstAlphaBand = count + 1;
        options->eWorkingDataType = GDT_Byte;
        options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "0");
    } else {
        options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * count));
        std::fill(options->padfDstNoDataReal, options->padfDstNoDataReal + count,
                  std::numeric_limits<double>::quiet_NaN());
        options->eWorkingDataType = GDT_Float32;
        // Fills the window with the NaN no-data before warping, so uncovered cells stay NaN.
        options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "NO_DATA");
    }
    options->eResampleAlg = GRA_Bilinear;
    options->pfnTransformer = GDALApproxTransform;
    options->pTransformerArg = approx;
    bool ok = false;
    {
        // The operation is scoped so that it is destroyed before the options it uses.
        GDALWarpOperation operation;
        ok = operation.Initialize(options) == CE_None && operation.ChunkAndWarpImage(0, 0, width, height) == CE_None;
    }
    GDALDestroyApproxTransformer(approx);
    options->pTransformerArg = nullptr;
    // Handles held elsewhere (the cached entry's dataset, the window, the destroyed approximate
    // transformer) are cleared before the options are destroyed.
    options->hSrcDS = options->hDstDS = nullptr;
    GDALDestroyWarpOptions(options);
    if (!ok)
        error = m_path + ": " + GdalError("reading a window failed");
    return ok;
}

bool Raster::warp(const std::string& targetWkt, const double geo[6], int width, int height,
                  const std::vector<int>& bands, std::vector<float>& out, std::string& error) const
{
    // Pre-filled with NaN; the MEM window writes straight into this vector.
    out.assign(static_cast<std::size_t>(width) * height * bands.size(), std::numeric_limits<float>::quiet_NaN());
    return run(out.data(), targetWkt, geo, width, height, bands, false, error);
}

bool Raster::warpBytes(const std::string& targetWkt, const double geo[6], int width, int height,
                       const std::vector<int>& bands, std::vector<unsigned char>& out,
                       std::vector<unsigned char>& covered, std::string& error) const
{
    const std::size_t plane = static_cast<std::size_t>(width) * height;
    // The bands and, last, the coverage: one block, so that one MEM dataset holds them all.
    out.assign(plane * (bands.size() + 1), 0);
    // One block of bands + 1 planes; after the warp, the last plane is copied to covered and cut
    // off out.
    if (!run(out.data(), targetWkt, geo, width, height, bands, true, error))
        return false;
    covered.assign(out.end() - static_cast<std::ptrdiff_t>(plane), out.end());
    out.resize(plane * bands.size());
    return true;
}

} // namespace tamov::import
