#include "Raster.h"

#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>

namespace tamov::import {

namespace {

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
    for (char& c : unit)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](char c) { return c == ' ' || c == '_' || c == '-'; }),
               unit.end());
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

} // namespace

bool Raster::open(const std::string& path, const RasterSettings& settings, std::string& error)
{
    InitGdal();
    m_path = path;
    if (const std::string missing = MissingFile(path); !missing.empty()) {
        error = path + ": " + missing;
        return false;
    }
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
    const int controlPoints = affine ? 0 : ds->GetGCPCount();
    if (m_bands < 1 || (!affine && controlPoints < 3)) {
        error = path + ": the raster has no georeferencing (no geotransform, world file or control points)";
        return false;
    }
    std::string unknown;
    const auto srs = settings.system.choose(affine ? ds->GetSpatialRef() : ds->GetGCPSpatialRef(), unknown);
    if (!srs) {
        error = path + ": " +
                (unknown.empty() ? std::string("the raster has no coordinate system; ") + NameTheSystem : unknown);
        return false;
    }
    char* wkt = nullptr;
    srs->exportToWkt(&wkt);
    m_wkt = wkt ? wkt : "";
    CPLFree(wkt);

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
    for (int k = 0; k <= 8; ++k) {
        const double t = k / 8.0;
        const double px[4][2] = {{t * w, 0}, {t * w, double(h)}, {0, t * h}, {double(w), t * h}};
        for (const auto& p : px) {
            double x = 0, y = 0;
            if (!georeference(p[0], p[1], x, y) || !toWgs.apply(x, y)) {
                error = path + ": its corners cannot be converted to latitude and longitude (wrong --crs?)";
                return false;
            }
            m_extent.add(x, y);
        }
    }
    if (m_extent.west < -180.5 || m_extent.east > 180.5 || m_extent.south < -90.5 || m_extent.north > 90.5) {
        error = path + ": its extent lies outside the earth (wrong coordinate system?)";
        return false;
    }
    // The pixel's size from the corners' distances along its rows and columns.
    double x0 = 0, y0 = 0, xw = 0, yw = 0, xh = 0, yh = 0;
    georeference(0, 0, x0, y0);
    georeference(w, 0, xw, yw);
    georeference(0, h, xh, yh);
    const double pixel = std::sqrt(std::hypot(xw - x0, yw - y0) / w * std::hypot(xh - x0, yh - y0) / h);
    m_resolution = srs->IsGeographic() ? pixel * 111320.0 * std::cos((m_extent.south + m_extent.north) * M_PI / 360.0)
                                       : pixel * srs->GetLinearUnits();
    // Heights in metres: the band's scale and offset, in its unit or else the vertical system's.
    GDALRasterBand* first = ds->GetRasterBand(1);
    int hasScale = 0, hasOffset = 0;
    const double scale = first->GetScale(&hasScale), offset = first->GetOffset(&hasOffset);
    const char* unit = first->GetUnitType();
    double metres = metresPer(unit ? unit : "");
    m_unknownUnit = metres > 0.0 ? std::string() : std::string(unit);
    if (metres <= 0.0)
        metres = 1.0;
    if (!(unit && *unit) && srs->IsCompound()) {
        const double vertical = srs->GetTargetLinearUnits("VERT_CS", nullptr);
        if (vertical > 0.0)
            metres = vertical;
    }
    m_heightScale = (hasScale && std::isfinite(scale) && scale != 0.0 ? scale : 1.0) * metres;
    m_heightOffset = (hasOffset && std::isfinite(offset) ? offset : 0.0) * metres;
    m_hasNoData = settings.hasNoData;
    m_noData = settings.noData;

    m_range.clear();
    m_bytesPerPixel = 0;
    for (int b = 1; b <= m_bands; ++b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        m_bytesPerPixel += GDALGetDataTypeSizeBytes(band->GetRasterDataType());
        if (band->GetRasterDataType() == GDT_Byte) {
            m_range.emplace_back(0.0, 255.0);
            continue;
        }
        double minMax[2] = {0, 255};
        // Approximate statistics read an overview or a sample, not the whole raster.
        if (band->ComputeRasterMinMax(TRUE, minMax) != CE_None || !(minMax[1] > minMax[0]))
            minMax[0] = 0, minMax[1] = minMax[0] + 1.0;
        m_range.emplace_back(minMax[0], minMax[1]);
    }
    return true;
}

bool Raster::warp(const std::string& targetWkt, const double geo[6], int width, int height,
                  const std::vector<int>& bands, std::vector<float>& out, std::string& error) const
{
    Dataset source = openRaster(m_path);
    GDALDriverH mem = GDALGetDriverByName("MEM");
    const int count = static_cast<int>(bands.size());
    Dataset target(mem ? GDALCreate(mem, "", width, height, count, GDT_Float32, nullptr) : nullptr);
    if (!source || !target) {
        error = m_path + ": " + GdalError("cannot be read again");
        return false;
    }
    double gt[6];
    std::copy(geo, geo + 6, gt);
    GDALSetGeoTransform(target.get(), gt);
    GDALSetProjection(target.get(), targetWkt.c_str());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int b = 1; b <= count; ++b) {
        GDALRasterBandH band = GDALGetRasterBand(target.get(), b);
        GDALSetRasterNoDataValue(band, nan);
        GDALFillRaster(band, nan, 0);
    }

    char** transformerOptions = nullptr;
    transformerOptions = CSLSetNameValue(transformerOptions, "SRC_SRS", m_wkt.c_str());
    transformerOptions = CSLSetNameValue(transformerOptions, "DST_SRS", targetWkt.c_str());
    void* transformer = GDALCreateGenImgProjTransformer2(source.get(), target.get(), transformerOptions);
    CSLDestroy(transformerOptions);
    if (!transformer) {
        error = m_path + ": " + GdalError("cannot be reprojected");
        return false;
    }
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->hSrcDS = source.get();
    options->hDstDS = target.get();
    options->nBandCount = count;
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * count));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * count));
    options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * count));
    bool anyNoData = false;
    std::vector<double> noData(count, 0.0);
    for (int i = 0; i < count; ++i) {
        options->panSrcBands[i] = bands[i];
        options->panDstBands[i] = i + 1;
        options->padfDstNoDataReal[i] = nan;
        int has = 0;
        noData[i] = GDALGetRasterNoDataValue(GDALGetRasterBand(source.get(), bands[i]), &has);
        if (!has && m_hasNoData) {
            noData[i] = m_noData;
            has = 1;
        }
        anyNoData = anyNoData || has;
        if (!has)
            noData[i] = -3.4e38;
    }
    if (anyNoData) {
        options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double) * count));
        std::copy(noData.begin(), noData.end(), options->padfSrcNoDataReal);
    }
    options->eResampleAlg = GRA_Bilinear;
    options->eWorkingDataType = GDT_Float32;
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "NO_DATA");
    options->pfnTransformer = GDALGenImgProjTransform;
    options->pTransformerArg = transformer;
    bool ok = false;
    {
        GDALWarpOperation operation;
        ok = operation.Initialize(options) == CE_None && operation.ChunkAndWarpImage(0, 0, width, height) == CE_None;
    }
    GDALDestroyGenImgProjTransformer(transformer);
    options->pTransformerArg = nullptr;
    options->hSrcDS = options->hDstDS = nullptr;
    GDALDestroyWarpOptions(options);
    if (!ok) {
        error = m_path + ": " + GdalError("reading a window failed");
        return false;
    }
    out.assign(static_cast<std::size_t>(width) * height * count, nan);
    for (int b = 0; b < count; ++b) {
        float* dst = out.data() + static_cast<std::size_t>(width) * height * b;
        if (GDALRasterIO(GDALGetRasterBand(target.get(), b + 1), GF_Read, 0, 0, width, height, dst, width, height,
                         GDT_Float32, 0, 0) != CE_None) {
            error = m_path + ": " + GdalError("reading a window failed");
            return false;
        }
    }
    return true;
}

} // namespace tamov::import
