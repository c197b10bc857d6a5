#pragma once

#include <cstddef>
#include <cstdint>

namespace tamov {

struct SceneData;

/// What one scene file may cost. A scene file is untrusted: a few hundred bytes of zlib data can
/// inflate to gigabytes, and every small record can ask for a mesh, a material or an instance.
struct SffLimits {
    /// Bytes an "SFZ0" file may inflate to: the scene cache's whole budget (50 MiB), since a scene
    /// larger than that could never stay cached.
    static constexpr std::uint64_t DefaultInflatedBytes = 52428800;
    /// Bytes the scene may hold while it is built: twice the inflated limit, for vertices that are
    /// held per attribute and interleaved once more.
    static constexpr std::size_t DefaultSceneBytes = 2 * static_cast<std::size_t>(DefaultInflatedBytes);

    std::uint64_t inflatedBytes = DefaultInflatedBytes;
    std::size_t sceneBytes = DefaultSceneBytes;
};

enum class SffReadResult {
    Read,
    /// Not a scene file, or cut short or damaged.
    Damaged,
    /// Over one of the limits: the file was refused part-way.
    TooLarge,
};

/// Reads a scene file held in memory into scene (what was read before a failure stays there).
/// Any thread; allocation failures propagate as std::bad_alloc.
SffReadResult readSceneFile(const void* data, unsigned int size, SceneData& scene, const SffLimits& limits = {});

} // namespace tamov
