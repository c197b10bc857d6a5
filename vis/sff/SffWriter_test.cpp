#include "vis/sff/SffWriter.h"

#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SffWriterVarints, EncodeBigEndianBase128)
{
    struct Case {
        std::uint64_t value;
        Bytes var32; // empty: not a 32-bit value
        Bytes var64;
    };
    const Case cases[] = {
        {5, {0x05}, {0x05}},                             // one byte
        {128, {0x81, 0x00}, {0x81, 0x00}},               // format example: 0x81 0x00 is 128
        {300, {0x82, 0x2C}, {0x82, 0x2C}},               // format example: 0x82 0x2C is 300
        {16384, {0x81, 0x80, 0x00}, {0x81, 0x80, 0x00}}, // format example: 0x81 0x80 0x00
        {0xFFFFFFFFu, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}, // 5-byte 32-bit form
        {(1ull << 56) - 1, {}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},      // largest 8-byte form
        // From 2^56 on, nine bytes whose last one carries 8 bits: 2^56 >> 8 = 2^48 is 0x40 in the
        // second group of 7 bits.
        {1ull << 56, {}, {0x80, 0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
        {~0ull, {}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        if (!c.var32.empty()) {
            Bytes out;
            SffWriter::AppendVar32(out, static_cast<std::uint32_t>(c.value));
            EXPECT_EQ(c.var32, out);
        }
        Bytes out;
        SffWriter::AppendVar64(out, c.value);
        EXPECT_EQ(c.var64, out);
    }
}

TEST(SffWriterVarints, EveryGroupBoundaryReadsBack)
{
    // Values on both sides of every 7-bit group boundary, written as kind-7 values, group values,
    // tags and packed elements, and read back by the reader.
    std::vector<std::uint64_t> values{0, ~0ull};
    for (int bits = 7; bits < 64; bits += 7) {
        values.push_back((1ull << bits) - 1);
        values.push_back(1ull << bits);
    }
    struct Log : SffRecordCallback {
        std::vector<std::uint64_t> seen64, groups;
        std::vector<std::uint32_t> tags, packed;
        void uint64Tag7(std::uint64_t v) override { seen64.push_back(v); }
        void beginGroup(std::uint64_t v) override { groups.push_back(v); }
        void otherRecord(int, int tag, const void*, unsigned int) override { tags.push_back(std::uint32_t(tag)); }
        void indices(const std::uint32_t* v, int n) override { packed.assign(v, v + n); }
    } log;
    SffWriter w;
    std::vector<std::uint32_t> low;
    for (std::uint64_t v : values) {
        w.value64(7, v).beginGroup(100, v).endGroup().marker(4, static_cast<std::uint32_t>(v));
        low.push_back(static_cast<std::uint32_t>(v));
    }
    w.indices(low.data(), low.size());
    const Bytes file = w.file();
    SffBufferStream stream(file.data(), static_cast<unsigned int>(file.size()));
    SffReader reader(&stream);
    ASSERT_TRUE(reader.parse(log));
    EXPECT_EQ(values, log.seen64);
    EXPECT_EQ(values, log.groups);
    EXPECT_EQ(low, log.tags);
    EXPECT_EQ(low, log.packed);
}

TEST(SffWriterFiles, StartWithTheirMagic)
{
    SffWriter w;
    w.beginMesh().endGroup();
    EXPECT_EQ((Bytes{'S', 'F', 'F', '0', 0x00, 0x43, 0x00, 0x00, 0x50}), w.file());
    const Bytes z = w.file(SffWriter::Format::Compressed);
    ASSERT_GT(z.size(), 6u);
    EXPECT_EQ((Bytes{'S', 'F', 'Z', '0'}), Bytes(z.begin(), z.begin() + 4));
    EXPECT_EQ(0x78, z[4]) << "a zlib header (deflate, 32 KiB window)";
}

} // namespace
} // namespace tamov
