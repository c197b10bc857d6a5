#pragma once
// Fuzz support, header only: what every scene built from any bytes must satisfy. A violation traps.

#include "vis/sff/SceneData.h"
#include "vis/sff/SceneFootprint.h"
#include "vis/sff/SffSceneReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamov::fuzzing {

template <typename T>
void checkIndices(const std::vector<T>& indices, int vertices)
{
    for (T i : indices)
        if (static_cast<std::int64_t>(i) >= vertices)
            __builtin_trap();
}

/// Primitives name existing meshes and materials, vertex arrays match the vertex count, every index
/// names a vertex, and feature ranges cover exactly what is drawn.
inline void checkScene(const SceneData& scene)
{
    for (const auto& primitive : scene.root.primitives) {
        if (primitive.first < 0 || static_cast<std::size_t>(primitive.first) >= scene.meshes.size())
            __builtin_trap();
        if (primitive.second < 0 || static_cast<std::size_t>(primitive.second) >= scene.materials.size())
            __builtin_trap();
    }
    for (const Mesh& m : scene.meshes) {
        if (m.interleaved().size() != static_cast<std::size_t>(m.getVtxCount()) * m.getVtxSize())
            __builtin_trap();
        checkIndices(m.indices8(), m.getVtxCount());
        checkIndices(m.indices16(), m.getVtxCount());
        checkIndices(m.indices32(), m.getVtxCount());
        std::int64_t covered = 0;
        for (const Mesh::Range& r : m.ranges())
            covered += r.count;
        const std::int64_t drawn = m.getTriCount() ? std::int64_t(m.getTriCount()) * 3 : m.getVtxCount();
        if (!m.ranges().empty() && covered != drawn)
            __builtin_trap();
    }
    // Measured for every scene the viewer reads: must cope with any positions and indices.
    const SceneFootprint footprint = SceneFootprint::Of(scene);
    if (footprint.filled && !(footprint.min.x < footprint.max.x && footprint.min.y < footprint.max.y))
        __builtin_trap();
}

/// The scene holds no more mesh bytes than the builder was allowed.
inline void checkSceneWithin(const SceneData& scene, std::size_t sceneBytes)
{
    std::size_t bytes = 0;
    for (const Mesh& m : scene.meshes)
        bytes += m.memSize() + m.ranges().size() * sizeof(Mesh::Range);
    bytes += scene.materials.size() * sizeof(SceneData::Material) +
             scene.instances.size() * sizeof(SceneData::Instance);
    if (bytes > sceneBytes)
        __builtin_trap();
}

/// Reads file with the inflation limit given (and twice that for the scene) and checks the scene:
/// consistent when it was read whole, within its budget however it ended.
inline SffReadResult readAndCheck(const std::vector<std::uint8_t>& file, std::uint64_t inflatedBytes)
{
    SffLimits limits;
    limits.inflatedBytes = inflatedBytes;
    limits.sceneBytes = static_cast<std::size_t>(2 * inflatedBytes);
    SceneData scene;
    const SffReadResult result = readSceneFile(file.data(), static_cast<unsigned int>(file.size()), scene, limits);
    if (result == SffReadResult::Read)
        checkScene(scene);
    checkSceneWithin(scene, limits.sceneBytes);
    return result;
}

} // namespace tamov::fuzzing
