// A flight of the sample city as a video, as ./tamo render --video makes it: frames per second
// split into drawing, read-back, caption drawing and encoding, as a ratio to real time, and
// against today's PNG frames of the same flight drawn in the same run (the yardstick).
#include "DemoScenario.h"
#include "RenderJob.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The sample city, written once per run.
const std::string& sampleCity()
{
    static const std::string folder = [] {
        const fs::path path = fs::temp_directory_path() / "tamo-bench-video-city";
        fs::remove_all(path);
        tamov::demo::DemoOptions options;
        tamov::demo::DemoSummary summary;
        std::string error;
        return tamov::demo::WriteDemoScenario(path.string(), options, summary, error) ? path.string() : std::string();
    }();
    return folder;
}

// The first tenth of the first flight at 30 fps: about two seconds of video.
tamov::render::RenderOptions flight(int width, int height)
{
    tamov::render::RenderOptions options;
    options.scenario = sampleCity();
    options.sequence = 0u;
    options.fps = 30;
    options.width = width;
    options.height = height;
    options.partIndex = 1;
    options.partCount = 10;
    return options;
}

void BM_FlightVideo(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const fs::path out = fs::temp_directory_path() / "tamo-bench-video";
    fs::create_directories(out / "frames");
    if (sampleCity().empty()) {
        state.SkipWithError("the sample city could not be written");
        return;
    }
    tamov::render::RenderTimes video, png;
    for (auto _ : state) {
        std::ostringstream said, logged;
        tamov::render::RenderOptions options = flight(width, height);
        options.video = (out / "flight.mp4").string();
        if (tamov::render::RunRender(options, said, logged, &video) != tamov::render::Rendered) {
            state.SkipWithError(said.str().c_str());
            return;
        }
        options = flight(width, height);
        options.framesFolder = (out / "frames").string();
        if (tamov::render::RunRender(options, said, logged, &png) != tamov::render::Rendered) {
            state.SkipWithError(said.str().c_str());
            return;
        }
    }
    const double frames = video.frames;
    const double seconds = frames / 30.0;
    state.counters["video_fps"] = frames / video.wall;
    state.counters["png_fps"] = png.frames / png.wall;
    state.counters["realtime_x"] = seconds / video.wall;
    state.counters["video_vs_png"] = png.wall / video.wall;
    state.counters["draw_ms"] = 1000.0 * video.drawing / frames;
    state.counters["readback_ms"] = 1000.0 * video.readBack / frames;
    state.counters["captions_ms"] = 1000.0 * video.captions / frames;
    state.counters["encode_ms"] = 1000.0 * video.encoding / frames;
    state.counters["png_write_ms"] = 1000.0 * png.png / png.frames;
    fs::remove_all(out);
}
BENCHMARK(BM_FlightVideo)->Args({1280, 720})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
