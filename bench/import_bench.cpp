// The import on a delivery as cities hand it out, made here once: an 8-bit RGB orthophoto of
// 10,240 x 10,240 pixels at 0.25 m in 16 JPEG-compressed, tiled GeoTIFFs with overviews, and a 1 m
// DEM in 4 compressed tiles, both in the Swiss national grid (LV95), imported into UTM 32N. The
// yardstick, timed in the same iteration: gdalwarp reprojecting the same orthophoto files into one
// UTM GeoTIFF at the same resolution on as many threads; the ratio is the import's time over it.
// Gap filling is measured against GDAL's own (GDALFillNodata) on a small model in a wide area.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include "GapFill.h"
#include "ImportScenario.h"

namespace {

namespace fs = std::filesystem;
using namespace tamov::import;
using Clock = std::chrono::steady_clock;

// LV95 coordinates of the delivery's north-west corner (Zurich), inside UTM zone 32.
constexpr double East0 = 2682000.0, North0 = 1249000.0;
constexpr int PhotoSide = 10240, PhotoTiles = 4; // 4 x 4 files of 2560 pixels, 0.25 m
constexpr double PhotoPixel = 0.25;
constexpr int DemSide = 2560, DemTiles = 2; // 2 x 2 files of 1280 cells, 1 m
constexpr unsigned int Jobs = 2;

std::string lv95()
{
    OGRSpatialReference srs;
    srs.importFromEPSG(2056);
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    std::string text = wkt;
    CPLFree(wkt);
    return text;
}

// Writes one tile of side x side pixels with its top-left pixel at (col, row) of the whole, in
// LV95 at pixel metres, with overviews; bands 3 bytes (photo) or 1 float (heights).
bool writeTile(const std::string& path, int side, int col, int row, double pixel, bool photo)
{
    GDALDriverH gtiff = GDALGetDriverByName("GTiff");
    CPLStringList options;
    options.SetNameValue("TILED", "YES");
    options.SetNameValue("BLOCKXSIZE", "256");
    options.SetNameValue("BLOCKYSIZE", "256");
    if (photo) {
        options.SetNameValue("COMPRESS", "JPEG");
        options.SetNameValue("PHOTOMETRIC", "YCBCR");
        options.SetNameValue("JPEG_QUALITY", "85");
    } else {
        options.SetNameValue("COMPRESS", "DEFLATE");
        options.SetNameValue("PREDICTOR", "3");
    }
    GDALDatasetH d = GDALCreate(gtiff, path.c_str(), side, side, photo ? 3 : 1, photo ? GDT_Byte : GDT_Float32,
                                options.List());
    if (!d)
        return false;
    double gt[6] = {East0 + col * pixel, pixel, 0, North0 - row * pixel, 0, -pixel};
    GDALSetGeoTransform(d, gt);
    GDALSetProjection(d, lv95().c_str());
    bool ok = true;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(side) * 3);
    std::vector<float> heights(static_cast<std::size_t>(side));
    for (int y = 0; ok && y < side; ++y) {
        const double n = (row + y) * pixel;
        for (int x = 0; x < side; ++x) {
            const double e = (col + x) * pixel;
            // Fields and roads: smooth colour with edges every 40 m, some texture.
            const int field = static_cast<int>(e / 40.0) * 7 + static_cast<int>(n / 40.0) * 13;
            const int grain = static_cast<int>((x * 31 + y * 17) % 23);
            if (photo)
                for (int b = 0; b < 3; ++b)
                    bytes[static_cast<std::size_t>(x) * 3 + b] = static_cast<unsigned char>(
                        60 + (field * (b + 3)) % 140 + grain);
            else
                heights[static_cast<std::size_t>(x)] = static_cast<float>(400.0 + 30.0 * std::sin(e / 300.0) *
                                                                                      std::cos(n / 500.0));
        }
        ok = photo ? GDALDatasetRasterIO(d, GF_Write, 0, y, side, 1, bytes.data(), side, 1, GDT_Byte, 3, nullptr, 3,
                                         side * 3, 1) == CE_None
                   : GDALRasterIO(GDALGetRasterBand(d, 1), GF_Write, 0, y, side, 1, heights.data(), side, 1,
                                  GDT_Float32, 0, 0) == CE_None;
    }
    int levels[] = {2, 4, 8, 16};
    ok = ok && GDALBuildOverviews(d, "AVERAGE", 4, levels, 0, nullptr, nullptr, nullptr) == CE_None;
    GDALClose(d);
    return ok;
}

struct Delivery {
    std::vector<std::string> photo;
    std::vector<std::string> dem;
    bool ok = false;
};

const Delivery& delivery()
{
    static Delivery made = [] {
        Delivery d;
        GDALAllRegister();
        const fs::path folder = fs::temp_directory_path() / "tamo-import-bench" / "delivery-v1";
        fs::create_directories(folder);
        const bool complete = fs::exists(folder / "complete");
        d.ok = true;
        const int photoSide = PhotoSide / PhotoTiles, demSide = DemSide / DemTiles;
        for (int t = 0; t < PhotoTiles * PhotoTiles; ++t) {
            d.photo.push_back((folder / ("ortho_" + std::to_string(t) + ".tif")).string());
            if (!complete)
                d.ok = d.ok && writeTile(d.photo.back(), photoSide, (t % PhotoTiles) * photoSide,
                                         (t / PhotoTiles) * photoSide, PhotoPixel, true);
        }
        for (int t = 0; t < DemTiles * DemTiles; ++t) {
            d.dem.push_back((folder / ("dem_" + std::to_string(t) + ".tif")).string());
            if (!complete)
                d.ok = d.ok &&
                       writeTile(d.dem.back(), demSide, (t % DemTiles) * demSide, (t / DemTiles) * demSide, 1.0, false);
        }
        if (d.ok && !complete)
            if (std::FILE* f = std::fopen((folder / "complete").string().c_str(), "w"))
                std::fclose(f);
        return d;
    }();
    return made;
}

// gdalwarp -t_srs EPSG:32632 -tr 0.25 0.25 -r bilinear -multi -wo NUM_THREADS=2 into one tiled GeoTIFF.
double gdalwarpSeconds(const std::vector<std::string>& files, const std::string& out)
{
    std::vector<GDALDatasetH> sources;
    for (const std::string& f : files)
        sources.push_back(GDALOpen(f.c_str(), GA_ReadOnly));
    const std::string threads = "NUM_THREADS=" + std::to_string(Jobs);
    const char* argv[] = {"-t_srs", "EPSG:32632", "-tr",           "0.25", "0.25",      "-r",         "bilinear",
                          "-multi", "-wo",        threads.c_str(), "-co",  "TILED=YES", "-overwrite", nullptr};
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(const_cast<char**>(argv), nullptr);
    const auto start = Clock::now();
    int failed = 0;
    GDALDatasetH result = GDALWarp(out.c_str(), nullptr, static_cast<int>(sources.size()), sources.data(), options,
                                   &failed);
    if (result)
        GDALClose(result);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    GDALWarpAppOptionsFree(options);
    for (GDALDatasetH s : sources)
        GDALClose(s);
    fs::remove(out);
    return result && !failed ? seconds : -1.0;
}

// The import of the orthophoto (and the DEM with it: range(0) = 1) at the photo's resolution
// (1024 pixels on tiles of 250 m), against gdalwarp of the photo.
void BM_ImportDelivery(benchmark::State& state)
{
    const Delivery& d = delivery();
    if (!d.ok) {
        state.SkipWithError("the delivery could not be made");
        return;
    }
    const fs::path out = fs::temp_directory_path() / "tamo-import-bench" / "out";
    double import = 0, warp = 0;
    for (auto _ : state) {
        ImportOptions o;
        o.folder = out.string();
        o.imagery = d.photo;
        if (state.range(0))
            o.dems = d.dem;
        o.tileSize = 250.0;
        o.quiet = true;
        o.jobs = Jobs;
        o.overwrite = true;
        ImportSummary summary;
        std::string error;
        const auto start = Clock::now();
        if (!ImportScenario(o, summary, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double yardstick = gdalwarpSeconds(d.photo, (out.string() + "-gdalwarp.tif"));
        if (yardstick <= 0) {
            state.SkipWithError("gdalwarp failed");
            break;
        }
        state.SetIterationTime(seconds);
        import += seconds;
        warp += yardstick;
    }
    fs::remove_all(out);
    state.counters["gdalwarp s"] = warp / static_cast<double>(state.iterations());
    state.counters["x gdalwarp"] = warp > 0 ? import / warp : 0.0;
}
BENCHMARK(BM_ImportDelivery)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Gap filling of a small model (a tenth of the side) in the middle of a wide area of n x n
// points (4097: the largest height field), against GDALFillNodata (inverse distance, as
// gdal_fillnodata.py) on the same grid, searching as far as the margin is wide; that one only up to
// 2049 points a side, where it already takes seconds.
void BM_ImportFillWideArea(benchmark::State& state)
{
    const unsigned int n = static_cast<unsigned int>(state.range(0));
    std::vector<float> grid(static_cast<std::size_t>(n) * n, std::nanf(""));
    const unsigned int a = n * 9 / 20, b = n * 11 / 20;
    for (unsigned int j = a; j < b; ++j)
        for (unsigned int i = a; i < b; ++i)
            grid[static_cast<std::size_t>(j) * n + i] = 300.0f + 0.1f * static_cast<float>(i + j);
    double fill = 0, gdal = 0;
    for (auto _ : state) {
        std::vector<float> z = grid;
        auto start = Clock::now();
        FillGaps(z, n, n, Jobs);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(z.data());

        state.SetIterationTime(seconds);
        fill += seconds;
        if (n > 2049)
            continue;
        GDALAllRegister();
        GDALDatasetH mem = GDALCreate(GDALGetDriverByName("MEM"), "", static_cast<int>(n), static_cast<int>(n), 1,
                                      GDT_Float32, nullptr);
        GDALRasterBandH band = GDALGetRasterBand(mem, 1);
        GDALSetRasterNoDataValue(band, -9999.0);
        std::vector<float> tagged = grid;
        for (float& v : tagged)
            v = std::isnan(v) ? -9999.0f : v;
        if (GDALRasterIO(band, GF_Write, 0, 0, static_cast<int>(n), static_cast<int>(n), tagged.data(),
                         static_cast<int>(n), static_cast<int>(n), GDT_Float32, 0, 0) != CE_None)
            state.SkipWithError("the yardstick's grid could not be written");
        start = Clock::now();
        GDALFillNodata(band, nullptr, n / 2.0, 0, 0, nullptr, nullptr, nullptr);
        const double yardstick = std::chrono::duration<double>(Clock::now() - start).count();
        GDALClose(mem);
        gdal += yardstick;
    }
    state.counters["points/s"] = benchmark::Counter(static_cast<double>(n) * n * state.iterations() / fill);
    if (gdal > 0)
        state.counters["x GDALFillNodata"] = fill / gdal;
}
BENCHMARK(BM_ImportFillWideArea)
    ->Arg(1025)
    ->Arg(2049)
    ->Arg(4097)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
