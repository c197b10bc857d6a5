// The worked example and the rules of docs/formats/hf-grd.md, read from the document itself.

#include "core/camera/HeightField.h"
#include "core/testing/FormatDocExample.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes documentedFile()
{
    return testing::HexDumpBytes(testing::FormatDocExample("hf-grd.md", "minimal-grd"));
}

bool reads(const Bytes& bytes, HeightField& field)
{
    return field.fromBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
}

Bytes written(const HeightField& field)
{
    // A name of its own: ctest runs the tests of this file side by side, in separate processes.
    static int files = 0;
    const std::string path = ::testing::TempDir() + "format_doc_" + std::to_string(::getpid()) + "_" +
                             std::to_string(++files) + ".grd";
    if (!field.toFile(path.c_str()))
        return {};
    std::ifstream in(path, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::remove(path.c_str());
    return bytes;
}

void putFloat(Bytes& bytes, std::size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// docs/formats/hf-grd.md, "Worked example".
TEST(HeightFieldFormat, TheDocumentedFileReadsAsDescribed)
{
    const Bytes bytes = documentedFile();
    ASSERT_EQ(bytes.size(), 72u);
    HeightField field;
    ASSERT_TRUE(reads(bytes, field));
    EXPECT_EQ(field.size(), 2u);
    EXPECT_EQ(field.cellSizeX(), 100.0f);
    EXPECT_EQ(field.cellSizeY(), 100.0f);
    EXPECT_EQ(field.queryCell(1, 0), 1.0f); // south-east
    EXPECT_EQ(field.queryCell(0, 1), 2.0f); // north-west
    EXPECT_FLOAT_EQ(field.query(50.0f, 50.0f), 1.5f);
    EXPECT_FLOAT_EQ(field.query(100.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(field.query(150.0f, 150.0f), 3.0f); // beyond the grid: the edge's height
    // The stored pyramid is the one the heights give: writing the field computed from the heights
    // alone reproduces the document's bytes.
    const float heights[] = {0, 1, 2, 3};
    EXPECT_EQ(written(HeightField(2, 100.0f, 100.0f, heights)), bytes);
    // The pyramid guides the ray search: straight down onto the centre meets the terrain.
    glm::vec3 hit;
    ASSERT_TRUE(field.rayIntersect(glm::vec3(50.0f, 50.0f, 100.0f), glm::vec3(0.0f, 0.0f, -1.0f), hit));
    EXPECT_NEAR(hit.z, 1.5f, 1e-4f);
}

// docs/formats/hf-grd.md, "The pyramid": its table of sizes.
TEST(HeightFieldFormat, FileSizesFollowThePyramidTable)
{
    const struct {
        unsigned int n;
        std::size_t bytes;
    } cases[] = {{2, 72}, {5, 356}, {257, 967364}};
    for (const auto& c : cases) {
        const std::vector<float> flat(static_cast<std::size_t>(c.n) * c.n, 0.0f);
        EXPECT_EQ(written(HeightField(c.n, 1.0f, 1.0f, flat.data())).size(), c.bytes) << "n = " << c.n;
    }
}

// docs/formats/hf-grd.md, "Bad data": every damage of the table fails the whole file; bytes after
// the pyramid do not.
TEST(HeightFieldFormat, DamagedCopiesOfTheDocumentedFileFail)
{
    const struct {
        const char* what;
        void (*damage)(Bytes&);
        bool reads;
    } cases[] = {
        {"header cut", [](Bytes& b) { b.resize(15); }, false},
        {"version 2", [](Bytes& b) { putU32(b, 0, 2); }, false},
        {"n 0", [](Bytes& b) { putU32(b, 4, 0); }, false},
        {"n above 32768", [](Bytes& b) { putU32(b, 4, 32769); }, false},
        {"cell size 0", [](Bytes& b) { putFloat(b, 8, 0.0f); }, false},
        {"negative cell size", [](Bytes& b) { putFloat(b, 12, -100.0f); }, false},
        {"cell size without finite extent", [](Bytes& b) { putFloat(b, 8, 3e38f); }, false},
        {"a byte short", [](Bytes& b) { b.pop_back(); }, false},
        {"a height not finite", [](Bytes& b) { putFloat(b, 20, std::numeric_limits<float>::quiet_NaN()); }, false},
        {"a pyramid value not finite", [](Bytes& b) { putFloat(b, 68, std::numeric_limits<float>::infinity()); },
         false},
        {"bytes after the pyramid",
         [](Bytes& b) {
             b.insert(b.end(), {1, 2, 3});
         },
         true},
    };
    for (const auto& c : cases) {
        Bytes bytes = documentedFile();
        ASSERT_EQ(bytes.size(), 72u);
        c.damage(bytes);
        HeightField field;
        EXPECT_EQ(reads(bytes, field), c.reads) << c.what;
        EXPECT_EQ(field.valid(), c.reads) << c.what << ": a failed read leaves the field empty";
    }
}

} // namespace
} // namespace tamov
