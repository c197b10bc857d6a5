// tamo render: a scenario through the viewer, without a browser, into PNG pictures.
#include "RenderJob.h"
#include "RenderOptions.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace tamov::render;
    const std::vector<std::string> args(argv + 1, argv + argc);
    RenderOptions options;
    std::string error;
    // A parse failure prints the message and then the usage to standard error and exits with
    // BadArguments; help is only checked once parsing succeeds.
    if (!ParseRenderOptions(args, options, error)) {
        std::cerr << error << "\n" << RenderUsage();
        return BadArguments;
    }
    if (options.help) {
        std::cout << RenderUsage();
        return 0;
    }
    // Any std::exception escaping the render job is reported and turned into the NotLoaded exit
    // code.
    try {
        return RunRender(options, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "render failed: " << e.what() << "\n";
        return NotLoaded;
    }
}
