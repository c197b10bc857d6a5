// make-demo: writes the sample scenario of the viewer into a folder.

#include "DemoScenario.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Printed to stdout for help and to stderr after an argument error.
const char* const Usage = "usage: make-demo <folder> [--size small|large] [--autoplay] [--jobs N]\n"
                          "  --size small   8 x 8 tiles of 250 m (default)\n"
                          "  --size large   64 x 64 tiles, tens of thousands of buildings (stress scenario)\n"
                          "  --autoplay     the city flight starts by itself after loading\n"
                          "  --jobs N       worker threads (default: one per core); the output stays the same\n";

} // namespace

int main(int argc, char** argv)
{
    // The arguments without the program name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Help is looked for before parsing, so it wins over any other argument, valid or not.
    for (const std::string& a : args) {
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
    }
    std::string folder, error;
    tamov::demo::DemoOptions options;
    if (!tamov::demo::ParseArguments(args, folder, options, error)) {
        std::fprintf(stderr, "make-demo: %s\n%s", error.c_str(), Usage);
        // Exit codes: 2 for bad arguments, 1 when writing the scenario fails, 0 on success.
        return 2;
    }
    tamov::demo::DemoSummary summary;
    if (!tamov::demo::WriteDemoScenario(folder, options, summary, error)) {
        std::fprintf(stderr, "make-demo: %s\n", error.c_str());
        return 1;
    }
    // The summary goes to stdout and errors go to stderr.
    std::fputs(tamov::demo::FormatSummary(folder, summary).c_str(), stdout);
    return 0;
}
