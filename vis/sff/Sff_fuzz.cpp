// Scene files are untrusted input: the reader and the scene builder must end on any bytes without
// crashing, hanging or reading outside the data, and leave a scene whose indices are all valid.
// The first byte chooses the form: 0 the rest is the whole file, 1 the rest are plain records
// ("SFF0"), 2 the rest are records that are compressed here ("SFZ0").
#include "vis/sff/SceneData.h"
#include "vis/sff/SffReadCallback.h"
#include "vis/sff/SffWriter.h"
#include "vis/sff/sff_buff_is.h"
#include "vis/sff/sff_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

template <typename T>
void checkIndices(const std::vector<T>& indices, int vertices)
{
    for (T i : indices)
        if (static_cast<std::int64_t>(i) >= vertices)
            __builtin_trap();
}

void checkScene(const tamov::SceneData& scene)
{
    for (const auto& primitive : scene.root.primitives) {
        if (primitive.first < 0 || static_cast<std::size_t>(primitive.first) >= scene.meshes.size())
            __builtin_trap();
        if (primitive.second < 0 || static_cast<std::size_t>(primitive.second) >= scene.materials.size())
            __builtin_trap();
    }
    for (const tamov::Mesh& m : scene.meshes) {
        if (m.interleaved().size() != static_cast<std::size_t>(m.getVtxCount()) * m.getVtxSize())
            __builtin_trap();
        checkIndices(m.indices8(), m.getVtxCount());
        checkIndices(m.indices16(), m.getVtxCount());
        checkIndices(m.indices32(), m.getVtxCount());
        std::int64_t covered = 0;
        for (const tamov::Mesh::Range& r : m.ranges())
            covered += r.count;
        const std::int64_t drawn = m.getTriCount() ? std::int64_t(m.getTriCount()) * 3 : m.getVtxCount();
        if (!m.ranges().empty() && covered != drawn)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    std::vector<std::uint8_t> file;
    switch (data[0] % 3) {
    case 0:
        file.assign(rest, rest + restSize);
        break;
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
    tamov::sff_buff_is stream(file.data(), static_cast<unsigned int>(file.size()));
    tamov::sff_reader reader(&stream);
    const bool ok = reader.parse(builder);
    builder.finish();
    if (ok)
        checkScene(scene);
    return 0;
}
