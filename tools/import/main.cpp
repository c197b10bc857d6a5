// import: turns geodata (elevation models, imagery, buildings, places) into a scenario folder.

#include "ImportScenario.h"

#include <cstdio>
#include <string>
#include <vector>

// Help is checked across every argument before any parsing, so "-h" anywhere prints usage and
// exits 0, even next to options that would fail. Exit codes: 2 for a bad command line (with
// usage), 1 for a failed import, 0 otherwise.
int main(int argc, char** argv)
{
    using namespace tamov::import;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            std::fputs(ImportUsage, stdout);
            return 0;
        }
    }
    ImportOptions options;
    std::string error;
    if (!ParseImportArguments(args, options, error)) {
        std::fprintf(stderr, "import: %s\n%s", error.c_str(), ImportUsage);
        return 2;
    }
    ImportSummary summary;
    if (!ImportScenario(options, summary, error)) {
        std::fprintf(stderr, "import: %s\n", error.c_str());
        return 1;
    }
    // Quiet runs print nothing on success; errors still go to stderr.
    if (!options.quiet)
        std::fputs(FormatSummary(options.folder, summary).c_str(), stdout);
    return 0;
}
