// tamo_soak: loads, flies and replaces scenarios hundreds of times and prints resident memory and
// heap at intervals (./tamo soak). Scenario folders are arguments; --hostile <folder> also writes
// the hostile set there and loads it.
#include "HostileScenarios.h"
#include "SoakRun.h"

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

const char kUsage[] = "usage: tamo_soak [--rounds N] [--frames N] [--warm-up ROUNDS] [--max-growth PERCENT]\n"
                      "                 [--hostile <folder>] <scenario folder>...\n";

} // namespace

int main(int argc, char** argv)
{
    tamov::soak::SoakOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--hostile" && hasValue) {
            const auto folders = tamov::soak::WriteHostileScenarios(argv[++i]);
            if (folders.empty()) {
                std::cerr << "cannot write the hostile scenarios\n";
                return 2;
            }
            options.scenarios.insert(options.scenarios.end(), folders.begin(), folders.end());
        } else if (arg == "--rounds" && hasValue) {
            options.rounds = std::atoi(argv[++i]);
        } else if (arg == "--frames" && hasValue) {
            options.frames = std::atoi(argv[++i]);
        } else if (arg == "--warm-up" && hasValue) {
            options.warmUp = std::atoi(argv[++i]);
        } else if (arg == "--max-growth" && hasValue) {
            options.maxGrowthPercent = std::atof(argv[++i]);
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << kUsage;
            return 2;
        } else {
            options.scenarios.push_back(arg);
        }
    }
    if (options.rounds < 1 || options.frames < 1) {
        std::cerr << kUsage;
        return 2;
    }
    return tamov::soak::RunSoak(options, std::cout);
}
