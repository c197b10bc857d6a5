/*
 * Tests SffReadCallback by reading hand-built and SffWriter-built files through SffReader into
 * SceneData, mostly as case tables of records, each with the scene it must give. build() runs one
 * parse on an in-memory stream, then finish(), and returns the parse result, the scene and the
 * declared feature list. The tests check materials, meshes, primitives, instances and feature
 * ranges, plus the SffResource path for whole files.
 */
#include "vis/sff/SffReadCallback.h"

#include "vis/resource/SffResource.h"
#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffReader.h"
#include "vis/sff/SffWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace tamov {
namespace {

// Copies a mesh float array into a std::vector so EXPECT_EQ can compare and print it.
std::vector<float> asVector(const Mesh::FloatArray& a)
{
    return std::vector<float>(a.begin(), a.end());
}

using Bytes = std::vector<std::uint8_t>;
using Primitives = std::vector<std::pair<std::int32_t, std::int32_t>>;

// What one parse leaves behind: the reader's result, the scene built and a copy of the callback's
// feature list.
struct Built {
    bool ok = false;
    SceneData scene;
    std::vector<FeatureInfo> features;
};

// finish() runs whatever parse returned, so a mesh group left open still ends. The feature list is
// copied before the callback goes out of scope.
Built build(const Bytes& file)
{
    Built b;
    SffReadCallback builder(&b.scene);
    SffBufferStream stream(file.data(), static_cast<unsigned int>(file.size()));
    SffReader reader(&stream);
    b.ok = reader.parse(builder);
    builder.finish();
    b.features = builder.features();
    return b;
}

Built build(const SffWriter& w)
{
    return build(w.file());
}

// Three vertices of a unit right triangle at z = 0, drawn as the single triangle 0, 1, 2.
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::uint32_t kTriangleIndices[3] = {0, 1, 2};

// The record layout of the smallest file of docs/formats/sff.md, written out byte by byte, but its
// positions are a 1-unit triangle at z = 0 rather than that example's 100 m triangle 5 m up
// (vis/sff/SffFormat_test.cpp reads the example's own bytes).
Bytes minimalFile()
{
    // The 4-byte magic "SFF0" comes first, and the records follow it byte for byte.
    Bytes f{'S', 'F', 'F', '0', 0x00, 0x44, 0x00, 0x02, 0x01};
    // Colour 0.5, 0.25, 1, 1 as little-endian floats.
    const std::uint8_t color[16] = {0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F};
    f.insert(f.end(), color, color + 16);
    f.insert(f.end(), {0x00, 0x50, 0x00, 0x43, 0x00, 0x22, 0x10, 0x24});
    const std::uint8_t* xyz = reinterpret_cast<const std::uint8_t*>(kTriangle); // little-endian host
    f.insert(f.end(), xyz, xyz + 36);
    f.insert(f.end(), {0x29, 0x13, 0x03, 0x00, 0x01, 0x02, 0x00, 0x50});
    return f;
}

// The scene of minimalFile(). Pattern 1 is positions alone, and with 3 vertices the optimised
// indices are 8-bit. The root keeps an identity transform and no children.
void expectMinimalScene(const SceneData& s)
{
    ASSERT_EQ(1u, s.materials.size());
    EXPECT_EQ(glm::vec4(0.5f, 0.25f, 1.0f, 1.0f), s.materials[0].color);
    EXPECT_EQ("", s.materials[0].name);
    ASSERT_EQ(1u, s.meshes.size());
    const Mesh& m = s.meshes[0];
    EXPECT_EQ(3, m.getVtxCount());
    EXPECT_EQ(1, m.vertexPattern());
    EXPECT_EQ(1, m.getTriCount());
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_BYTE), m.getIndexType());
    EXPECT_EQ(std::vector<float>(kTriangle, kTriangle + 9), asVector(m.interleaved()));
    EXPECT_EQ((Primitives{{0, 0}}), s.root.primitives);
    EXPECT_TRUE(s.root.children.empty());
    EXPECT_EQ(glm::mat4(1.0f), s.root.transform);
    EXPECT_TRUE(s.instances.empty());
}

TEST(SffScene, TheMinimalFileGivesOneMaterialOneMeshAndOnePrimitive)
{
    const Built b = build(minimalFile());
    ASSERT_TRUE(b.ok);
    expectMinimalScene(b.scene);
}

TEST(SffScene, TheCompressedMinimalFileGivesTheSameScene)
{
    const Bytes plain = minimalFile();
    // Only the records after the 4-byte magic are compressed, behind the magic "SFZ0". The scene
    // must match the plain file's.
    Bytes z{'S', 'F', 'Z', '0'};
    const Bytes stream = SffWriter::Compress(plain.data() + 4, plain.size() - 4);
    z.insert(z.end(), stream.begin(), stream.end());
    const Built b = build(z);
    ASSERT_TRUE(b.ok);
    expectMinimalScene(b.scene);
}

TEST(SffScene, SffResourceParsesIntoItsSceneData)
{
    // The same bytes go through SffResource. A wrong magic and an empty null buffer must both
    // fail.
    Bytes file = minimalFile();
    SffResource res("tile_1_2.sff");
    ASSERT_TRUE(res.parse(file.data(), static_cast<unsigned int>(file.size())));
    ASSERT_NE(nullptr, res.accessSceneData());
    expectMinimalScene(*res.accessSceneData());

    SffResource bad("bad.sff");
    Bytes wrong{'S', 'F', 'X', '0'};
    EXPECT_FALSE(bad.parse(wrong.data(), 4));
    EXPECT_FALSE(bad.parse(nullptr, 0));
}

TEST(SffScene, AMeshGroupLeftOpenAtTheEndIsEndedAsByItsMarker)
{
    // Open groups at the end are no error; the open mesh must still come out optimised (its
    // interleaved vertices exist, its indices narrowed) and paired with a material.
    SffWriter w;
    // The material group is closed, but the feature and mesh groups never get end markers.
    w.beginMaterial().endGroup().beginFeature(1).beginMesh().positions(kTriangle, 3).indices(kTriangleIndices, 3);
    Bytes file = w.file();
    SffResource res("open.sff");
    ASSERT_TRUE(res.parse(file.data(), static_cast<unsigned int>(file.size())));
    const SceneData& s = *res.accessSceneData();
    ASSERT_EQ(1u, s.meshes.size());
    // 9 floats is 3 vertices of 3 position floats, which shows the interleaved array was built.
    EXPECT_EQ(9u, s.meshes[0].interleaved().size());
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_BYTE), s.meshes[0].getIndexType());
    EXPECT_EQ((Primitives{{0, 0}}), s.root.primitives);
}

TEST(SffScene, MaterialNamesFollowTheTextureAndShaderRules)
{
    // Each case writes records, then checks every material's name in order. It also checks that
    // each colour stays the 0.7 grey default, since no case sets a colour on a material.
    struct Case {
        const char* why;
        std::function<void(SffWriter&)> records;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"an .rgb texture is stored as DDS beside it",
         [](SffWriter& w) { w.beginMaterial().textureName("wall.rgb").endGroup(); },
         {"wall.rgb.dds"}},
        {"other names are taken unchanged",
         [](SffWriter& w) { w.beginMaterial().textureName("wall.dds").endGroup(); },
         {"wall.dds"}},
        {".rgb anywhere in the name counts",
         [](SffWriter& w) { w.beginMaterial().textureName("a.rgba.png").endGroup(); },
         {"a.rgba.png.dds"}},
        {"a texture name before any material changes nothing",
         [](SffWriter& w) { w.textureName("x.rgb").beginMaterial().endGroup(); },
         {""}},
        {"the tag-70 switch hides texture names until a group with flag 0, its end does not",
         [](SffWriter& w) {
             // Flag 1 hides texture names and its end marker leaves it set, so hidden.rgb gives an
             // empty name. The later flag-0 group shows names again.
             w.beginTextureSwitch(1).endGroup().beginMaterial().textureName("hidden.rgb").endGroup();
             w.beginTextureSwitch(0).beginMaterial().textureName("shown.dds").endGroup().endGroup();
         },
         {"", "shown.dds"}},
        {"the switch takes the low 8 bits of the group value",
         [](SffWriter& w) { w.beginGroup(70, 256).beginMaterial().textureName("t.dds").endGroup().endGroup(); },
         {"t.dds"}},
        {"a water shader name becomes the material name whole",
         [](SffWriter& w) { w.beginMaterial().textureName("a.dds").shaderName("BUILTIN_WATER_SHADER_v2").endGroup(); },
         {"BUILTIN_WATER_SHADER_v2"}},
        {"the 20 characters alone are enough",
         [](SffWriter& w) { w.beginMaterial().shaderName("BUILTIN_WATER_SHADER").endGroup(); },
         {"BUILTIN_WATER_SHADER"}},
        {"other shader names change nothing",
         [](SffWriter& w) {
             // BUILTIN_WATER is shorter than the 20-character prefix, so neither shader name
             // replaces a.dds.
             w.beginMaterial().textureName("a.dds").shaderName("BUILTIN_WATER").shaderName("PHONG").endGroup();
         },
         {"a.dds"}},
        {"a colour before any material changes nothing",
         [](SffWriter& w) { w.materialColor(1, 0, 0, 1).shaderName("BUILTIN_WATER_SHADER").beginMaterial(); },
         {""}},
    };
    for (const Case& c : cases) {
        SffWriter w;
        c.records(w);
        const Built b = build(w);
        EXPECT_TRUE(b.ok) << c.why;
        std::vector<std::string> names;
        for (const SceneData::Material& m : b.scene.materials)
            names.push_back(m.name);
        EXPECT_EQ(c.names, names) << c.why;
        for (const SceneData::Material& m : b.scene.materials)
            EXPECT_EQ(glm::vec4(0.7f, 0.7f, 0.7f, 1.0f), m.color) << c.why << ": default colour";
    }
}

TEST(SffScene, TextureCoordinatesNeedChannel0AndANamedMaterial)
{
    const float uv[6] = {0, 0, 1, 0, 0, 1};
    // Pattern bits as these tests use them: 1 position, 2 normal, 4 colour, 8 uv. So 9 means
    // positions plus uv.
    struct Case {
        const char* why;
        const char* texture; // null: no texture record
        std::uint32_t channel;
        int pattern;
    };
    const Case cases[] = {
        {"channel 0 with a textured material", "t.dds", 0, 9},
        {"channel 1 is ignored", "t.dds", 1, 1},
        {"no name on the last material", nullptr, 0, 1},
    };
    for (const Case& c : cases) {
        SffWriter w;
        w.beginMaterial();
        if (c.texture)
            w.textureName(c.texture);
        // The texcoords come after the material group ends, so the callback looks at that
        // material's name.
        w.endGroup().beginMesh().positions(kTriangle, 3).texcoords(uv, 3, c.channel).endGroup();
        const Built b = build(w);
        ASSERT_TRUE(b.ok) << c.why;
        ASSERT_EQ(1u, b.scene.meshes.size()) << c.why;
        EXPECT_EQ(c.pattern, b.scene.meshes[0].vertexPattern()) << c.why;
    }
}

TEST(SffScene, EmptyMeshGroupsDeclareTheFeatureList)
{
    // Class 3 with features 10 and 11 declared by empty meshes, then a mesh whose vertices carry
    // local IDs 0, 1, 1: its ranges name (3, 10) for one index and (3, 11) for two.
    const std::uint32_t ids[3] = {0, 1, 1};
    SffWriter w;
    w.beginMaterial().endGroup();
    w.beginFeature(3);
    w.beginFeature(10).beginMesh().endGroup().endGroup();
    w.beginFeature(11).beginMesh().endGroup().endGroup();
    w.endGroup();
    // The outer empty mesh is created and the inner group adds none. The inner end marker declares
    // (-1, -1) and removes the mesh; the outer one finds no mesh.
    w.beginMesh().beginMesh().endGroup().endGroup(); // outside any feature group: (none, none)
    w.beginMesh().positions(kTriangle, 3).localIDs(ids, 3).indices(kTriangleIndices, 3).endGroup();
    const Built b = build(w);
    ASSERT_TRUE(b.ok);
    // Declared in order: 10 and 11 under class 3, then the entry made with no feature groups open.
    EXPECT_EQ((std::vector<FeatureInfo>{{3, 10}, {3, 11}, {-1, -1}}), b.features);
    ASSERT_EQ(1u, b.scene.meshes.size()) << "declaring meshes leave no mesh behind";
    EXPECT_EQ((Primitives{{0, 0}}), b.scene.root.primitives);
    const std::vector<Mesh::Range>& r = b.scene.meshes[0].ranges();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(1, r[0].count);
    EXPECT_EQ(FeatureInfo(3, 10), r[0].feature);
    EXPECT_EQ(2, r[1].count);
    EXPECT_EQ(FeatureInfo(3, 11), r[1].feature);
}

TEST(SffScene, LocalIDsWithoutAFeatureListAreIgnored)
{
    const std::uint32_t ids[3] = {0, 0, 0};
    SffWriter w;
    // No empty mesh group declared a feature, so the local IDs are dropped and the mesh has no
    // ranges.
    w.beginMaterial().endGroup().beginMesh().positions(kTriangle, 3).localIDs(ids, 3).endGroup();
    const Built b = build(w);
    ASSERT_EQ(1u, b.scene.meshes.size());
    EXPECT_TRUE(b.scene.meshes[0].ranges().empty());
}

TEST(SffScene, MeshesPairWithTheLastMaterialAndRoundIndicesToTriangles)
{
    const std::uint32_t seven[7] = {0, 1, 2, 2, 1, 0, 1};
    const std::uint8_t rgba[12] = {255, 0, 51, 255, 255, 0, 51, 255, 255, 0, 51, 255};
    SffWriter w;
    // With two materials begun, the first mesh pairs with material 1; the third material makes the
    // second mesh pair with 2.
    w.beginMaterial().endGroup().beginMaterial().endGroup();
    w.beginMesh().positions(kTriangle, 3).indices(seven, 7).endGroup();
    w.beginMaterial().endGroup();
    w.beginMesh().positions(kTriangle, 3).colors(rgba, 3).endGroup();
    const Built b = build(w);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ((Primitives{{0, 1}, {1, 2}}), b.scene.root.primitives);
    ASSERT_EQ(2u, b.scene.meshes.size());
    EXPECT_EQ(2, b.scene.meshes[0].getTriCount()) << "7 indices: 2 whole triangles";
    // Colour bytes become byte / 255: 255 -> 1, 51 -> 0.2; pattern 5, 7 floats per vertex.
    const Mesh& coloured = b.scene.meshes[1];
    EXPECT_EQ(5, coloured.vertexPattern());
    // 21 is 3 vertices times 7 floats (3 position, 4 colour). Slots 3 to 6 hold vertex 0's colour
    // 255, 0, 51, 255.
    ASSERT_EQ(21u, coloured.interleaved().size());
    EXPECT_FLOAT_EQ(1.0f, coloured.interleaved()[3]);
    EXPECT_FLOAT_EQ(0.0f, coloured.interleaved()[4]);
    EXPECT_FLOAT_EQ(0.2f, coloured.interleaved()[5]);
    EXPECT_FLOAT_EQ(1.0f, coloured.interleaved()[6]);
}

TEST(SffScene, InstancesTakeTheirNameTransformAndFeature)
{
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 200, 5, 1}; // translation in column 3
    SffWriter w;
    w.beginFeature(5).beginFeature(42);
    // Both feature groups are still open when the instance ends, so it takes class 5 and feature
    // 42.
    w.beginInstance().matrix(m).instanceName("tree.sff").endGroup();
    w.endGroup().endGroup();
    w.beginInstance().matrix(m).endGroup();                // no name: adds nothing
    w.beginInstance().instanceName("lamp.sff").endGroup(); // starts again from identity
    const Built b = build(w);
    ASSERT_TRUE(b.ok);
    ASSERT_EQ(2u, b.scene.instances.size());
    EXPECT_EQ("tree.sff", b.scene.instances[0].name);
    EXPECT_EQ(glm::vec4(100, 200, 5, 1), b.scene.instances[0].transform[3]);
    EXPECT_EQ(FeatureInfo(5, 42), b.scene.instances[0].feature);
    EXPECT_EQ("lamp.sff", b.scene.instances[1].name);
    EXPECT_EQ(glm::mat4(1.0f), b.scene.instances[1].transform);
    EXPECT_EQ(FeatureInfo(), b.scene.instances[1].feature) << "feature groups closed: none";
}

TEST(SffScene, RecordsOutOfPlaceTouchNothingOutsideTheScene)
{
    // Records where the callback does not expect them. Each case checks the counts of materials,
    // meshes and primitives, and that no 8-bit index reaches past its mesh's vertices.
    struct Case {
        const char* why;
        std::function<void(SffWriter&)> records;
        std::size_t materials;
        std::size_t meshes;
        Primitives primitives;
    };
    const Case cases[] = {
        {"vertex data outside a mesh group is ignored",
         [](SffWriter& w) {
             const std::uint8_t rgba[4] = {1, 2, 3, 4};
             w.positions(kTriangle, 3).normals(kTriangle, 3).colors(rgba, 1).indices(kTriangleIndices, 3);
         },
         0,
         0,
         {}},
        {"a mesh before any material gets a default material, never index -1",
         [](SffWriter& w) { w.beginMesh().positions(kTriangle, 3).endGroup(); },
         1,
         1,
         {{0, 0}}},
        {"a mesh group nested in a mesh group ends the mesh once",
         [](SffWriter& w) {
             w.beginMaterial().endGroup().beginMesh().positions(kTriangle, 3).endGroup();
             // The inner mesh group adds no mesh, and its end marker ends mesh 1 with its
             // vertices, giving primitive (1, 0). The outer end finds nothing open.
             w.beginMesh().positions(kTriangle, 3).beginMesh().endGroup().endGroup();
         },
         1,
         2,
         {{0, 0}, {1, 0}}},
        {"an empty mesh nested in an empty mesh removes one mesh only",
         [](SffWriter& w) {
             w.beginMaterial().endGroup().beginMesh().positions(kTriangle, 3).endGroup();
             // The inner end removes the empty mesh. The outer end finds no open mesh and removes
             // nothing more, so mesh 0 stays.
             w.beginMesh().beginMesh().endGroup().endGroup();
         },
         1,
         1,
         {{0, 0}}},
        {"triangles naming missing vertices are dropped",
         [](SffWriter& w) {
             // Index 3 names a fourth vertex of a three-vertex mesh; the loop below checks that no
             // such index survives.
             const std::uint32_t idx[6] = {0, 1, 2, 0, 1, 3};
             w.beginMaterial().endGroup().beginMesh().positions(kTriangle, 3).indices(idx, 6).endGroup();
         },
         1,
         1,
         {{0, 0}}},
        {"end markers of closed feature groups leave the depth at 0",
         [](SffWriter& w) { w.beginFeature(1).endGroup().beginGroup(71).endGroup(); },
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SffWriter w;
        c.records(w);
        const Built b = build(w);
        EXPECT_TRUE(b.ok) << c.why;
        EXPECT_EQ(c.materials, b.scene.materials.size()) << c.why;
        EXPECT_EQ(c.meshes, b.scene.meshes.size()) << c.why;
        EXPECT_EQ(c.primitives, b.scene.root.primitives) << c.why;
        // Every kept 8-bit index must be below the vertex count; a triangle naming a missing
        // vertex would break this.
        for (const Mesh& m : b.scene.meshes)
            for (std::size_t i = 0; i < m.indices8().size(); ++i)
                EXPECT_LT(m.indices8()[i], m.getVtxCount()) << c.why;
    }
}

TEST(SffScene, AWrittenTileReadsBackWhole)
{
    // A tile as a generator writes it: textured and coloured meshes of two features, an instance.
    const int n = 400; // above 254: 16-bit indices
    // Vertex v has position (v/2, v/2 + 1, v/2 + 2), normal (0, 0, 1), uv (v/400, 1 - v/400) and
    // colour bytes (v + k) modulo 256.
    std::vector<float> xyz(n * 3), nrm(n * 3), uv(n * 2);
    std::vector<std::uint8_t> rgba(n * 4);
    std::vector<std::uint32_t> ids(n), idx;
    for (int v = 0; v < n; ++v) {
        for (int k = 0; k < 3; ++k) {
            xyz[v * 3 + k] = v * 0.5f + k;
            nrm[v * 3 + k] = k == 2 ? 1.0f : 0.0f;
        }
        uv[v * 2] = v / float(n);
        uv[v * 2 + 1] = 1 - v / float(n);
        for (int k = 0; k < 4; ++k)
            rgba[v * 4 + k] = static_cast<std::uint8_t>(v + k);
        // Local ID 0 for vertices 0 to 199, and 1 for 200 to 399.
        ids[v] = v < n / 2 ? 0 : 1;
    }
    // Triangles (v, v+1, v+2) for v = 0 to 397: 398 = n - 2 triangles, 1194 indices.
    for (int v = 0; v + 2 < n; ++v)
        idx.insert(idx.end(), {std::uint32_t(v), std::uint32_t(v + 1), std::uint32_t(v + 2)});
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    SffWriter w;
    // Class 7 with features 1 and 2, declared by two empty meshes, so local ID 0 means (7, 1) and
    // 1 means (7, 2).
    w.beginFeature(7)
        .beginFeature(1)
        .beginMesh()
        .endGroup()
        .endGroup()
        .beginFeature(2)
        .beginMesh()
        .endGroup()
        .endGroup()
        .endGroup();
    // A named material, so the later texcoords are kept, and facade.rgb gains ".dds".
    w.beginMaterial().materialColor(1, 1, 1, 1).textureName("facade.rgb").endGroup();
    w.beginMesh().positions(xyz.data(), n).normals(nrm.data(), n).texcoords(uv.data(), n).colors(rgba.data(), n);
    w.localIDs(ids.data(), n).indices(idx.data(), idx.size()).endGroup();
    w.beginInstance().matrix(identity).instanceName("bench.sff").endGroup();

    // The same records, plain and compressed, must read back alike.
    for (SffWriter::Format format : {SffWriter::Format::Plain, SffWriter::Format::Compressed}) {
        const Built b = build(w.file(format));
        ASSERT_TRUE(b.ok);
        ASSERT_EQ(1u, b.scene.meshes.size());
        const Mesh& m = b.scene.meshes[0];
        EXPECT_EQ("facade.rgb.dds", b.scene.materials[0].name);
        // 15 = 1 + 2 + 4 + 8: positions, normals, colours and uv are all kept.
        EXPECT_EQ(15, m.vertexPattern());
        EXPECT_EQ(n, m.getVtxCount());
        EXPECT_EQ(n - 2, m.getTriCount());
        // 400 vertices is above 254, so the indices are 16-bit and stay in the order written.
        EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_SHORT), m.getIndexType());
        EXPECT_EQ(std::vector<std::uint16_t>(idx.begin(), idx.end()), m.indices16());
        // Vertex 123 in its 12-float slot: position, normal, colour, uv.
        const float* s = m.interleaved().data() + 123 * 12;
        // Position floats start at 123 * 3 = 369 and uv at 123 * 2 = 246. Colour bytes 123 to 126
        // come back divided by 255.
        const float want[12] = {xyz[369],     xyz[370],     xyz[371],     0,       0,      1, 123 / 255.0f,
                                124 / 255.0f, 125 / 255.0f, 126 / 255.0f, uv[246], uv[247]};
        for (int k = 0; k < 12; ++k)
            EXPECT_FLOAT_EQ(want[k], s[k]) << k;
        // Local IDs switch at vertex 200: triangles 0 to 197 are all feature 1 (vertices < 200);
        // the positions of triangles 198 (198 199 200) and 199 (199 200 201) mix.
        ASSERT_GE(m.ranges().size(), 2u);
        // 596 = 198 * 3 + 2: the 594 indices of triangles 0 to 197, plus the first two of triangle
        // 198 (vertices 198 and 199), come before index 200, the first with local ID 1.
        EXPECT_EQ(198 * 3 + 2, m.ranges()[0].count);
        EXPECT_EQ(FeatureInfo(7, 1), m.ranges()[0].feature);
        EXPECT_EQ(FeatureInfo(7, 2), m.ranges()[1].feature);
        ASSERT_EQ(1u, b.scene.instances.size());
        EXPECT_EQ("bench.sff", b.scene.instances[0].name);
    }
}

} // namespace
} // namespace tamov
