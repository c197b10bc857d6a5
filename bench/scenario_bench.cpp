// The scenario manager's frame preparation on growing tile grids, and how long a small scenario
// takes from loadScenario to its first complete frame. Both need a GL context: the one of the GL
// tests (tamo_gl_testing).
#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/resource/FileSysRRQ.h"
#include "core/scenario/HtmlOverlay.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/scenario/ScenarioSession.h"
#include "vis/testing/GlTestContext.h"
#include "vis/testing/MemoryQueue.h"
#include "vis/testing/ScenarioFixture.h"
#include "vis/testing/ScenarioManagerProbe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tamov;

namespace {

constexpr float TileSize = 250.0f;

class QuietOverlay : public HtmlOverlay {
public:
    void appendHtml(const char*) override {}
    void removeElement(const char*) override {}
    void runScript(const char*) override {}
    float width() override { return 256.0f; }
    float height() override { return 256.0f; }
};

bool endsWith(const char* name, const char* suffix)
{
    const std::size_t n = std::strlen(name), s = std::strlen(suffix);
    return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

// The description and terrain come from the fixture's folder; every tile scene and annotation file
// is served from memory, so that a grid of 90000 tiles needs no 360000 files.
class TileQueue : public FileSysRRQ {
public:
    explicit TileQueue(const std::string& base) : FileSysRRQ(base.c_str(), Logger::Standard())
    {
        const SffWriter tile = tamov::testing::ScenarioFixture::Quad(0, 0, TileSize, TileSize, 1.0f, glm::vec4(0.5f));
        m_scene = tile.file();
        const std::string annotations =
            "{\"Annotations\": [{\"ClassID\": 1, \"FeatureID\": 2, \"Position\": [10, 10, 2], "
            "\"Content\": \"label\", \"Proximity\": 100}]}";
        m_annotations.assign(annotations.begin(), annotations.end());
    }

    Resource* request(const char* name) override
    {
        if (endsWith(name, ".sff"))
            return track(new tamov::testing::MemoryResource(m_scene, Resource::Available));
        if (endsWith(name, ".json") && std::strcmp(name, "scenario.json") != 0)
            return track(new tamov::testing::MemoryResource(m_annotations, Resource::Available));
        return FileSysRRQ::request(name);
    }

private:
    std::vector<unsigned char> m_scene;
    std::vector<unsigned char> m_annotations;
};

// Frames of width x height until the view is complete; false after a minute.
bool settle(ScenarioSession& session, unsigned int width, unsigned int height, int& frames)
{
    const SettleResult settled = session.settle(ScenarioSession::Clock::now() + std::chrono::minutes(1), width, height);
    frames = static_cast<int>(settled.frames);
    return settled.complete();
}

// An n x n grid of 250 m tiles with the four usual layers: ground, buildings and points of interest on
// every tile, landmarks (always drawn) on one tile in 16. Seen from the grid's south-west quarter
// towards its centre, as the tile query benchmark sees it.
void BM_PrepareDraw(benchmark::State& state)
{
    const auto n = static_cast<unsigned int>(state.range(0));
    if (!tamov::testing::GlTestContext::makeCurrent(256, 256)) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    tamov::testing::ScenarioFixture scenario;
    const float extent = TileSize * static_cast<float>(n);
    scenario.setTiling(TileSize, glm::vec2(0.0f), n, n);
    scenario.addLayer("Ground", 0.0f, 0.0f);
    scenario.addLayer("Buildings", 0.0f, 40.0f);
    scenario.addLayer("_POIS", 0.0f, 10.0f);
    std::vector<tamov::testing::ScenarioFixture::Tile> landmarks;
    for (unsigned int r = 0; r < n; r += 4)
        for (unsigned int c = 0; c < n; c += 4)
            landmarks.emplace_back(r, c);
    scenario.addLayer("_LANDMARKS", 0.0f, 80.0f, landmarks);
    scenario.info().setHomePosition(glm::vec3(extent * 0.25f, extent * 0.25f, 300.0f),
                                    glm::vec3(extent * 0.5f, extent * 0.5f, 0.0f));
    if (!scenario.writeDescription() || !scenario.writeHeightField(65, extent / 64.0f, 0.0f)) {
        state.SkipWithError("cannot write the scenario");
        return;
    }

    QuietOverlay overlay;
    auto session = std::make_unique<ScenarioSession>(std::make_unique<TileQueue>(scenario.dir()), &overlay,
                                                     Logger::Standard());
    ScenarioManager& manager = session->manager();
    session->load();
    int frames = 0;
    // 16:9, as the tile query benchmark sees the grid.
    if (!settle(*session, 256, 144, frames)) {
        state.SkipWithError("the grid never finished loading");
        return;
    }

    for (auto _ : state)
        manager.prepareDraw();

    SceneManager& scene = tamov::testing::ScenarioManagerProbe(manager).sceneManager();
    state.counters["tiles"] = static_cast<double>(n) * n;
    state.counters["items"] = scene.getMainList()->count() + scene.getGroundList()->count();
    // Seconds per tile of the grid (shown with an SI prefix): flat while the cost grows linearly.
    state.counters["per_tile"] = benchmark::Counter(
        static_cast<double>(n) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    session.reset();
}
BENCHMARK(BM_PrepareDraw)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// 8 x 8 tiles of ground and buildings on disk, with terrain, sky and a watermark: from loadScenario
// to the first frame with nothing left to load, drawing every frame as the host does. The argument
// is the tile budget: the default 9, or all 64 tiles.
void BM_LoadToFirstCompleteFrame(benchmark::State& state)
{
    if (!tamov::testing::GlTestContext::makeCurrent(256, 256)) {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    tamov::testing::ScenarioFixture scenario;
    scenario.setTiling(10.0f, glm::vec2(0.0f), 8, 8);
    scenario.addLayer("Ground", 0.0f, 0.0f);
    scenario.addLayer("Buildings", 0.0f, 5.0f);
    scenario.info().setHomePosition(glm::vec3(40, 40, 120), glm::vec3(40, 40.1f, 0));
    scenario.info().setWatermark(Watermark("logo", true, "logo", WatermarkInfoEnums::BottomRight, 1.0f, glm::vec2(0.2f),
                                           glm::vec2(0.0f), glm::vec2(4.0f)));
    bool written = scenario.writeDescription() && scenario.writeHeightField(9, 10.0f, 0.0f) &&
                   scenario.writeTexture("lod.rgb.dds", tamov::testing::Rgba{200, 200, 0, 255}, 64) &&
                   scenario.writeTexture("sky/sky.rgb.dds", tamov::testing::Rgba{90, 140, 220, 255}, 64) &&
                   scenario.writeTexture("logo.dds", tamov::testing::Rgba{0, 0, 255, 255});
    for (unsigned int r = 0; r < 8; ++r) {
        for (unsigned int c = 0; c < 8; ++c) {
            written = written && scenario.writeTile("Ground", r, c, 0.0f, glm::vec4(0.4f, 0.6f, 0.3f, 1.0f)) &&
                      scenario.writeTile("Buildings", r, c, 5.0f, glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));
        }
    }
    if (!written) {
        state.SkipWithError("cannot write the scenario");
        return;
    }

    QuietOverlay overlay;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<ScenarioSession>(
            std::make_unique<FileSysRRQ>(scenario.dir().c_str(), Logger::Standard()), &overlay, Logger::Standard());
        state.ResumeTiming();

        session->load();
        session->manager().setNumberOfTilesToDraw(static_cast<int>(state.range(0)));
        if (!settle(*session, 256, 256, frames)) {
            state.SkipWithError("the scenario never finished loading");
            break;
        }

        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LoadToFirstCompleteFrame)->Arg(9)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
