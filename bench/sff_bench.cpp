// Scene-file reading against its yardsticks: a plain file against memcpy of the same bytes, a
// compressed file against zlib's inflate alone on the same stream. All four count the bytes of the
// uncompressed records as processed; the ratios are reported as counters.
#include "vis/sff/SceneData.h"
#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffReadCallback.h"
#include "vis/sff/SffReader.h"
#include "vis/sff/SffWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using tamov::SffWriter;
using Bytes = std::vector<std::uint8_t>;

// A building tile as an exporter writes it: 200 meshes, each of 5 features whose triangles are
// contiguous and share no vertex with another feature (5 strips of 40 x 5 vertices), with
// positions, normals, uvs, local feature IDs and indices, over a feature list of 1000 features.
struct Tile {
    Bytes records;
    Bytes plain;
    Bytes compressed;
};

const Tile& tile()
{
    static const Tile t = [] {
        constexpr int kMeshes = 200, kStrips = 5, kW = 40, kH = 5, kV = kStrips * kW * kH, kFeatures = 1000;
        SffWriter w;
        w.beginFeature(12);
        for (int f = 0; f < kFeatures; ++f)
            w.beginFeature(100000 + f).beginMesh().endGroup().endGroup();
        w.endGroup();
        std::vector<float> xyz(kV * 3), nrm(kV * 3), uv(kV * 2);
        std::vector<std::uint32_t> ids(kV), idx;
        std::uint32_t seed = 1;
        auto noise = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (int m = 0; m < kMeshes; ++m) {
            idx.clear();
            for (int s = 0; s < kStrips; ++s) {
                const int first = s * kW * kH;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x) {
                        const int v = first + y * kW + x;
                        xyz[v * 3] = 500.0f * (m % 20) + x * 1.25f;
                        xyz[v * 3 + 1] = 500.0f * (m / 20) + (s * kH + y) * 1.25f;
                        xyz[v * 3 + 2] = 20.0f + 3.0f * noise();
                        const float nx = noise() * 0.2f - 0.1f, ny = noise() * 0.2f - 0.1f;
                        nrm[v * 3] = nx;
                        nrm[v * 3 + 1] = ny;
                        nrm[v * 3 + 2] = 1.0f - nx * nx - ny * ny;
                        uv[v * 2] = x / float(kW - 1);
                        uv[v * 2 + 1] = y / float(kH - 1);
                        ids[v] = static_cast<std::uint32_t>((m * kStrips + s) % kFeatures);
                    }
                for (int y = 0; y + 1 < kH; ++y)
                    for (int x = 0; x + 1 < kW; ++x) {
                        const std::uint32_t a = first + y * kW + x, b = a + 1, c = a + kW, d = c + 1;
                        idx.insert(idx.end(), {a, b, d, a, d, c});
                    }
            }
            w.beginMaterial().materialColor(1, 1, 1, 1).textureName("facade" + std::to_string(m % 7) + ".rgb");
            w.endGroup();
            w.beginMesh().positions(xyz.data(), kV).normals(nrm.data(), kV).texcoords(uv.data(), kV);
            w.localIDs(ids.data(), kV).indices(idx.data(), idx.size()).endGroup();
        }
        Tile out;
        out.records = w.records();
        out.plain = w.file(SffWriter::Format::Plain);
        out.compressed = w.file(SffWriter::Format::Compressed);
        return out;
    }();
    return t;
}

void parseFile(const Bytes& file)
{
    tamov::SceneData scene;
    tamov::SffReadCallback builder(&scene);
    tamov::SffBufferStream stream(file.data(), static_cast<unsigned int>(file.size()));
    tamov::SffReader reader(&stream);
    if (!reader.parse(builder))
        std::abort();
    benchmark::DoNotOptimize(scene.meshes.data());
}

// Streams the zlib stream through one 64 KiB output buffer, as the reader's inflater does.
void inflateAlone(const Bytes& compressedFile)
{
    static unsigned char out[65536];
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(compressedFile.data() + 4);
    zs.avail_in = static_cast<uInt>(compressedFile.size() - 4);
    int result = Z_OK;
    while (result == Z_OK) {
        zs.next_out = out;
        zs.avail_out = sizeof out;
        result = inflate(&zs, Z_NO_FLUSH);
        benchmark::DoNotOptimize(out);
    }
    inflateEnd(&zs);
    if (result != Z_STREAM_END)
        std::abort();
}

void copyRecords(const Bytes& records, Bytes& dst)
{
    std::memcpy(dst.data(), records.data(), records.size());
    benchmark::ClobberMemory();
}

// CPU time of this thread: the ratios stay meaningful on a machine that other work shares.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double secondsPerRun(const std::function<void()>& run, int runs)
{
    const double start = cpuSeconds();
    for (int i = 0; i < runs; ++i)
        run();
    return (cpuSeconds() - start) / runs;
}

// Runs the measured work, then its yardstick as often, and reports yardstick time / work time.
void measure(benchmark::State& state, const std::function<void()>& work, const std::function<void()>& yardstick,
             const char* ratioName)
{
    const double start = cpuSeconds();
    std::int64_t runs = 0;
    for (auto _ : state) {
        work();
        ++runs;
    }
    const double workSeconds = (cpuSeconds() - start) / double(runs ? runs : 1);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(tile().records.size()));
    if (yardstick) {
        const int yardstickRuns = static_cast<int>(runs < 3 ? 3 : runs);
        state.counters[ratioName] = secondsPerRun(yardstick, yardstickRuns) / workSeconds;
    }
    state.counters["MB"] = static_cast<double>(tile().records.size()) / 1e6;
}

void BM_SffMemcpy(benchmark::State& state)
{
    Bytes dst(tile().records.size());
    measure(
        state, [&] { copyRecords(tile().records, dst); }, nullptr, "");
}

void BM_SffInflateAlone(benchmark::State& state)
{
    measure(
        state, [] { inflateAlone(tile().compressed); }, nullptr, "");
}

void BM_SffParsePlain(benchmark::State& state)
{
    Bytes dst(tile().records.size());
    measure(
        state, [] { parseFile(tile().plain); }, [&] { copyRecords(tile().records, dst); }, "of_memcpy");
}

void BM_SffParseCompressed(benchmark::State& state)
{
    measure(
        state, [] { parseFile(tile().compressed); }, [] { inflateAlone(tile().compressed); }, "of_inflate");
    state.counters["file_MB"] = static_cast<double>(tile().compressed.size()) / 1e6;
}

BENCHMARK(BM_SffMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SffInflateAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SffParsePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SffParseCompressed)->Unit(benchmark::kMillisecond);

} // namespace
