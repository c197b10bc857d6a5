// Scene files are untrusted input: the reader and the scene builder must end on any bytes without
// crashing, hanging or reading outside the data, and leave a scene whose indices are all valid.
// The first byte chooses the form: 0 the rest is the whole file, 1 the rest are plain records
// ("SFF0"), 2 the rest are records that are compressed here ("SFZ0").
#include "vis/sff/SceneData.h"
#include "vis/sff/SceneDataChecks.h"
#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffReadCallback.h"
#include "vis/sff/SffReader.h"
#include "vis/sff/SffWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    std::vector<std::uint8_t> file;
    switch (data[0] % 3) {
    case 0: file.assign(rest, rest + restSize); break;
    case 1:
        file = {'S', 'F', 'F', '0'};
        file.insert(file.end(), rest, rest + restSize);
        break;
    default: {
        file = {'S', 'F', 'Z', '0'};
        const std::vector<std::uint8_t> z = tamov::SffWriter::Compress(rest, restSize);
        file.insert(file.end(), z.begin(), z.end());
        break;
    }
    }
    tamov::SceneData scene;
    tamov::SffReadCallback builder(&scene);
    tamov::SffBufferStream stream(file.data(), static_cast<unsigned int>(file.size()));
    tamov::SffReader reader(&stream);
    const bool ok = reader.parse(builder);
    builder.finish();
    if (ok)
        tamov::fuzzing::checkScene(scene);
    return 0;
}
