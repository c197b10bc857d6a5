#include "SoakRun.h"

#include "ProcessStats.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/resource/FileSysRRQ.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/TileManager.h"
#include "egl/EglPbufferContext.h"
#include "vis/scenario/ScenarioSession.h"

#include <GLES2/gl2.h>

#include <glm/vec3.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace tamov::soak {

namespace {

// A page that takes every statement and shows nothing.
class QuietOverlay : public HtmlOverlay {
public:
    void appendHtml(const char*) override {}
    void removeElement(const char*) override {}
    void runScript(const char*) override {}
    float width() override { return 320.0f; }
    float height() override { return 180.0f; }
};

// Hostile scenarios report a lot: counted, not printed.
class CountingLogger : public Logger {
public:
    void notify(Level, const char*) override { ++messages; }
    std::atomic<unsigned long> messages{0};
};

double mebibytes(std::size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void report(std::ostream& out, int round, int loads, double seconds, const ProcessStats& s, unsigned long messages)
{
    char line[192];
    std::snprintf(line, sizeof line,
                  "round %3d (%4d loads, %5.1f s): resident %7.1f MiB, heap %7.1f MiB, threads %2d, messages %lu\n",
                  round, loads, seconds, mebibytes(s.resident), mebibytes(s.heap), s.threads, messages);
    out << line << std::flush;
}

bool flat(std::ostream& out, const char* what, std::size_t before, std::size_t after, double maxPercent)
{
    const double growth = before ? 100.0 * (static_cast<double>(after) - static_cast<double>(before)) / before : 0.0;
    const bool ok = after <= before + before * maxPercent / 100.0 + (4u << 20);
    char line[160];
    std::snprintf(line, sizeof line, "%s after warm-up: %.1f -> %.1f MiB (%+.1f %%): %s\n", what, mebibytes(before),
                  mebibytes(after), growth, ok ? "flat" : "GROWING");
    out << line;
    return ok;
}

std::size_t lowest(std::vector<ProcessStats>::const_iterator from, std::vector<ProcessStats>::const_iterator to,
                   std::size_t ProcessStats::*figure)
{
    std::size_t low = SIZE_MAX;
    for (auto it = from; it != to; ++it)
        low = std::min(low, (*it).*figure);
    return low;
}

// One flight around the grid's middle, evicting every cache every fourth frame; false when a frame
// ran out of memory.
bool fly(ScenarioSession& session, int frames)
{
    ScenarioManager& manager = session.manager();
    for (int f = 0; f < frames; ++f) {
        if (const TileManager* tiles = manager.tileGrid(); tiles && tiles->rows() > 0) {
            const glm::vec3 centre = (tiles->min() + tiles->max()) * 0.5f;
            const float radius = std::fmax(tiles->max().x - tiles->min().x, tiles->max().y - tiles->min().y) * 0.6f;
            const float angle = 0.4f * static_cast<float>(f);
            manager.camera()->setEye(glm::vec3(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle),
                                               radius * 0.3f + 20.0f));
            manager.camera()->setLookAt(glm::vec3(centre.x, centre.y, 0.0f));
        }
        if (session.frame(320, 180).outOfMemory)
            return false;
        if (f % 4 == 3)
            manager.reduceCaches();
        // Give the worker a moment, as the time between frames does.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

int RunSoak(const SoakOptions& options, std::ostream& out)
{
    if (options.scenarios.empty()) {
        out << "no scenario to load\n";
        return 2;
    }
    // Held until the process ends, as the GL tests hold theirs: Mesa's JIT leaves blocks behind
    // when its context goes, which LeakSanitizer would charge to the soak.
    static egl::EglPbufferContext* const context = new egl::EglPbufferContext(320, 180);
    if (!context->isValid() || !context->makeCurrent()) {
        out << "no OpenGL ES 2.0 context\n";
        return 2;
    }
    CountingLogger logger;
    QuietOverlay overlay;
    const ProcessStats before = ProcessStats::Now();
    const int threadsBefore = before.threads;
    report(out, 0, 0, 0.0, before, 0);

    std::vector<ProcessStats> rounds;
    int failedLoads = 0;
    int loads = 0;
    for (int round = 1; round <= options.rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<ScenarioSession> session;
        for (std::size_t i = 0; i < options.scenarios.size(); ++i) {
            const std::string folder = options.scenarios[i] + "/";
            ++loads;
            try {
                // Every other load starts over as the page does for a new address; the others
                // replace the scenario inside the same session.
                if (!session || (loads + round) % 2 == 0) {
                    session.reset();
                    session = std::make_unique<ScenarioSession>(std::make_unique<FileSysRRQ>(folder.c_str(), logger),
                                                                &overlay, logger);
                } else {
                    session->queue().setBaseDirectory(folder.c_str());
                }
                session->load();
                if (!fly(*session, options.frames)) {
                    ++failedLoads;
                    session.reset();
                }
            } catch (const std::bad_alloc&) {
                ++failedLoads;
                session.reset();
            }
        }
        session.reset();
        // The driver frees deleted textures and buffers once the drawing that used them is done.
        for (GLenum unit = 0; unit < 8; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const ProcessStats now = ProcessStats::Now();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        report(out, round, loads, seconds, now, logger.messages.load());
        rounds.push_back(now);
    }

    const ProcessStats end = ProcessStats::Now();
    bool ok = true;
    // The figures between rounds move by what is let go of only later (up to about 100 MiB with
    // the large sample); a leak raises their floor. So the lowest of the first half of the rounds
    // after warm-up is held against the lowest of the second half.
    const std::size_t judged = rounds.size() - std::min(rounds.size(), static_cast<std::size_t>(options.warmUp));
    const std::size_t window = judged / 2;
    if (window > 0) {
        const auto first = rounds.begin() + options.warmUp;
        const auto last = rounds.end() - static_cast<std::ptrdiff_t>(window);
        ok &= flat(out, "resident", lowest(first, first + window, &ProcessStats::resident),
                   lowest(last, rounds.end(), &ProcessStats::resident), options.maxGrowthPercent);
        ok &= flat(out, "heap", lowest(first, first + window, &ProcessStats::heap),
                   lowest(last, rounds.end(), &ProcessStats::heap), options.maxGrowthPercent);
    } else {
        out << "too few rounds after warm-up to judge the figures\n";
    }
    out << "threads: " << threadsBefore << " before the first load, " << end.threads << " after the last\n";
    if (end.threads > threadsBefore) {
        out << "a worker thread was left behind\n";
        ok = false;
    }
    if (failedLoads)
        out << failedLoads << " loads ran out of memory (caught)\n";
    return ok ? 0 : 1;
}

} // namespace tamov::soak
