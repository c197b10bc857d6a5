// CPU time the resource worker spends while a download stays pending: it must not keep a core busy.

#include "core/base/Logger.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/resource/TextureResource.h"
#include "vis/testing/MemoryQueue.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

namespace {

class BenchProcessor : public tamov::ResourceProcessor {
public:
    using ResourceProcessor::ResourceProcessor;
    using ResourceProcessor::add;
};

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// One request stays Loading for the whole second; the benchmark thread sleeps, so the process's CPU
// time is the worker's polling.
void BM_WorkerCpuWhileDownloadPending(benchmark::State& state)
{
    for (auto _ : state) {
        tamov::testing::MemoryQueue queue;
        queue.addPending("slow.dds", std::vector<unsigned char>(16));
        auto processor = std::make_unique<BenchProcessor>(&queue, tamov::Logger::Standard());
        auto* resource = new tamov::TextureResource("slow.dds");
        processor->add(resource);
        processor->sort();

        const double cpu0 = processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double cpu = processCpuSeconds() - cpu0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

        state.SetIterationTime(wall);
        state.counters["worker_cpu_percent"] = 100.0 * cpu / wall;
        resource->freeRes();
        processor.reset();
    }
}
BENCHMARK(BM_WorkerCpuWhileDownloadPending)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
