// How the per-frame visibility query grows with the tile grid.
#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"
#include "core/scenario/TileManager.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tamov;

namespace {

constexpr float TileSize = 250.0f;

// An n x n grid of 250 m tiles with four layers, every tile holding content between 0 and 40 m.
std::unique_ptr<TileManager> makeGrid(unsigned int n)
{
    JsonNode tiling;
    tiling["size"] = TileSize;
    tiling["min"]["x"] = 0.0f;
    tiling["min"]["y"] = 0.0f;
    tiling["max"]["x"] = TileSize * static_cast<float>(n);
    tiling["max"]["y"] = TileSize * static_cast<float>(n);
    auto tiles = std::make_unique<TileManager>(tiling, Logger::Standard());
    for (const char* name : {"Ground", "Buildings", "_LANDMARKS", "_POIS"}) {
        Layer* layer = tiles->layer(name);
        for (unsigned int r = 0; r < n; ++r)
            for (unsigned int c = 0; c < n; ++c)
                layer->set(r, c, 0.0f, 40.0f);
    }
    return tiles;
}

// A pedestrian-to-helicopter view from the grid's south-west quarter towards its centre; the far
// plane of the viewer's camera (15 km) keeps a few thousand tiles in view on the largest grid.
Camera viewerCamera(unsigned int n)
{
    const float extent = TileSize * static_cast<float>(n);
    return Camera(glm::vec3(extent * 0.25f, extent * 0.25f, 300.0f), glm::vec3(extent * 0.5f, extent * 0.5f, 0.0f),
                  glm::vec3(0, 0, 1), 60.0f, 16.0f / 9.0f, 1.0f, 15000.0f);
}

void BM_TileQuery(benchmark::State& state)
{
    const auto n = static_cast<unsigned int>(state.range(0));
    auto tiles = makeGrid(n);
    Camera camera = viewerCamera(n);
    tiles->resetQuery(&camera);
    unsigned int visible = 0, row, col;
    while (tiles->getNextTile(row, col))
        ++visible;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tiles->resetQuery(&camera));
    }
    state.counters["tiles"] = static_cast<double>(n) * n;
    state.counters["visible"] = visible;
    state.counters["ns_per_tile"] = benchmark::Counter(
        static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TileQuery)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace
