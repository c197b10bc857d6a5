// The compressed stream of an "SFZ0" file is untrusted as it is: the fuzzer mutates the zlib bytes
// themselves (the input is everything after the magic), so that broken blocks, wrong checksums,
// streams that end early and streams that inflate far past the limit all reach the reader. Any
// input must end within the limits with a consistent scene.
#include "vis/sff/SceneDataChecks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> file{'S', 'F', 'Z', '0'};
    file.insert(file.end(), data, data + size);
    // Limits well below the viewer's keep every input fast; they are enforced the same way.
    tamov::fuzzing::readAndCheck(file, 4u << 20);
    return 0;
}
