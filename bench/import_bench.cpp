// The import on a delivery as cities hand it out, made here once: an 8-bit RGB orthophoto of
// 10,240 x 10,240 pixels at 0.25 m in 16 JPEG-compressed, tiled GeoTIFFs with overviews, and a 1 m
// DEM in 4 compressed tiles, both in the Swiss national grid (LV95), imported into UTM 32N. The
// yardstick, timed in the same iteration: gdalwarp reprojecting the same orthophoto files into one
// UTM GeoTIFF at the same resolution on as many threads; the ratio is the import's time over it.
// A second yardstick: gdal2tiles.py making web tiles of the same ground resolution with as many
// processes. The peak memory of the import tool (DEM and footprints) is printed at 1x and 4x the
// area, for it to stay bounded as the area grows. Gap filling is measured against GDAL's own
// (GDALFillNodata) on a small model in a wide area.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FeatureStore.h"
#include "GapFill.h"
#include "Geo.h"
#include "ImportScenario.h"
#include "Vectors.h"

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
// Footprints a side of the delivery's DEM: 224 x 224 = 50,176 of 7 m, 11.4 m apart.
constexpr int FootprintsSide = 224;
constexpr double FootprintSpacing = DemSide / static_cast<double>(FootprintsSide);
constexpr double FootprintSize = 7.0;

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

// gdal2tiles.py --processes=2 at zoom 19 (0.20 m a pixel at Zurich's latitude, the zoom nearest to
// the photo's 0.25 m) of a VRT of the same files, into PNG tiles. -1 when it fails or is missing.
double gdal2tilesSeconds(const std::vector<std::string>& files, const std::string& out)
{
    const std::string vrt = out + ".vrt";
    std::vector<const char*> names;
    for (const std::string& f : files)
        names.push_back(f.c_str());
    GDALDatasetH mosaic = GDALBuildVRT(vrt.c_str(), static_cast<int>(names.size()), nullptr, names.data(), nullptr,
                                       nullptr);
    if (!mosaic)
        return -1.0;
    GDALClose(mosaic);
    const std::string command = "gdal2tiles.py --processes=" + std::to_string(Jobs) +
                                " -z 19 -r bilinear -w none -q '" + vrt + "' '" + out + "' > /dev/null 2>&1";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(out);
    fs::remove(vrt);
    return status == 0 ? seconds : -1.0;
}

// The import of the orthophoto (and the DEM with it: range(0) = 1) at the photo's resolution
// (1024 pixels on tiles of 250 m), against gdalwarp and gdal2tiles of the photo.
void BM_ImportDelivery(benchmark::State& state)
{
    const Delivery& d = delivery();
    if (!d.ok) {
        state.SkipWithError("the delivery could not be made");
        return;
    }
    // Each run its own output: runs of other work trees on the same machine share the delivery only.
    const fs::path out = fs::temp_directory_path() / "tamo-import-bench" / ("out-" + std::to_string(getpid()));
    double import = 0, warp = 0, tiles = 0;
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
        tiles += gdal2tilesSeconds(d.photo, out.string() + "-gdal2tiles");
    }
    fs::remove_all(out);
    state.counters["gdalwarp s"] = warp / static_cast<double>(state.iterations());
    state.counters["x gdalwarp"] = warp > 0 ? import / warp : 0.0;
    if (tiles > 0) {
        state.counters["gdal2tiles s"] = tiles / static_cast<double>(state.iterations());
        state.counters["x gdal2tiles"] = import / tiles;
    }
}
BENCHMARK(BM_ImportDelivery)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// n x n footprints of FootprintSize, 4 to 40 m high, FootprintSpacing apart from the delivery's
// corner, as a shapefile in LV95.
bool writeFootprints(const std::string& path, int n)
{
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH d = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!d)
        return false;
    OGRSpatialReference srs;
    srs.importFromEPSG(2056);
    OGRLayerH layer = GDALDatasetCreateLayer(d, "buildings", OGRSpatialReference::ToHandle(&srs), wkbPolygon, nullptr);
    OGRFieldDefnH height = OGR_Fld_Create("height", OFTReal);
    bool ok = layer && OGR_L_CreateField(layer, height, TRUE) == OGRERR_NONE;
    OGR_Fld_Destroy(height);
    for (int j = 0; ok && j < n; ++j)
        for (int i = 0; ok && i < n; ++i) {
            const double e = East0 + 2.0 + FootprintSpacing * i, north = North0 - 2.0 - FootprintSpacing * j;
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            OGR_G_AddPoint_2D(ring, e, north);
            OGR_G_AddPoint_2D(ring, e + FootprintSize, north);
            OGR_G_AddPoint_2D(ring, e + FootprintSize, north - FootprintSize);
            OGR_G_AddPoint_2D(ring, e, north - FootprintSize);
            OGR_G_AddPoint_2D(ring, e, north);
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometryDirectly(polygon, ring);
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGR_F_SetFieldDouble(feature, 0, 4.0 + (i * 7 + j * 3) % 37);
            OGR_F_SetGeometryDirectly(feature, polygon);
            ok = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
            OGR_F_Destroy(feature);
        }
    GDALClose(d);
    return ok;
}

// The high-water mark of a process's resident memory in KiB (VmHWM), 0 once it has ended.
long residentPeakKiB(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The import tool (beside this program's build folder) run as its own process on arguments:
// its seconds and peak resident memory in MiB; false when it fails. The peak is the tool's own
// high-water mark, read every 10 ms while it runs: the kernel's figure for a finished child
// (wait4's ru_maxrss) starts from the size of the process that spawned it, this benchmark.
bool runImportTool(const std::vector<std::string>& arguments, double& seconds, double& peakMiB)
{
    const fs::path tool = fs::canonical("/proc/self/exe").parent_path().parent_path() / "tools" / "import" / "import";
    std::vector<std::string> all = {tool.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const auto start = Clock::now();
    if (posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    long peak = 0;
    for (;;) {
        peak = std::max(peak, residentPeakKiB(child));
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peakMiB = static_cast<double>(peak) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The folder of the area of factor times the delivery's: its DEM tiles (added to dems) and its
// footprints, made once; empty when they cannot be made.
fs::path area(int factor, std::vector<std::string>& dems)
{
    const int side = factor == 4 ? 2 : 1;
    GDALAllRegister();
    const fs::path folder = fs::temp_directory_path() / "tamo-import-bench" / ("area-" + std::to_string(factor));
    fs::create_directories(folder);
    bool ok = true;
    const int demSide = DemSide / DemTiles;
    for (int row = 0; ok && row < side * DemTiles; ++row)
        for (int col = 0; ok && col < side * DemTiles; ++col) {
            dems.push_back((folder / ("dem_" + std::to_string(row) + "_" + std::to_string(col) + ".tif")).string());
            ok = fs::exists(dems.back()) || writeTile(dems.back(), demSide, col * demSide, row * demSide, 1.0, false);
        }
    const std::string footprints = (folder / "buildings.shp").string();
    ok = ok && (fs::exists(footprints) || writeFootprints(footprints, FootprintsSide * side));
    return ok ? folder : fs::path();
}

// The import of a 1 m DEM (range(1) 1; 0: the footprints alone) with footprints on range(0) times
// the delivery's area: 224 x 224 (50,176) footprints on it, 200,704 on four times it. Its peak
// memory must stay bounded as the area grows; without the DEM it is the footprints' share.
void BM_ImportPeakMemory(benchmark::State& state)
{
    const int factor = static_cast<int>(state.range(0));
    const int side = factor == 4 ? 2 : 1;
    std::vector<std::string> dems;
    const fs::path folder = area(factor, dems);
    if (folder.empty()) {
        state.SkipWithError("the area could not be made");
        return;
    }
    const std::string footprints = (folder / "buildings.shp").string();
    std::vector<std::string> arguments = {(folder / "out").string()};
    if (state.range(1)) {
        arguments.emplace_back("--dem");
        arguments.insert(arguments.end(), dems.begin(), dems.end());
    }
    arguments.insert(arguments.end(),
                     {"--buildings", footprints, "--jobs", std::to_string(Jobs), "--quiet", "--overwrite"});
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        if (!runImportTool(arguments, seconds, peak)) {
            state.SkipWithError("the import tool failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    fs::remove_all(folder / "out");
    state.counters["footprints"] = static_cast<double>(FootprintsSide * side) * FootprintsSide * side;
    state.counters["peak MiB"] = peak;
}
BENCHMARK(BM_ImportPeakMemory)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({1, 0})
    ->Args({4, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Seconds to read the footprints of the area of factor times the delivery's into a store of
// features and to read each tile's back; 0 when it fails.
double storeSeconds(int factor, std::size_t& footprints)
{
    std::vector<std::string> dems;
    const fs::path folder = area(factor, dems);
    const std::string path = (folder / "buildings.shp").string();
    SourceSystem system;
    GeoBox box;
    ScenarioFrame frame;
    std::string error;
    if (folder.empty() || !VectorExtent(path, true, system, box, error) ||
        !MakeFrame(box, 500.0, 0.0, 1u << 20, 4097, frame, error))
        return 0;
    const auto start = Clock::now();
    const fs::path store = folder / "features";
    {
        FeatureStoreWriter writer(store, "bench", frame);
        VectorStats stats;
        if (!ReadFootprints(
                path, system, frame, [&](Footprint& b) { writer.add(b); }, stats, error) ||
            !writer.finish(stats, {}, error))
            return 0;
    }
    FeatureStore features;
    if (!features.open(store, "bench", static_cast<std::size_t>(frame.rows) * frame.cols, error))
        return 0;
    footprints = 0;
    std::vector<Footprint> buildings;
    std::vector<Place> places;
    for (std::size_t t = 0; t < static_cast<std::size_t>(frame.rows) * frame.cols; ++t) {
        if (!features.read(t, buildings, places, error))
            return 0;
        footprints += buildings.size();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove(store);
    return seconds;
}

// Footprints read, stored by tile and read back, at 50,176 and at 200,704: the time a footprint
// takes at four times the area over its time at once the area (1: linear).
void BM_ImportFootprintStore(benchmark::State& state)
{
    for (auto _ : state) {
        std::size_t small = 0, large = 0;
        const double once = storeSeconds(1, small), four = storeSeconds(4, large);
        if (once <= 0 || four <= 0) {
            state.SkipWithError("the footprints could not be stored");
            break;
        }
        state.SetIterationTime(four);
        state.counters["footprints"] = static_cast<double>(large);
        state.counters["us/footprint"] = four / static_cast<double>(large) * 1e6;
        state.counters["x per footprint at 1x"] = (four / static_cast<double>(large)) /
                                                  (once / static_cast<double>(small));
    }
}
BENCHMARK(BM_ImportFootprintStore)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
