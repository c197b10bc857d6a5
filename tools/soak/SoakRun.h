#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tamov::soak {

struct SoakOptions {
    std::vector<std::string> scenarios;
    /// Rounds of loads: each loads every scenario in turn, then lets go of the viewer.
    int rounds = 40;
    /// Frames of flight per load.
    int frames = 10;
    /// Rounds before the flatness check, which holds the lowest figures of the first half of the
    /// remaining rounds against the lowest of the second half.
    int warmUp = 2;
    /// Growth after warm-up that still counts as flat, in percent (plus 4 MiB for small figures).
    double maxGrowthPercent = 5.0;
};

/// Loads, flies and replaces the scenarios over and over in one viewer-like set-up (a scenario
/// manager on an EGL pixel buffer), evicting the caches every few frames. Every other load replaces
/// the scenario in the same manager, the others start with a new manager, as the page does. After
/// each round, with no scenario loaded, it prints resident memory, heap and threads. Returns 0 when
/// the figures stay flat after warm-up and no thread is left behind.
int RunSoak(const SoakOptions& options, std::ostream& out);

} // namespace tamov::soak
