// The import: tiles a second and raster megabytes a second at 1x, 4x and 16x the area, with the
// peak memory of each run, against a yardstick: GDAL reading the same rasters whole into memory.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_spatialref.h>

#include "ImportScenario.h"

namespace {

namespace fs = std::filesystem;
using namespace tamov::import;

// An elevation model and a 3-band image of side x side cells of 10 m in UTM 32N, made once per
// size in the temporary folder.
struct Inputs {
    std::string dem;
    std::string image;
    double bytes = 0;
};

bool writeRaster(const std::string& path, int side, int bands, GDALDataType type)
{
    GDALAllRegister();
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), side, side, bands, type, nullptr);
    if (!d)
        return false;
    double gt[6] = {500000.0, 10.0, 0, 5200000.0, 0, -10.0};
    GDALSetGeoTransform(d, gt);
    OGRSpatialReference srs;
    srs.importFromEPSG(32632);
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    GDALSetProjection(d, wkt);
    CPLFree(wkt);
    std::vector<float> row(static_cast<std::size_t>(side));
    for (int b = 1; b <= bands; ++b)
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                row[static_cast<std::size_t>(x)] = static_cast<float>((x * 7 + y * 3 + b * 50) % 200) + 20.0f;
            if (GDALRasterIO(GDALGetRasterBand(d, b), GF_Write, 0, y, side, 1, row.data(), side, 1, GDT_Float32, 0,
                             0) != CE_None) {
                GDALClose(d);
                return false;
            }
        }
    GDALClose(d);
    return true;
}

const Inputs& inputs(int side)
{
    static std::vector<std::pair<int, Inputs>> made;
    for (const auto& [s, in] : made)
        if (s == side)
            return in;
    Inputs in;
    const fs::path folder = fs::temp_directory_path() / "tamo-import-bench";
    fs::create_directories(folder);
    in.dem = (folder / ("dem_" + std::to_string(side) + ".tif")).string();
    in.image = (folder / ("image_" + std::to_string(side) + ".tif")).string();
    if (!writeRaster(in.dem, side, 1, GDT_Float32) || !writeRaster(in.image, side, 3, GDT_Byte))
        in.dem.clear();
    in.bytes = static_cast<double>(side) * side * (4 + 3);
    made.emplace_back(side, in);
    return made.back().second;
}

// Peak resident memory since the last reset, in MiB (Linux: VmHWM, reset through clear_refs).
double peakMiB()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    double kib = 0;
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %lf", &kib) == 1)
            break;
    if (f)
        std::fclose(f);
    return kib / 1024.0;
}

void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Area factor 1, 4, 16: 100, 200, 400 cells a side (1, 2, 4 km), tiles of 250 m.
int side(const benchmark::State& state)
{
    return 100 * static_cast<int>(state.range(0));
}

void BM_ImportArea(benchmark::State& state)
{
    const Inputs& in = inputs(side(state));
    const fs::path out = fs::temp_directory_path() / "tamo-import-bench" / "out";
    ImportSummary summary;
    double peak = 0;
    for (auto _ : state) {
        ImportOptions o;
        o.folder = out.string();
        o.dems = {in.dem};
        o.imagery = {in.image};
        o.tileSize = 250.0;
        o.quiet = true;
        o.jobs = 2;
        resetPeak();
        std::string error;
        if (!ImportScenario(o, summary, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        peak = std::max(peak, peakMiB());
    }
    fs::remove_all(out);
    state.counters["tiles/s"] = benchmark::Counter(
        static_cast<double>(summary.rows * summary.cols) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["raster MB/s"] = benchmark::Counter(summary.rasterBytes / 1e6 * state.iterations(),
                                                       benchmark::Counter::kIsRate);
    state.counters["peak MiB"] = peak;
    state.counters["tiles"] = summary.rows * summary.cols;
}
BENCHMARK(BM_ImportArea)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Yardstick: the same rasters read whole by GDAL, without reprojection or anything made of them.
void BM_ImportYardstickWholeRead(benchmark::State& state)
{
    const Inputs& in = inputs(side(state));
    const int n = side(state);
    std::vector<float> cells(static_cast<std::size_t>(n) * n * 3);
    for (auto _ : state) {
        for (const std::string& path : {in.dem, in.image}) {
            GDALDatasetH d = GDALOpen(path.c_str(), GA_ReadOnly);
            for (int b = 1; d && b <= GDALGetRasterCount(d); ++b)
                if (GDALRasterIO(GDALGetRasterBand(d, b), GF_Read, 0, 0, n, n, cells.data(), n, n, GDT_Float32, 0, 0) !=
                    CE_None)
                    state.SkipWithError("reading failed");
            GDALClose(d);
        }
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["raster MB/s"] = benchmark::Counter(in.bytes / 1e6 * state.iterations(),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportYardstickWholeRead)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
