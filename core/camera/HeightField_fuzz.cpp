// Any bytes as an "hf.grd": reading must fail cleanly or give a field that every query, ray cast
// and the mesh export handle without reading or writing out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/camera/HeightField.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tamov::HeightField field;
    if (!field.fromBuffer(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size)))
        return 0;

    const unsigned int n = field.size();
    const float width = n * field.cellSizeX(), depth = n * field.cellSizeY();
    volatile float sink = 0.0f;
    const float positions[][2] = {{0, 0},
                                  {width, depth},
                                  {-width, 0.5f * depth},
                                  {0.5f * width, -1},
                                  {1e30f, -1e30f},
                                  {0.3f * width, 0.7f * depth}};
    for (const auto& p : positions)
        sink = sink + field.query(p[0], p[1]);
    sink = sink + field.queryCell(0, 0) + field.queryCell(n - 1, n) + field.queryCell(~0u, 3);

    const glm::vec3 rays[][2] = {
        {{0.5f * width, 0.5f * depth, 1e4f}, {0, 0, -1}},
        {{-width, -depth, 1e3f}, {width, depth, -1e3f}},
        {{2 * width, 0.25f * depth, 10}, {-1, 0.01f, -0.02f}},
        {{0.1f * width, 0.9f * depth, -1e3f}, {0.2f, -0.3f, 1}},
        {{0, 0, 0}, {1, 1, 0}},
    };
    for (const auto& r : rays) {
        glm::vec3 hit;
        if (field.rayIntersect(r[0], r[1], hit))
            sink = sink + hit.z;
    }

    std::vector<float> vertices(field.meshVtxBufSize());
    std::vector<unsigned short> indices(field.meshIdxBufSize());
    field.meshVtxBuf(vertices.data());
    field.meshIdxBuf(indices.data());
    for (unsigned short index : indices) {
        if (index >= field.meshVtxCount())
            __builtin_trap();
    }
    return 0;
}
