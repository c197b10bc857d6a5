// A frame of terrain at 1280 x 720 on the software rasteriser: the whole height-field mesh, as it
// was drawn before, against the chunks in view at their levels of detail.
#include <benchmark/benchmark.h>

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "vis/mesh/Mesh.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/render/TerrainChunks.h"
#include "vis/testing/GlTestContext.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 491 x 491 heights of 4 m cells, hills and a valley: the size of the sample city's terrain.
tamov::HeightField hills()
{
    const unsigned int n = 491;
    std::vector<float> heights(std::size_t(n) * n);
    for (unsigned int y = 0; y < n; ++y)
        for (unsigned int x = 0; x < n; ++x)
            heights[std::size_t(y) * n + x] = 40.0f * std::sin(x * 0.02f) * std::cos(y * 0.015f) +
                                              0.002f * float(x * y) * 0.1f;
    return tamov::HeightField(n, 4.0f, 4.0f, heights.data());
}

void BM_TerrainFrame(benchmark::State& state)
{
    const bool chunked = state.range(0) != 0;
    if (!tamov::testing::GlTestContext::makeCurrent(1280, 720)) {
        state.SkipWithError("no GL context");
        return;
    }
    const tamov::HeightField field = hills();
    std::vector<float> vertices(field.meshVtxBufSize());
    std::vector<unsigned short> indices(field.meshIdxBufSize());
    field.meshVtxBuf(vertices.data());
    field.meshIdxBuf(indices.data());
    tamov::Mesh whole;
    whole.setIndices(static_cast<int>(field.meshTriCount()), indices.data());
    whole.setInterleavedVertexData(11, static_cast<int>(field.meshVtxCount()), vertices.data());
    whole.upload();
    const auto side = static_cast<unsigned int>(std::lround(std::sqrt(double(field.meshVtxCount()))));
    tamov::TerrainChunks chunks(vertices.data(), side);

    tamov::SceneManager scene(tamov::Logger::Standard());
    scene.setDrawSky(false);
    // A view over the city from its edge, towards the far side.
    *scene.camera() = tamov::Camera(glm::vec3(980, -100, 260), glm::vec3(980, 900, 0), glm::vec3(0, 0, 1), 60.0f,
                                    1280.0f / 720.0f, 1.0f, 15000.0f);
    tamov::RenderList& list = *scene.getMainList();
    double triangles = 0.0;
    for (auto _ : state) {
        list.clear();
        if (chunked) {
            chunks.appendTo(list, nullptr, *scene.camera(), nullptr);
        } else {
            tamov::RenderItem item;
            item.mesh = &whole;
            list.add(item);
        }
        for (unsigned int i = 0; i < list.count(); ++i)
            triangles += list.get(i).mesh->getTriCount();
        scene.drawMainPass();
        benchmark::DoNotOptimize(tamov::testing::GlTestContext::readPixel(640, 360));
    }
    state.counters["triangles"] = benchmark::Counter(triangles, benchmark::Counter::kAvgIterations);
    list.clear();
}
BENCHMARK(BM_TerrainFrame)->ArgName("chunked")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
