// The worked examples of docs/formats/sff.md, read from the document itself and parsed the way the
// viewer parses a scene file (SffResource).

#include "core/testing/FormatDocExample.h"
#include "vis/resource/SffResource.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Primitives = std::vector<std::pair<std::int32_t, std::int32_t>>;

Bytes documented(const char* example)
{
    return testing::HexDumpBytes(testing::FormatDocExample("sff.md", example));
}

/// The scene of a file, or null when the file fails.
std::unique_ptr<SffResource> parsed(Bytes bytes)
{
    auto resource = std::make_unique<SffResource>("example.sff");
    if (bytes.empty() || !resource->parse(bytes.data(), static_cast<unsigned int>(bytes.size())))
        return nullptr;
    return resource;
}

// docs/formats/sff.md, "The smallest useful file" and "The same file compressed".
TEST(SffFormat, TheMinimalFileAndItsCompressedFormGiveOneTriangle)
{
    const Bytes plain = documented("minimal-sff");
    const Bytes compressed = documented("minimal-sfz");
    ASSERT_EQ(plain.size(), 77u);
    ASSERT_EQ(compressed.size(), 60u);
    for (const Bytes& file : {plain, compressed}) {
        const std::unique_ptr<SffResource> resource = parsed(file);
        ASSERT_NE(resource, nullptr);
        const SceneData& scene = *resource->accessSceneData();
        ASSERT_EQ(scene.materials.size(), 1u);
        EXPECT_EQ(scene.materials[0].color, glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
        EXPECT_EQ(scene.materials[0].name, "");
        ASSERT_EQ(scene.meshes.size(), 1u);
        const Mesh& mesh = scene.meshes[0];
        EXPECT_EQ(mesh.getVtxCount(), 3);
        EXPECT_EQ(mesh.vertexPattern(), 1u << Position);
        EXPECT_EQ(mesh.getTriCount(), 1);
        const std::vector<float> positions(mesh.interleaved().begin(), mesh.interleaved().end());
        EXPECT_EQ(positions, (std::vector<float>{0, 0, 5, 100, 0, 5, 0, 100, 5}));
        EXPECT_EQ(scene.root.primitives, (Primitives{{0, 0}}));
        EXPECT_TRUE(scene.instances.empty());
    }
}

// docs/formats/sff.md, "Features, a texture and an instance".
TEST(SffFormat, TheFeatureExampleGivesAPickableTexturedMeshAndAnInstance)
{
    const Bytes file = documented("feature-sff");
    ASSERT_EQ(file.size(), 277u);
    const std::unique_ptr<SffResource> resource = parsed(file);
    ASSERT_NE(resource, nullptr);
    const SceneData& scene = *resource->accessSceneData();
    const FeatureInfo feature(5, 300);

    ASSERT_EQ(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "roof.rgb.dds"); // ".dds" appended to a name with ".rgb"
    ASSERT_EQ(scene.meshes.size(), 1u);                 // the empty mesh group declared a feature
    const Mesh& mesh = scene.meshes[0];
    EXPECT_EQ(mesh.vertexPattern(), (1u << Position) | (1u << Normal) | (1u << Uv));
    ASSERT_EQ(mesh.ranges().size(), 1u);
    EXPECT_EQ(mesh.ranges()[0].count, 3);
    EXPECT_EQ(mesh.ranges()[0].feature, feature);
    EXPECT_EQ(scene.root.primitives, (Primitives{{0, 0}}));

    ASSERT_EQ(scene.instances.size(), 1u);
    const SceneData::Instance& instance = scene.instances[0];
    EXPECT_EQ(instance.name, "models/tree.sff");
    EXPECT_EQ(instance.transform, glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 20.0f, 0.0f)));
    EXPECT_EQ(instance.feature, feature);
}

// docs/formats/sff.md, "Bad data": damaged copies of the minimal file fail as a whole; open groups
// at the end do not.
TEST(SffFormat, DamagedCopiesOfTheMinimalFileFail)
{
    const struct {
        const char* what;
        void (*damage)(Bytes&);
        bool reads;
    } cases[] = {
        {"shorter than the magic", [](Bytes& b) { b.resize(3); }, false},
        {"another magic", [](Bytes& b) { b[3] = '1'; }, false},
        {"payload cut short", [](Bytes& b) { b.resize(60); }, false},
        {"record header cut short", [](Bytes& b) { b.resize(28); }, false},
        {"an end marker too many",
         [](Bytes& b) {
             b.insert(b.end(), {0x00, 0x50});
         },
         false},
        {"the mesh group left open", [](Bytes& b) { b.resize(75); }, true},
        {"an unknown record after the end",
         [](Bytes& b) {
             b.insert(b.end(), {0x09, 0x05, 0x02, 1, 2});
         },
         true},
        {"the magic alone", [](Bytes& b) { b.resize(4); }, true},
    };
    for (const auto& c : cases) {
        Bytes file = documented("minimal-sff");
        ASSERT_EQ(file.size(), 77u);
        c.damage(file);
        EXPECT_EQ(parsed(file) != nullptr, c.reads) << c.what;
    }
    Bytes compressed = documented("minimal-sfz");
    compressed.resize(compressed.size() - 4); // the Adler-32 check lost
    EXPECT_EQ(parsed(compressed), nullptr) << "a zlib stream that ends early";
}

} // namespace
} // namespace tamov
