#pragma once

#include "DemoWorld.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tamov::demo {

struct DemoOptions {
    DemoSize size = DemoSize::Small;
    /// Makes the first camera flight play by itself after loading.
    bool autoplay = false;
    /// Worker threads; 0 for one per core (at most 8). The output does not depend on it.
    unsigned int jobs = 0;
};

/// What was written, for the summary line and for tests.
struct DemoSummary {
    int rows = 0;
    int cols = 0;
    /// Tile scene files per layer name.
    std::map<std::string, int> tiles;
    int buildings = 0;
    int trees = 0;
    int pointsOfInterest = 0;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    double seconds = 0.0;
};

/// Reads the command line after the program name: a folder, "--size small|large", "--autoplay",
/// "--jobs N". False with a message for anything else.
bool ParseArguments(const std::vector<std::string>& args, std::string& folder, DemoOptions& options,
                    std::string& error);

/// Writes the sample scenario into folder (created when missing; files of the same names are
/// replaced): "scenario.json", "metadata.json", "demo-facts.json" and the data under
/// "data/<revGuid>/". The same options always give the same bytes. False with a message when the
/// folder or a file cannot be written.
bool WriteDemoScenario(const std::string& folder, const DemoOptions& options, DemoSummary& summary, std::string& error);

/// One paragraph: files, bytes, tiles per layer, buildings, trees, seconds.
std::string FormatSummary(const std::string& folder, const DemoSummary& summary);

/// The data revision of a size; the data lies in "data/" + revision + "/".
const char* DemoRevision(DemoSize size);

/// The scenario's projected coordinate system and its origin in it.
constexpr const char* DemoCoordinateSystem = "UTM84-32N";
constexpr double DemoOriginEasting = 690000.0;
constexpr double DemoOriginNorthing = 5334000.0;

} // namespace tamov::demo
