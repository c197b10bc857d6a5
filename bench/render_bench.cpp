// Per-frame list sorting at tile-streaming sizes, and the water noise map made at start-up.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "vis/render/RenderList.h"
#include "vis/render/WaterShader.h"

namespace {

// A frame's worth of items: a few dozen textures and colours shared by many meshes, in the order
// scenes append them. Only addresses are compared, so textures and meshes are stand-ins.
std::vector<tamov::RenderItem> frameItems(int count)
{
    static char textures[64 * 64];
    static char meshes[64 * 4096];
    std::mt19937 random(7);
    std::vector<tamov::RenderItem> items(count);
    for (int i = 0; i < count; ++i) {
        tamov::RenderItem& item = items[i];
        // Stand-ins only compared, never touched: unguarded, so nothing looks at them.
        item.texture = tamov::GuardedPtr<tamov::Texture>(
            reinterpret_cast<tamov::Texture*>(textures + 64 * (random() % 48)), {});
        item.mesh = reinterpret_cast<tamov::Mesh*>(meshes + 64 * (random() % 4096));
        item.color = glm::vec4((random() % 8) / 8.0f, (random() % 8) / 8.0f, 0.5f, 1.0f);
    }
    return items;
}

void BM_RenderListSort(benchmark::State& state)
{
    const std::vector<tamov::RenderItem> items = frameItems(static_cast<int>(state.range(0)));
    tamov::RenderList list;
    for (auto _ : state) {
        list.clear();
        for (const tamov::RenderItem& item : items)
            list.add(item);
        list.sort();
        benchmark::DoNotOptimize(list.get(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderListSort)->Arg(1000)->Arg(10000);

void BM_WaterNoiseMap(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tamov::WaterShader::NoiseMap());
}
BENCHMARK(BM_WaterNoiseMap)->Unit(benchmark::kMillisecond);

} // namespace
