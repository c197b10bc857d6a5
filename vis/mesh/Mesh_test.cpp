#include "vis/mesh/Mesh.h"

#include "core/base/Logger.h"

#include "vis/render/ShaderProgram.h"
#include "vis/testing/GlTestContext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace tamov {
namespace {

std::vector<float> asVector(const Mesh::FloatArray& a)
{
    return std::vector<float>(a.begin(), a.end());
}

using testing::GlTestContext;
using testing::Rgba;

// A mesh of n vertices, all at the origin except the last three, which form a triangle covering
// the whole viewport; index triangles (0, 1, 2) and (n-3, n-2, n-1).
Mesh coveringMesh(int n)
{
    std::vector<float> positions(static_cast<std::size_t>(n) * 3, 0.0f);
    const float corners[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    for (int i = 0; i < 9; ++i)
        positions[(n - 3) * 3 + i] = corners[i];
    std::vector<float> colors(static_cast<std::size_t>(n) * 4, 0.0f);
    for (int v = n - 3; v < n; ++v) {
        colors[v * 4 + 0] = 1.0f;
        colors[v * 4 + 3] = 1.0f;
    }
    const std::uint32_t last = static_cast<std::uint32_t>(n - 1);
    const std::uint32_t indices[6] = {0, 1, 2, last - 2, last - 1, last};
    Mesh m;
    m.setVertexData(Position, n, positions.data());
    m.setVertexData(PerVertexColor, n, colors.data());
    m.setIndices(2, indices);
    return m;
}

TEST(MeshIndices, NarrowedToTheSmallestTypeTheVertexCountAllows)
{
    struct Case {
        int vertices;
        GLenum type;
        std::size_t indexBytes;
    };
    const Case cases[] = {
        {3, GL_UNSIGNED_BYTE, 1},      // the smallest mesh
        {254, GL_UNSIGNED_BYTE, 1},    // 254 is the last count for 8 bits, not 255
        {255, GL_UNSIGNED_SHORT, 2},   // one more vertex needs 16 bits
        {65534, GL_UNSIGNED_SHORT, 2}, // 65534 is the last count for 16 bits, not 65535
        {65535, GL_UNSIGNED_INT, 4},   // one more keeps 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        Mesh m = coveringMesh(c.vertices);
        m.optimize(nullptr);
        EXPECT_EQ(c.type, m.getIndexType());
        EXPECT_EQ(2, m.getTriCount());
        // Position 3 + colour 4 floats per vertex, 6 indices of the narrowed width.
        EXPECT_EQ(static_cast<std::size_t>(c.vertices) * 7 * 4 + 6 * c.indexBytes, m.memSize());
        // The highest index survives narrowing unchanged.
        std::uint32_t highest = 0;
        if (c.type == GL_UNSIGNED_BYTE)
            highest = m.indices8().back();
        else if (c.type == GL_UNSIGNED_SHORT)
            highest = m.indices16().back();
        else
            highest = m.indices32().back();
        EXPECT_EQ(static_cast<std::uint32_t>(c.vertices - 1), highest);
        EXPECT_EQ(c.type == GL_UNSIGNED_INT, !m.indices32().empty()) << "32-bit copy kept only when used";
    }
}

TEST(MeshIndices, TrianglesNamingAVertexOutsideTheMeshAreDropped)
{
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint32_t indices[9] = {0, 1, 2, 0, 1, 3, 2, 1, 0}; // vertex 3 does not exist
    Mesh m;
    m.setVertexData(Position, 3, positions);
    m.setIndices(3, indices);
    m.optimize(nullptr);
    EXPECT_EQ(2, m.getTriCount());
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2, 2, 1, 0}), m.indices8());

    Mesh all;
    const std::uint32_t outside[3] = {5, 6, 7};
    all.setVertexData(Position, 3, positions);
    all.setIndices(1, outside);
    all.optimize(nullptr);
    EXPECT_EQ(0, all.getTriCount());
    EXPECT_EQ(0u, all.getIndexType());
    // Without triangles it would be drawn as a triangle list of its vertices: it keeps none.
    EXPECT_EQ(0, all.getVtxCount());
    EXPECT_EQ(0u, all.memSize());
}

TEST(MeshIndices, IndexCountIsRoundedDownToWholeTriangles)
{
    const std::uint32_t seven[7] = {0, 1, 2, 2, 1, 0, 1};
    Mesh m;
    m.setIndices(7 / 3, seven);
    EXPECT_EQ(2, m.getTriCount());
    EXPECT_EQ(6u, m.indices32().size());
}

struct ExpectedRange {
    std::int32_t count;
    int feature; // index into the feature list, -1 for none
};

struct RangeCase {
    const char* why;
    int vertices;
    std::vector<std::uint32_t> localIDs; // set before the positions
    std::vector<std::uint32_t> indices;
    std::vector<ExpectedRange> expected;
};

class MeshRanges : public ::testing::TestWithParam<RangeCase> {
protected:
    const std::vector<FeatureInfo> features{{3, 10}, {3, 11}};
};

TEST_P(MeshRanges, FollowTheLocalIDsOfTheDrawnPositions)
{
    const RangeCase& c = GetParam();
    Mesh m;
    m.setLocalIDs(static_cast<int>(c.localIDs.size()), c.localIDs.data());
    const std::vector<float> positions(static_cast<std::size_t>(c.vertices) * 3, 0.5f);
    m.setVertexData(Position, c.vertices, positions.data());
    if (!c.indices.empty())
        m.setIndices(static_cast<int>(c.indices.size() / 3), c.indices.data());
    m.optimize(&features);

    ASSERT_EQ(c.expected.size(), m.ranges().size());
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.expected[i].count, m.ranges()[i].count);
        const FeatureInfo want = c.expected[i].feature < 0 ? FeatureInfo() : features[c.expected[i].feature];
        EXPECT_EQ(want, m.ranges()[i].feature);
        covered += m.ranges()[i].count;
    }
    // The picking pass draws range after range: together they cover exactly what is drawn.
    EXPECT_EQ(m.getTriCount() ? m.getTriCount() * 3 : m.getVtxCount(), covered);
    EXPECT_TRUE(m.localIDs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshRanges,
    ::testing::Values(
        // Worked example: IDs 0 0 1, indices 0 1 2 2 1 0 -> runs of 2, 2, 2 positions.
        RangeCase{"runs follow index order", 3, {0, 0, 1}, {0, 1, 2, 2, 1, 0}, {{2, 0}, {2, 1}, {2, 0}}},
        // One feature for everything is one range.
        RangeCase{"a single run", 3, {1, 1, 1}, {0, 1, 2, 2, 1, 0}, {{6, 1}}},
        // Without indices the vertices themselves are walked.
        RangeCase{"no indices", 4, {0, 0, 1, 1}, {}, {{2, 0}, {2, 1}}},
        // IDs 5 and 9 have no entry in a list of two features: a run of no feature, not a read past it.
        RangeCase{"IDs past the feature list", 3, {0, 5, 9}, {0, 1, 2}, {{1, 0}, {2, -1}}},
        // Fewer IDs than vertices: the vertices without one belong to no feature.
        RangeCase{"fewer IDs than vertices", 4, {0, 0}, {}, {{2, 0}, {2, -1}}},
        // The triangle naming vertex 7 is dropped first, so the ranges match the triangles kept.
        RangeCase{"dropped triangle", 3, {0, 1, 1}, {0, 1, 7, 0, 1, 2}, {{1, 0}, {2, 1}}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) {
        std::string name = info.param.why;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(MeshOptimize, WithoutAFeatureListInterleavesAndNarrowsButKeepsTheLocalIDs)
{
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint32_t ids[3] = {0, 0, 1};
    const std::uint32_t indices[3] = {0, 1, 2};
    Mesh m;
    m.setVertexData(Position, 3, positions);
    m.setLocalIDs(3, ids);
    m.setIndices(1, indices);
    m.optimize(nullptr);
    EXPECT_TRUE(m.ranges().empty());
    EXPECT_EQ(3u, m.localIDs().size());
    EXPECT_EQ(9u, m.interleaved().size());
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_BYTE), m.getIndexType());
}

TEST(MeshOptimize, InterleavesAttributesInLocationOrder)
{
    // Pattern 11 (position, normal, uv): 8 floats per vertex, 32 bytes.
    const float positions[6] = {1, 2, 3, 11, 12, 13};
    const float normals[6] = {4, 5, 6, 14, 15, 16};
    const float uvs[4] = {7, 8, 17, 18};
    Mesh m;
    m.setVertexData(Uv, 2, uvs); // the order of the calls does not matter
    m.setVertexData(Normal, 2, normals);
    m.setVertexData(Position, 2, positions);
    m.optimize(nullptr);
    EXPECT_EQ(11, m.vertexPattern());
    EXPECT_EQ(8, m.getVtxSize());
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18}), asVector(m.interleaved()));
    EXPECT_EQ(2u * 32, m.memSize());
}

TEST(MeshOptimize, AShortAttributeArrayLeavesZerosInItsOwnPlace)
{
    // Normals for one vertex of two: the second vertex's normal is zero, and its uv still sits
    // at offset 6 where setup() points attribute 3.
    const float positions[6] = {1, 2, 3, 11, 12, 13};
    const float normals[3] = {4, 5, 6};
    const float uvs[4] = {7, 8, 17, 18};
    Mesh m;
    m.setVertexData(Normal, 1, normals);
    m.setVertexData(Uv, 2, uvs);
    m.setVertexData(Position, 2, positions);
    m.optimize(nullptr);
    EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 0, 0, 0, 17, 18}), asVector(m.interleaved()));
}

TEST(MeshOptimize, KeepsDataThatWasAlreadyInterleaved)
{
    // Interleaved meshes need no optimize; calling it must not wipe their vertices.
    const float data[10] = {1, 2, 3, 0.5f, 0.5f, 4, 5, 6, 0.25f, 0.25f}; // pattern 9: position, uv
    const std::uint32_t indices[3] = {0, 1, 1};
    Mesh m;
    m.setInterleavedVertexData(9, 2, data);
    m.setIndices(1, indices);
    m.optimize(nullptr);
    EXPECT_EQ(std::vector<float>(data, data + 10), asVector(m.interleaved()));
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_BYTE), m.getIndexType());
}

TEST(MeshMemSize, CountsVerticesAndIndicesOfTheIndexWidth)
{
    // Worked example: 100 vertices x 12 floats x 4 bytes + 50 triangles x 3 x 1 byte = 4950.
    std::vector<float> interleaved(100 * 12, 0.0f);
    std::vector<unsigned char> indices(150, 0);
    Mesh m;
    m.setInterleavedVertexData(15, 100, interleaved.data());
    m.setIndices(50, indices.data());
    EXPECT_EQ(4950u, m.memSize());

    // Without indices only the vertex bytes count.
    Mesh plain;
    plain.setInterleavedVertexData(15, 100, interleaved.data());
    EXPECT_EQ(0, plain.getTriCount());
    EXPECT_EQ(0u, plain.getIndexType());
    EXPECT_EQ(4800u, plain.memSize());
}

TEST(MeshPattern, PositionsAndColoursArePattern5WithSevenFloats)
{
    const float positions[3] = {0, 0, 0};
    const float colors[4] = {1, 1, 1, 1};
    Mesh m;
    m.setVertexData(Position, 1, positions);
    m.setVertexData(PerVertexColor, 1, colors);
    EXPECT_EQ(5, m.vertexPattern());
    EXPECT_EQ(7, m.getVtxSize());
    EXPECT_TRUE(m.hasVertexData(PerVertexColor));
    EXPECT_FALSE(m.hasVertexData(Normal));
    // Values that are no attribute change nothing.
    m.setVertexData(static_cast<VertexAttributes>(9), 1, colors);
    EXPECT_EQ(5, m.vertexPattern());
}

// Draws with attributes bound to the fixed locations; "mode" picks which attribute becomes the colour.
class MeshGl : public testing::GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        const char* vs = "attribute vec3 position; attribute vec3 normal; attribute vec4 perVertexColor;\n"
                         "attribute vec2 uv; uniform float mode; varying vec4 v;\n"
                         "void main() {\n"
                         "  gl_Position = vec4(position, 1.0);\n"
                         "  v = mode < 0.5 ? perVertexColor : (mode < 1.5 ? vec4(normal, 1.0) : vec4(uv, 0.0, 1.0));\n"
                         "}\n";
        const char* fs = "precision mediump float; varying vec4 v; void main() { gl_FragColor = v; }\n";
        m_program = ShaderProgram(
            {&fs, 1}, {&vs, 1}, {{0, "position"}, {1, "normal"}, {2, "perVertexColor"}, {3, "uv"}}, Logger::Standard());
        ASSERT_TRUE(m_program.linked());
        glUseProgram(m_program.name());
    }

    void TearDown() override
    {
        glUseProgram(0);
        m_program = ShaderProgram();
        GlTest::TearDown();
    }

    // Draws the way the shaders do: by indices when there are triangles, else over the vertices.
    Rgba draw(const Mesh& m, float mode)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        glUniform1f(m_program.uniform("mode"), mode);
        m.setup();
        if (m.getTriCount())
            glDrawElements(GL_TRIANGLES, m.getTriCount() * 3, m.getIndexType(), nullptr);
        else
            glDrawArrays(GL_TRIANGLES, 0, m.getVtxCount());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return GlTestContext::readPixel(m_width / 2, m_height / 2);
    }

    ShaderProgram m_program;
};

TEST_F(MeshGl, EveryAttributeReachesItsLocation)
{
    // A full-viewport quad with every attribute; each attribute has one value on all vertices, so
    // a wrong offset or stride shows up as a wrong colour (or no quad at all).
    const float positions[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    const float normals[12] = {0.2f, 0.4f, 0.6f, 0.2f, 0.4f, 0.6f, 0.2f, 0.4f, 0.6f, 0.2f, 0.4f, 0.6f};
    const float colors[16] = {1, 0.5f, 0.25f, 1, 1, 0.5f, 0.25f, 1, 1, 0.5f, 0.25f, 1, 1, 0.5f, 0.25f, 1};
    const float uvs[8] = {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f};
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    Mesh m;
    m.setVertexData(Position, 4, positions);
    m.setVertexData(Normal, 4, normals);
    m.setVertexData(PerVertexColor, 4, colors);
    m.setVertexData(Uv, 4, uvs);
    m.setIndices(2, indices);
    m.optimize(nullptr);
    m.upload();
    ASSERT_TRUE(m.gpuResident());

    struct Case {
        float mode;
        Rgba expected; // the attribute's floats x 255, rounded
    };
    const Case cases[] = {
        {0, {255, 128, 64, 255}}, // perVertexColor (1, 0.5, 0.25, 1)
        {1, {51, 102, 153, 255}}, // normal (0.2, 0.4, 0.6)
        {2, {64, 191, 0, 255}},   // uv (0.25, 0.75)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const Rgba got = draw(m, c.mode);
        EXPECT_TRUE(testing::near(c.expected, got, 1)) << got;
    }
}

TEST_F(MeshGl, SetupPointsAttributesAtTheirOffsets)
{
    // Pattern 5: position then colour, stride 7 floats = 28 bytes, colour at byte 12.
    const float data[7] = {0, 0, 0, 1, 0, 0, 1};
    Mesh m;
    m.setInterleavedVertexData(5, 1, data);
    m.upload();
    m.setup();
    GLint enabled = 0, stride = 0, size = 0;
    void* pointer = nullptr;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribPointerv(2, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(28, stride);
    EXPECT_EQ(4, size);
    EXPECT_EQ(12u, reinterpret_cast<std::uintptr_t>(pointer));
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_FALSE(enabled) << "absent attributes are disabled";
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(MeshGl, EveryIndexWidthDrawsItsLastTriangle)
{
    // The visible triangle uses the three highest vertices, so an index cut short by narrowing
    // would draw nothing (or a degenerate triangle at the origin).
    struct Case {
        int vertices;
        GLenum type;
    };
    const Case cases[] = {
        {254, GL_UNSIGNED_BYTE},  // highest index 253 in 8 bits
        {255, GL_UNSIGNED_SHORT}, // 254 would still fit 8 bits; the count decides
        {65534, GL_UNSIGNED_SHORT},
        {65535, GL_UNSIGNED_INT}, // needs GL_OES_element_index_uint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertices);
        if (c.type == GL_UNSIGNED_INT && !GlTestContext::hasExtension("GL_OES_element_index_uint"))
            continue;
        Mesh m = coveringMesh(c.vertices);
        m.optimize(nullptr);
        ASSERT_EQ(c.type, m.getIndexType());
        m.upload();
        EXPECT_EQ((Rgba{255, 0, 0, 255}), draw(m, 0));
    }
}

TEST_F(MeshGl, AMeshWithoutIndicesDrawsItsVertices)
{
    const float positions[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    const float colors[12] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    Mesh m;
    m.setVertexData(Position, 3, positions);
    m.setVertexData(PerVertexColor, 3, colors);
    m.optimize(nullptr);
    m.upload();
    EXPECT_EQ(0u, m.getIndexType());
    EXPECT_EQ((Rgba{0, 255, 0, 255}), draw(m, 0));
}

TEST_F(MeshGl, UploadMovesTheDataToTheGpuAndKeepsTheSizeAndRanges)
{
    // Same worked example as MeshMemSize: 4950 bytes, before and after upload.
    std::vector<float> interleaved(100 * 12, 0.0f);
    std::vector<unsigned char> indices(150, 0);
    Mesh m;
    m.setInterleavedVertexData(15, 100, interleaved.data());
    m.setIndices(50, indices.data());
    m.upload();
    EXPECT_TRUE(m.gpuResident());
    EXPECT_EQ(4950u, m.memSize());
    EXPECT_TRUE(m.interleaved().empty());
    EXPECT_TRUE(m.indices8().empty());

    std::vector<FeatureInfo> features{{1, 2}};
    const std::uint32_t ids[3] = {0, 0, 0};
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    Mesh ranged;
    ranged.setVertexData(Position, 3, positions);
    ranged.setLocalIDs(3, ids);
    ranged.optimize(&features);
    ranged.upload();
    ASSERT_EQ(1u, ranged.ranges().size());
    EXPECT_EQ(3, ranged.ranges()[0].count);
}

TEST_F(MeshGl, UploadDropsTrianglesOutsideTheVertexBuffer)
{
    // Meshes filled without optimize (terrain, sky) are checked at upload too.
    const float data[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
    const unsigned char indices[6] = {0, 1, 2, 0, 1, 200};
    Mesh m;
    m.setInterleavedVertexData(1, 3, data);
    m.setIndices(2, indices);
    m.upload();
    EXPECT_EQ(1, m.getTriCount());
    EXPECT_EQ(3u * 3 * 4 + 3, m.memSize());

    // Never interleaved: the buffer holds no vertex, so no triangle may be drawn from it.
    const std::uint32_t wide[3] = {0, 1, 2};
    Mesh raw;
    raw.setVertexData(Position, 3, data);
    raw.setIndices(1, wide);
    raw.upload();
    EXPECT_EQ(0, raw.getVtxCount());
    EXPECT_EQ(0, raw.getTriCount());
}

TEST_F(MeshGl, MovingHandsOverTheBuffersAndDestructionDeletesThem)
{
    Mesh a = coveringMesh(3);
    a.optimize(nullptr);
    a.upload();
    Mesh b(std::move(a));
    EXPECT_FALSE(a.gpuResident()); // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
    ASSERT_TRUE(b.gpuResident());
    EXPECT_EQ((Rgba{255, 0, 0, 255}), draw(b, 0));

    GLint buffer = 0;
    b.setup();
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    {
        Mesh dying(std::move(b));
    }
    EXPECT_FALSE(glIsBuffer(static_cast<GLuint>(buffer)));
}

TEST_F(MeshGl, SetupOfAMeshNotOnTheGpuEnablesNoArray)
{
    // Enabled arrays without a buffer would make GL read the offsets as client addresses.
    const float positions[3] = {0, 0, 0};
    Mesh m;
    m.setVertexData(Position, 1, positions);
    m.optimize(nullptr);
    glEnableVertexAttribArray(0);
    m.setup();
    GLint enabled = 1;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_FALSE(enabled);
}

} // namespace
} // namespace tamov
