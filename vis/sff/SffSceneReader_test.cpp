/*
 * Tests readSceneFile on files built with SffWriter. A table of cases checks that the inflated
 * limit, the scene budget and group depth give TooLarge or Damaged, while files just inside them
 * read. Another test checks that the default limits refuse a tiny compressed file asking for 64
 * MiB. A third checks that a mesh's vertex count follows its positions rather than longer ID or
 * normal arrays. Helpers build a triangle scene, a compressed file with an inflating last record,
 * many textured materials, and nested groups.
 */
#include "vis/sff/SffSceneReader.h"

#include "vis/sff/SceneData.h"
#include "vis/sff/SffReader.h"
#include "vis/sff/SffWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<std::uint8_t>;

const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::uint32_t kTriangleIndices[3] = {0, 1, 2};

// One white material, then one mesh of three positions and three indices, each closed by endGroup.
SffWriter triangle()
{
    SffWriter w;
    w.beginMaterial().materialColor(1, 1, 1, 1).endGroup();
    w.beginMesh().positions(kTriangle, 3).indices(kTriangleIndices, 3).endGroup();
    return w;
}

// A triangle, then one record whose payload is inflated bytes of zeros, compressed piece by piece:
// the file is a few kilobytes, whatever it inflates to.
Bytes inflatingTo(std::size_t inflated)
{
    Bytes head = triangle().records();
    // Hand-written header of a kind 43 (raw bytes) record with tag 99. Its length is the inflated
    // size, and its payload is the zeros fed in by CompressRepeated.
    SffWriter::AppendVar32(head, 43);
    SffWriter::AppendVar32(head, 99);
    SffWriter::AppendVar32(head, static_cast<std::uint32_t>(inflated));
    const Bytes zeros(1 << 16, 0);
    Bytes file{'S', 'F', 'Z', '0'};
    // The zeros unit is 65536 bytes, so 4 << 20 inflated bytes means 64 repeats. Sizes below a
    // multiple of 65536 lose the remainder.
    const Bytes z = SffWriter::CompressRepeated(head, zeros.data(), zeros.size(), inflated / zeros.size());
    file.insert(file.end(), z.begin(), z.end());
    return file;
}

// Each material carries a texture name, so 20000 of them cost far more memory than file bytes.
Bytes manyMaterials(int count)
{
    SffWriter w;
    for (int i = 0; i < count; ++i)
        w.beginMaterial().textureName("t.rgb").endGroup();
    return w.file();
}

// Opens depth groups with tag 100, then closes all of them, so the file is balanced at every
// depth.
Bytes nested(std::size_t depth)
{
    SffWriter w;
    for (std::size_t i = 0; i < depth; ++i)
        w.beginGroup(100);
    for (std::size_t i = 0; i < depth; ++i)
        w.endGroup();
    return w.file();
}

struct LimitCase {
    const char* why;
    Bytes file;
    SffLimits limits;
    SffReadResult expected;
};

SffLimits limits(std::uint64_t inflated, std::size_t scene)
{
    SffLimits l;
    l.inflatedBytes = inflated;
    l.sceneBytes = scene;
    return l;
}

TEST(SffSceneReader, RefusesFilesOverTheLimits)
{
    const LimitCase cases[] = {
        {"within the limits", triangle().file(SffWriter::Format::Compressed), limits(1 << 20, 1 << 20),
         SffReadResult::Read},
        {"inflates past the limit", inflatingTo(4 << 20), limits(1 << 20, 64 << 20), SffReadResult::TooLarge},
        {"inflates to just below it", inflatingTo(512 << 10), limits(1 << 20, 64 << 20), SffReadResult::Read},
        // Each material group is a few bytes of file and some hundred of memory.
        {"materials past the scene budget", manyMaterials(20000), limits(1 << 30, 256 << 10), SffReadResult::TooLarge},
        {"groups nested too deep", nested(SffReader::MaxGroupDepth + 1), SffLimits(), SffReadResult::Damaged},
        {"groups nested to the limit", nested(SffReader::MaxGroupDepth), SffLimits(), SffReadResult::Read},
        {"not a scene file", Bytes{'P', 'N', 'G'}, SffLimits(), SffReadResult::Damaged},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.why);
        SceneData scene;
        EXPECT_EQ(c.expected, readSceneFile(c.file.data(), static_cast<unsigned int>(c.file.size()), scene, c.limits));
        // Holds even for refused files: the materials kept after a failure stay within the scene
        // budget.
        EXPECT_LE(scene.materials.size() * sizeof(SceneData::Material), c.limits.sceneBytes);
    }
}

TEST(SffSceneReader, TheDefaultLimitsKeepAScenePerCacheBudget)
{
    // About a kilobyte per megabyte: the file stays small while it asks for 64 MiB.
    const Bytes bomb = inflatingTo(64u << 20);
    // 64 MiB is over the 50 MiB default inflated limit, yet the compressed file stays under 256
    // KiB.
    EXPECT_LT(bomb.size(), 256u << 10);
    SceneData scene;
    EXPECT_EQ(SffReadResult::TooLarge, readSceneFile(bomb.data(), static_cast<unsigned int>(bomb.size()), scene));
}

TEST(SffSceneReader, VertexCountComesFromThePositions)
{
    // Local IDs and normals far longer than the three positions add no vertices.
    const std::vector<std::uint32_t> ids(100000, 0);
    const std::vector<float> normals(3 * 50000, 0.5f);
    SffWriter w;
    w.beginMesh().endGroup(); // feature entry 0, so that the IDs are taken
    w.beginMaterial().endGroup();
    w.beginMesh().localIDs(ids.data(), ids.size()).positions(kTriangle, 3).normals(normals.data(), 50000);
    w.indices(kTriangleIndices, 3).endGroup();
    const Bytes file = w.file();
    SceneData scene;
    ASSERT_EQ(SffReadResult::Read, readSceneFile(file.data(), static_cast<unsigned int>(file.size()), scene));
    ASSERT_EQ(1u, scene.meshes.size());
    // Only the three positions count, although there are 100000 IDs and 50000 normals.
    EXPECT_EQ(3, scene.meshes[0].getVtxCount());
    // Six floats per vertex after interleaving, so three vertices give 18.
    EXPECT_EQ(3u * 6u, scene.meshes[0].interleaved().size());
    ASSERT_EQ(1u, scene.meshes[0].ranges().size());
    EXPECT_EQ(3, scene.meshes[0].ranges()[0].count);
}

} // namespace
} // namespace tamov
