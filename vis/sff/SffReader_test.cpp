/*
 * Tests the record reader on hand-built byte streams and on files from SffWriter, logging every
 * callback as a string so that whole event sequences can be compared. Most checks go through
 * parse, which reads the same bytes once from a buffer stream and once through CopyingStream and
 * expects both to agree; compressed variants add the inflating path. A replaced global operator
 * new records the largest allocation, so the damaged-input tests can show that announced lengths
 * do not set allocation sizes. The chunk-boundary suite moves records across the 64 KiB chunk edge
 * one byte at a time for each source.
 */
#include "vis/sff/SffReader.h"

#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// The largest single allocation made while tracking is on: shows that announced payload lengths do
// not turn into allocations.
namespace {
// Atomics keep the global allocator hooks well defined if other threads allocate; a running
// maximum needs no ordering, hence relaxed loads.
std::atomic<bool> g_trackAllocations{false};
std::atomic<std::size_t> g_largestAllocation{0};
} // namespace

// Not inlined: GCC would otherwise pair the malloc and free inside them with the callers' new and delete.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    // Tracking is switched on only around a parse, so allocations made by the test framework
    // elsewhere do not count.
    if (g_trackAllocations.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
        // compare_exchange_weak reloads seen on failure, so the loop retries until the stored
        // maximum is at least size.
        while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, so a zero-size request asks for one byte, because operator new
    // must return a non-null pointer.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size)
{
    // Array allocations go through the same tracking.
    return operator new(size);
}
// Every delete form releases with free, matching the malloc in operator new.
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace tamov {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Narrows each int to a byte, so tests can write records as hex literals mixed with characters.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// Prepends the first four characters of magic to the records.
Bytes withMagic(const char* magic, const Bytes& rest)
{
    Bytes out(magic, magic + 4);
    out.resize(4 + rest.size());
    std::copy(rest.begin(), rest.end(), out.begin() + 4);
    return out;
}

Bytes plain(const Bytes& records)
{
    return withMagic("SFF0", records);
}

// Only the records are compressed; the magic stays uncompressed in front of them.
Bytes compressed(const Bytes& records)
{
    return withMagic("SFZ0", SffWriter::Compress(records.data(), records.size()));
}

// Writes every event as text, so that a test compares what the reader reported in order.
class EventLog : public SffRecordCallback {
public:
    // One entry per callback, in call order.
    std::vector<std::string> events;

    // Formats name(v1,v2,...) followed by suffix; unary + prints uint8_t values as numbers rather
    // than characters.
    template <typename T>
    void add(const char* name, const T* values, std::size_t n, const char* suffix = "")
    {
        std::ostringstream s;
        s << name << '(';
        for (std::size_t i = 0; i < n; ++i)
            s << (i ? "," : "") << +values[i];
        s << ')' << suffix;
        events.push_back(s.str());
    }
    void add(const std::string& text) { events.push_back(text); }
    static std::string str(std::uint64_t v) { return std::to_string(v); }

    // Kind 7 passes its decoded value as 8 bytes, so the log shows it; other kinds show only their
    // length.
    void otherRecord(int kind, int tag, const void* data, unsigned int length) override
    {
        std::string s = "other(" + std::to_string(kind) + "," + std::to_string(tag) + "," + std::to_string(length);
        if (kind == 7)
            s += ",value=" + str(*static_cast<const std::uint64_t*>(data));
        add(s + ")");
    }
    void beginGroupTag64() override { add("group64"); }
    void beginGroupTag65() override { add("group65"); }
    void beginFeature(std::uint64_t v) override { add("feature(" + str(v) + ")"); }
    void beginMesh(std::uint64_t v) override { add("mesh(" + str(v) + ")"); }
    void beginMaterial(std::uint64_t v) override { add("material(" + str(v) + ")"); }
    void beginInstance(std::uint64_t v) override { add("instance(" + str(v) + ")"); }
    void beginGroupTag70(std::uint8_t flag) override { add("group70(" + str(flag) + ")"); }
    void beginGroup(std::uint64_t v) override { add("group(" + str(v) + ")"); }
    void endGroup(int tag, std::uint64_t v) override { add("end(" + str(tag) + "," + str(v) + ")"); }
    void uint64Tag7(std::uint64_t v) override { add("u64_7(" + str(v) + ")"); }
    void positions(const float* xyz, int count) override
    {
        // Every array the reader may convert is checked for alignment before its values are read.
        checkAligned(xyz);
        add("positions", xyz, count * 3);
    }
    void positionsF64(const double* xyz, int count) override
    {
        checkAligned(xyz);
        add("positionsF64", xyz, count * 3);
    }
    void normals(const float* xyz, int count) override
    {
        checkAligned(xyz);
        add("normals", xyz, count * 3);
    }
    void texcoords(const float* uv, int count, int channel) override
    {
        checkAligned(uv);
        // The channel follows the values, as in texcoords(0.5,0.25)@2.
        add("texcoords", uv, count * 2, ("@" + std::to_string(channel)).c_str());
    }
    // Colours are bytes and need no alignment check.
    void colors(const std::uint8_t* rgba, int count) override { add("colors", rgba, count * 4); }
    void localIds(const std::uint32_t* ids, int count) override
    {
        checkAligned(ids);
        add("localIds", ids, count);
    }
    void indices(const std::uint32_t* v, int count) override
    {
        checkAligned(v);
        add("indices", v, count);
    }
    void shaderName(const char* t) override { add(std::string("shader(") + t + ")"); }
    void textureName(const char* t) override { add(std::string("texture(") + t + ")"); }
    void bytesTag21(const void*, unsigned int length) override { add("bytes21(" + str(length) + ")"); }
    void bytesTag22(const void*, unsigned int length) override { add("bytes22(" + str(length) + ")"); }
    void uint32Tag26(std::uint32_t v) override { add("u32_26(" + str(v) + ")"); }
    void uint32Tag27(std::uint32_t v) override { add("u32_27(" + str(v) + ")"); }
    void uint32Tag8(std::uint32_t v) override { add("u32_8(" + str(v) + ")"); }
    void instanceName(const char* t) override { add(std::string("instanceName(") + t + ")"); }
    void stringTag35(const char* t) override { add(std::string("string35(") + t + ")"); }
    void materialColor(const float* v) override { add("materialColor", v, 4); }
    void vec4Tag2(const float* v) override { add("vec4Tag2", v, 4); }
    void vec4Tag3(const float* v) override { add("vec4Tag3", v, 4); }
    void vec4Tag4(const float* v) override { add("vec4Tag4", v, 4); }
    void floatTag5(float v) override { add("float5", &v, 1); }
    void matrix(const float* m) override
    {
        checkAligned(m);
        add("matrix", m, 16);
    }
    void matrixF64(const double* m) override
    {
        checkAligned(m);
        add("matrixF64", m, 16);
    }

private:
    // Records a non-fatal failure when a typed array is misaligned for T, so the test goes on and
    // logs the event.
    template <typename T>
    static void checkAligned(const T* p)
    {
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % alignof(T)) << "events receive aligned arrays";
    }
};

// A stream that must be read by copying, as a file on disk would be: the reader then works through
// its 64 KiB chunks instead of reading the memory in place.
class CopyingStream : public SffInputStream {
public:
    // Forwards only rewind and read to a buffer stream over the same bytes.
    CopyingStream(const void* data, unsigned int size) : m_inner(data, size) {}
    bool rewind() override { return m_inner.rewind(); }
    unsigned int read(void* dst, unsigned int len) override { return m_inner.read(dst, len); }

private:
    SffBufferStream m_inner;
};

struct Parsed {
    bool ok;
    std::vector<std::string> events;
};

// A fresh reader per call, so no state carries over between the two parses in parse.
Parsed parseWith(SffInputStream& stream)
{
    SffReader reader(&stream);
    EventLog log;
    const bool ok = reader.parse(log);
    return {ok, log.events};
}

// Parses in place and through chunk copies; both must agree.
Parsed parse(const Bytes& file)
{
    SffBufferStream inPlace(file.data(), static_cast<unsigned int>(file.size()));
    CopyingStream copied(file.data(), static_cast<unsigned int>(file.size()));
    // Both parses read the same bytes; the in-place result is returned after checking that the
    // copied one matches it.
    Parsed a = parseWith(inPlace);
    const Parsed b = parseWith(copied);
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.events, b.events);
    return a;
}

using Events = std::vector<std::string>;

// Every case yields no events; only the result differs.
TEST(SffReaderMagic, DecidesBetweenEmptySceneAndFailure)
{
    struct Case {
        const char* why;
        Bytes file;
        bool ok;
    };
    const Case cases[] = {
        {"the magic alone is an empty scene", plain({}), true},
        {"3 bytes cannot hold the magic", bytes({'S', 'F', 'F'}), false},
        {"no bytes at all", Bytes{}, false},
        {"a wrong magic", bytes({'S', 'F', 'X', '0', 0, 0x44, 0}), false},
        {"magic compared case-sensitively", bytes({'s', 'f', 'f', '0'}), false},
        {"a compressed file needs a zlib stream", bytes({'S', 'F', 'Z', '0'}), false},
        {"compressed empty records are an empty scene", compressed({}), true},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.file);
        EXPECT_EQ(c.ok, p.ok) << c.why;
        EXPECT_TRUE(p.events.empty()) << c.why;
    }
}

TEST(SffReaderGroups, EndMarkersMustMatchAnOpenGroup)
{
    struct Case {
        const char* why;
        Bytes records;
        bool ok;
        Events events;
    };
    // Records are hand-encoded: 0x00 for kind 0, then the tag (0x40 to 0x50), then the group value
    // unless the tag is 0x50, which is 80, the end marker. Events before a failure are still
    // logged, since the callback sees each record as it is read.
    const Case cases[] = {
        {"end marker with nothing open", bytes({0x00, 0x50}), false, {}},
        {"one end marker too many",
         bytes({0x00, 0x44, 0x07, 0x00, 0x50, 0x00, 0x50}),
         false,
         {"material(7)", "end(68,7)"}},
        {"groups left open at the end are fine",
         bytes({0x00, 0x40, 0x00, 0x00, 0x41, 0x00}),
         true,
         {"group64", "group65"}},
        {"the end marker names the innermost group",
         bytes({0x00, 0x42, 0x03, 0x00, 0x42, 0x0A, 0x00, 0x50, 0x00, 0x50}),
         true,
         {"feature(3)", "feature(10)", "end(66,10)", "end(66,3)"}},
        {"tag 70 passes the value's low 8 bits", bytes({0x00, 0x46, 0x82, 0x01}), true, {"group70(1)"}},
        {"other tags do not pass the tag", bytes({0x00, 0x47, 0x05, 0x00, 0x50}), true, {"group(5)", "end(71,5)"}},
        {"tags 67 to 69",
         bytes({0x00, 0x43, 0x01, 0x00, 0x44, 0x02, 0x00, 0x45, 0x03}),
         true,
         {"mesh(1)", "material(2)", "instance(3)"}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(plain(c.records));
        EXPECT_EQ(c.ok, p.ok) << c.why;
        EXPECT_EQ(c.events, p.events) << c.why;
    }
}

TEST(SffReaderVarints, DecodeBigEndianBase128)
{
    struct Case {
        const char* why;
        Bytes records;
        Events events;
    };
    // Each record is kind, tag and, for kinds 0 and 7, a varint value, so 0x07 0x07 0x82 0x2C is
    // kind 7, tag 7, value 2 << 7 | 0x2C = 300. In the packed case 0x29 0x13 0x12 is kind 41, tag
    // 19, length 18: elements of 1, 1, 2, 5 and 9 bytes fill exactly those 18 bytes, and the
    // 9-byte element keeps its low 32 bits, 7.
    const Case cases[] = {
        // Examples of the format: 0x81 0x80 0x00 is 16384; 0x81 0x00 is 128; 0x82 0x2C is 300.
        {"three-byte group value", bytes({0x00, 0x42, 0x81, 0x80, 0x00}), {"feature(16384)"}},
        {"two-byte kind-7 value", bytes({0x07, 0x07, 0x82, 0x2C}), {"u64_7(300)"}},
        {"two-byte tag", bytes({0x07, 0x81, 0x00, 0x05}), {"other(7,128,8,value=5)"}},
        // 9-byte form: the ninth byte gives all of its 8 bits.
        {"nine-byte value",
         bytes({0x07, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         {"u64_7(18446744073709551615)"}},
        // 0x40 in the first group is bit 55 of the 8 groups, bit 63 after the last byte's 8 bits.
        {"nine-byte value, top bit only",
         bytes({0x07, 0x07, 0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}),
         {"u64_7(9223372036854775808)"}},
        // 5-byte form of a 32-bit varint: the low 32 of its 35 bits.
        {"five-byte tag", bytes({0x07, 0x9F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}), {"other(7,-1,8,value=1)"}},
        // A fifth byte that still has its high bit set makes the value 0, after those 5 bytes.
        {"five bytes still continuing", bytes({0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}), {"other(7,0,8,value=2)"}},
        {"kind-7 tags with events",
         bytes({0x07, 0x08, 0x01, 0x07, 0x1A, 0x02, 0x07, 0x1B, 0x03}),
         {"u32_8(1)", "u32_26(2)", "u32_27(3)"}},
        // Packed arrays: varints up to 9 bytes, kept to their low 32 bits.
        {"packed elements of every length",
         bytes({0x29, 0x13, 0x12, 0x00, 0x7F, 0x81, 0x00, 0x8F, 0xFF, 0xFF, 0xFF,
                0x7F, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x07}),
         {"indices(0,127,128,4294967295,7)"}},
    };
    // Every case must parse. The five-byte tag 0x9F 0xFF 0xFF 0xFF 0x7F keeps the low 32 of its 35
    // bits, all ones, which the int tag prints as -1.
    for (const Case& c : cases) {
        const Parsed p = parse(plain(c.records));
        EXPECT_TRUE(p.ok) << c.why;
        EXPECT_EQ(c.events, p.events) << c.why;
    }
}

TEST(SffReaderRecords, UnknownRecordsAreSkippedByTheirLength)
{
    // Kind 9 with length 5: its 5 bytes are skipped and the mesh group after it is read.
    const Parsed p = parse(plain(bytes({0x09, 0x05, 0x05, 1, 2, 3, 4, 5, 0x00, 0x43, 0x00, 0x00, 0x50})));
    EXPECT_TRUE(p.ok);
    // mesh(0) and end(67,0) show that parsing resumed exactly after the skipped bytes.
    EXPECT_EQ((Events{"other(9,5,5)", "mesh(0)", "end(67,0)"}), p.events);
}

// The payload lengths are not multiples of the element size, so each count has to be rounded down.
TEST(SffReaderRecords, CountsAreWholeElementsOfThePayload)
{
    SffWriter w;
    const Bytes filler(50, 0);
    w.record(34, 16, filler.data(), 25);                                     // 25 / 12: 2 positions
    w.record(34, 17, filler.data(), 35);                                     // 35 / 12: 2 normals
    w.record(38, 16, filler.data(), 50);                                     // 50 / 24: 2 double positions
    w.record(43, 23, filler.data(), 11);                                     // 11 / 4: 2 colours
    // Texture coordinates are written raw: 0x21 0x12 0x11 0x01 is kind 33, tag 18, length 17 and
    // channel 1, followed by the 17 payload bytes.
    w.raw(bytes({0x21, 0x12, 0x11, 0x01}).data(), 4).raw(filler.data(), 17); // 17 / 8: 2 uv pairs, channel 1
    const Parsed p = parse(w.file());
    EXPECT_TRUE(p.ok);
    EXPECT_EQ((Events{"positions(0,0,0,0,0,0)", "normals(0,0,0,0,0,0)", "positionsF64(0,0,0,0,0,0)",
                      "colors(0,0,0,0,0,0,0,0)", "texcoords(0,0,0,0)@1"}),
              p.events);
}

TEST(SffReaderRecords, EveryKnownRecordReachesItsEvent)
{
    // Writer and reader agree on every record the format lists; unknown tags of known kinds
    // reach otherRecord with their payload length.
    const float v4[4] = {1, 2, 3, 4};
    float m[16];
    double md[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = static_cast<float>(i);
        md[i] = i + 0.5;
    }
    const float xyz[6] = {1, 2, 3, 4, 5, 6};
    const double xyzd[3] = {1.5, 2.5, 3.5};
    const float uv[2] = {0.5f, 0.25f};
    const std::uint8_t rgba[4] = {1, 2, 3, 255};
    const std::uint32_t ids[3] = {0, 300, 70000};
    const char raw3[3] = {1, 2, 3};
    SffWriter w;
    // Tag 9 is unlisted for these kinds, so it arrives as other with the kind's fixed size, 4 for
    // a float and 16 for a vec4.
    w.floatValue(5, 1.5f).floatValue(9, 2.0f);
    w.materialColor(0.5f, 0.25f, 1, 1).vec4(2, v4).vec4(3, v4).vec4(4, v4).vec4(9, v4);
    w.matrix(m, 7).matrixF64(md, 3).marker(4, 1).marker(5, 2);
    // 0x100000005 for tag 8 checks that only the low 32 bits reach uint32Tag8.
    w.value64(7, 1ull << 40).value64(8, 0x100000005ull).value64(26, 26).value64(27, 27).value64(12, 12);
    w.positions(xyz, 2).normals(xyz, 1).positionsF64(xyzd, 1).texcoords(uv, 1, 0).texcoords(uv, 1, 2);
    w.colors(rgba, 1).localIDs(ids, 3).indices(ids, 3).packed(20, ids, 3);
    w.textureName("t.rgb").instanceName("i.sff").shaderName("s").text(35, "x").text(36, "y");
    w.bytes(21, raw3, 3).bytes(22, raw3, 2).bytes(24, raw3, 1);
    // Unlisted tags of length-prefixed kinds, and kind 200, which the reader does not handle,
    // reach otherRecord with their payload length.
    w.record(33, 9, raw3, 3).record(34, 9, raw3, 3).record(38, 9, raw3, 3).record(200, 1, raw3, 3);
    const Events expected{"float5(1.5)",
                          "other(1,9,4)",
                          "materialColor(0.5,0.25,1,1)",
                          "vec4Tag2(1,2,3,4)",
                          "vec4Tag3(1,2,3,4)",
                          "vec4Tag4(1,2,3,4)",
                          "other(2,9,16)",
                          "matrix(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15)",
                          "matrixF64(0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,11.5,12.5,13.5,14.5,15.5)",
                          "other(4,1,0)",
                          "other(5,2,0)",
                          "u64_7(1099511627776)",
                          "u32_8(5)",
                          "u32_26(26)",
                          "u32_27(27)",
                          "other(7,12,8,value=12)",
                          "positions(1,2,3,4,5,6)",
                          "normals(1,2,3)",
                          "positionsF64(1.5,2.5,3.5)",
                          "texcoords(0.5,0.25)@0",
                          "texcoords(0.5,0.25)@2",
                          "colors(1,2,3,255)",
                          "localIds(0,300,70000)",
                          "indices(0,300,70000)",
                          "other(41,20,6)",
                          "texture(t.rgb)",
                          "instanceName(i.sff)",
                          "shader(s)",
                          "string35(x)",
                          "other(42,36,1)",
                          "bytes21(3)",
                          "bytes22(2)",
                          "other(43,24,1)",
                          "other(33,9,3)",
                          "other(34,9,3)",
                          "other(38,9,3)",
                          "other(200,1,3)"};
    const Parsed p = parse(w.file());
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(expected, p.events);

    // The same records compressed give the same events.
    const Parsed z = parse(w.file(SffWriter::Format::Compressed));
    EXPECT_TRUE(z.ok);
    EXPECT_EQ(expected, z.events);
}

// Each damaged record is parsed plain and compressed with allocation tracking on; events read
// before the damage are still expected.
TEST(SffReaderRecords, DamagedRecordsFailWithoutReadingPastTheData)
{
    struct Case {
        const char* why;
        Bytes records;
        Events events;
    };
    // In the last case 0x2B 0x15 is kind 43, tag 21, and 0x8F 0xFF 0xFF 0xFF 0x7F announces
    // 0xFFFFFFFF bytes while only 5 follow. In the packed case the length of 2 covers only 0x01
    // 0x81, so the second element is cut off even though more bytes follow in the file.
    const Case cases[] = {
        {"payload runs past the end", bytes({0x22, 0x10, 0x0C, 0, 0, 0x80, 0x3F}), {}},
        {"fixed-size payload runs past the end", bytes({0x02, 0x01, 0, 0, 0x80}), {}},
        {"header cut inside a varint", bytes({0x00, 0x43, 0x00, 0x22, 0x90}), {"mesh(0)"}},
        {"group value cut", bytes({0x00, 0x42, 0x81, 0x80}), {}},
        {"channel varint of texture coordinates cut", bytes({0x21, 0x12, 0x08, 0x81}), {}},
        {"last packed element runs past its payload", bytes({0x29, 0x13, 0x02, 0x01, 0x81, 0x00, 0x43, 0x00}), {}},
        {"a 4 GiB length in a 12-byte file", bytes({0x2B, 0x15, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5}), {}},
    };
    for (const Case& c : cases) {
        for (const Bytes& file : {plain(c.records), compressed(c.records)}) {
            // Reset before each parse so that each case's maximum stands on its own.
            g_largestAllocation = 0;
            g_trackAllocations = true;
            const Parsed p = parse(file);
            g_trackAllocations = false;
            EXPECT_FALSE(p.ok) << c.why;
            EXPECT_EQ(c.events, p.events) << c.why;
            // The reader's own 64 KiB chunk (and the inflater's buffers) are the largest blocks:
            // nothing is sized by the announced length.
            EXPECT_LE(g_largestAllocation.load(), 65536u + 1024) << c.why;
        }
    }
}

TEST(SffReaderCompressed, DamagedZlibStreamsEndTheParse)
{
    SffWriter w;
    w.beginMesh().endGroup();
    const Bytes good = w.file(SffWriter::Format::Compressed);

    Bytes trailing = good;
    // 0x00 0x50 would be an unmatched end marker if it were read, so success shows the reader
    // stops at the end of the zlib stream.
    trailing.insert(trailing.end(), {0x00, 0x50, 0xDE, 0xAD});
    Parsed p = parse(trailing);
    EXPECT_TRUE(p.ok) << "bytes after the zlib stream are ignored";
    EXPECT_EQ((Events{"mesh(0)", "end(67,0)"}), p.events);

    Bytes truncated(good.begin(), good.end() - 3); // Adler-32 trailer cut
    EXPECT_FALSE(parse(truncated).ok) << "a zlib stream that breaks off";

    Bytes corrupt = good;
    corrupt[4] ^= 0xFF; // zlib header check fails
    p = parse(corrupt);
    EXPECT_FALSE(p.ok) << "a zlib stream that does not inflate";
    // No events are expected, so the failure comes before any record reaches the callback.
    EXPECT_TRUE(p.events.empty());
}

TEST(SffReaderCompressed, EqualsThePlainFile)
{
    // A file of many meshes, large enough that both forms take several chunks and inflater refills.
    SffWriter w;
    std::vector<float> xyz(3 * 5000);
    std::vector<std::uint32_t> idx(3 * 4998);
    for (std::size_t i = 0; i < xyz.size(); ++i)
        xyz[i] = static_cast<float>((i * 7919) % 1000) * 0.25f;
    for (std::size_t i = 0; i < idx.size(); ++i)
        idx[i] = static_cast<std::uint32_t>((i * 31) % 5000);
    for (int mesh = 0; mesh < 6; ++mesh)
        w.beginMesh().positions(xyz.data(), 5000).indices(idx.data(), idx.size()).endGroup();
    ASSERT_GT(w.records().size(), 2u * SffReader::ChunkSize);
    const Parsed p = parse(w.file());
    const Parsed z = parse(w.file(SffWriter::Format::Compressed));
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(z.ok);
    // Each mesh yields four events: mesh, positions, indices and end.
    EXPECT_EQ(6u * 4, p.events.size());
    EXPECT_EQ(p.events, z.events);
}

// Picks the stream the chunk-boundary tests read: a buffer stream in place, a copying stream, or a
// buffer stream over the compressed file.
enum class Source { InPlace, Copied, Compressed };

Parsed parseFrom(Source source, const SffWriter& w)
{
    const Bytes file = w.file(source == Source::Compressed ? SffWriter::Format::Compressed : SffWriter::Format::Plain);
    SffBufferStream inPlace(file.data(), static_cast<unsigned int>(file.size()));
    CopyingStream copied(file.data(), static_cast<unsigned int>(file.size()));
    if (source == Source::Copied)
        return parseWith(copied);
    return parseWith(inPlace);
}

// Records placed so that the 64 KiB chunk boundary falls before each of their bytes in turn: a
// varint header, a channel varint, a 9-byte group value, a float array, a packed array and text
// must read the same wherever the boundary cuts them (and when nothing cuts them, in place).
class SffReaderChunkBoundary : public ::testing::TestWithParam<Source> {
protected:
    // Eight events' worth of records with awkward encodings: a feature value that needs the 9-byte
    // varint form, channel 300 with a two-byte varint, packed indices of several lengths, a matrix
    // and a 64-bit value.
    static Bytes target()
    {
        const float uv[4] = {0.5f, 0.25f, 1, 2};
        const float xyz[6] = {1, 2, 3, 4, 5, 6};
        const std::uint32_t idx[4] = {300, 16384, 0xFFFFFFFF, 7};
        float m[16];
        for (int i = 0; i < 16; ++i)
            m[i] = static_cast<float>(i);
        SffWriter w;
        w.beginFeature(0x8000000000000005ull).texcoords(uv, 2, 300).positions(xyz, 2).indices(idx, 4);
        w.textureName("roof.rgb").matrix(m).value64(7, 1ull << 60).endGroup();
        return w.records();
    }
};

TEST_P(SffReaderChunkBoundary, RecordsStraddlingTwoChunksReadTheSame)
{
    const Bytes records = target();
    const Parsed alone = parse(plain(records));
    ASSERT_TRUE(alone.ok);
    ASSERT_EQ(8u, alone.events.size());

    // A leading kind-43 record of 2 + 3 + n bytes puts the boundary before target byte t.
    for (std::size_t t = 0; t <= records.size(); ++t) {
        SCOPED_TRACE(t);
        // The filler's length varint takes 3 bytes for any n from 16384 to 2097151, so the filler
        // is ChunkSize - t bytes long. The magic is read before the chunks, so a full first chunk
        // ends just before target byte t; t = 0 gives n = 65531 and puts the whole target in the
        // next chunk.
        const std::size_t n = SffReader::ChunkSize - 5 - t;
        const Bytes filler(n, 0xAB);
        SffWriter w;
        w.bytes(99, filler.data(), n);
        // Guards the size arithmetic, which breaks if the length varint changes width.
        ASSERT_EQ(SffReader::ChunkSize - t, w.records().size());
        w.raw(records.data(), records.size());
        const Parsed p = parseFrom(GetParam(), w);
        ASSERT_TRUE(p.ok);
        // Tag 99 is not a listed tag of kind 43, so the filler shows up as other with its length.
        Events expected{"other(43,99," + std::to_string(n) + ")"};
        expected.insert(expected.end(), alone.events.begin(), alone.events.end());
        ASSERT_EQ(expected, p.events);
    }
}

TEST_P(SffReaderChunkBoundary, APayloadSpanningManyChunksArrivesWhole)
{
    // 600 000 bytes of positions: the spill buffer gathers ten chunks.
    std::vector<float> xyz(3 * 50000);
    for (std::size_t i = 0; i < xyz.size(); ++i)
        xyz[i] = static_cast<float>(i);
    // Keeps only the positions array; every other event goes to the base class.
    struct Last : SffRecordCallback {
        std::vector<float> got;
        void positions(const float* p, int count) override { got.assign(p, p + 3 * count); }
    } cb;
    SffWriter w;
    // The kind-7 records on both sides keep the large payload from being the first or the last
    // record of the file.
    w.value64(7, 1).positions(xyz.data(), 50000).value64(7, 2);
    const Bytes file = w.file(GetParam() == Source::Compressed ? SffWriter::Format::Compressed
                                                               : SffWriter::Format::Plain);
    SffBufferStream inPlace(file.data(), static_cast<unsigned int>(file.size()));
    CopyingStream copied(file.data(), static_cast<unsigned int>(file.size()));
    // Only Copied uses CopyingStream; InPlace and Compressed both read the buffer stream, the
    // latter over the compressed file.
    SffReader reader(GetParam() == Source::Copied ? static_cast<SffInputStream*>(&copied) : &inPlace);
    ASSERT_TRUE(reader.parse(cb));
    EXPECT_EQ(xyz, cb.got);
    // Parsing again with the same reader (buffers reused) gives the same again.
    cb.got.clear();
    ASSERT_TRUE(reader.parse(cb));
    EXPECT_EQ(xyz, cb.got);
}

std::string sourceName(const ::testing::TestParamInfo<Source>& info)
{
    // The order matches the Source enumerators, which index this array.
    static const char* const names[] = {"InPlace", "Copied", "Compressed"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Sources, SffReaderChunkBoundary,
                         ::testing::Values(Source::InPlace, Source::Copied, Source::Compressed), sourceName);

} // namespace
} // namespace tamov
