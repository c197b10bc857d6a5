/*
 * Compresses a 300 000-byte sample and checks the inflating stream against it. The stream must
 * return exactly those bytes whatever the read size, and stop at the end of the zlib stream even
 * when bytes follow it. It must fail for good on truncated, damaged, dictionary-needing or empty
 * input, and restart on rewind() once the source is rewound as well.
 */
#include "vis/sff/InflatingInputStream.h"

#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 300 000 bytes, half repetitive and half noise, so that the compressed form needs several 64 KiB
// input refills and the output several 64 KiB buffers.
Bytes sample()
{
    Bytes b(300000);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // A linear congruential step. The top byte of x is the noise in the odd thousands, and i %
        // 7 the repetition in the even ones: i = 1500 gives noise, i = 500 gives 3.
        x = x * 1103515245u + 12345u;
        b[i] = (i / 1000) % 2 ? static_cast<std::uint8_t>(x >> 24) : static_cast<std::uint8_t>(i % 7);
    }
    return b;
}

Bytes readAll(InflatingInputStream& in, unsigned int step)
{
    Bytes out;
    Bytes buf(step);
    for (;;) {
        const unsigned int n = in.read(buf.data(), step);
        out.insert(out.end(), buf.begin(), buf.begin() + n);
        // A short chunk ends the loop. When the step divides the output size exactly, one extra
        // call returns 0.
        if (n < step)
            return out;
    }
}

TEST(InflatingInputStream, DeliversTheSameBytesWhateverTheReadSize)
{
    const Bytes data = sample();
    const Bytes z = SffWriter::Compress(data.data(), data.size());
    // More than two buffers of compressed data means at least three source reads, so the refill
    // path runs mid-stream.
    ASSERT_GT(z.size(), 2u * InflatingInputStream::BufferSize);
    // Read sizes around the 64 KiB buffers, and far below and above them.
    for (unsigned int step : {1u, 7u, 65535u, 65536u, 65537u, 1u << 20}) {
        SCOPED_TRACE(step);
        SffBufferStream source(z.data(), static_cast<unsigned int>(z.size()));
        InflatingInputStream in(&source);
        ASSERT_TRUE(in.init());
        EXPECT_EQ(data, readAll(in, step));
        EXPECT_FALSE(in.failed());
        // A zero-length read never enters the copy loop, so a null destination is not touched.
        EXPECT_EQ(0u, in.read(nullptr, 0));
    }
}

TEST(InflatingInputStream, IgnoresBytesAfterTheStream)
{
    const Bytes data = sample();
    Bytes z = SffWriter::Compress(data.data(), data.size());
    z.insert(z.end(), 100000, 0x5A); // more than one input buffer of trailing bytes
    SffBufferStream source(z.data(), static_cast<unsigned int>(z.size()));
    InflatingInputStream in(&source);
    ASSERT_TRUE(in.init());
    EXPECT_EQ(data, readAll(in, 4096));
    EXPECT_FALSE(in.failed());
    std::uint8_t byte;
    EXPECT_EQ(0u, in.read(&byte, 1)) << "still nothing on the next call";
}

Bytes withDictionary(const Bytes& data)
{
    z_stream zs{};
    deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    const Bytef dict[] = "dictionary";
    // sizeof includes the terminating NUL, so the dictionary is eleven bytes; inflate then returns
    // Z_NEED_DICT, which the stream treats as a failure.
    deflateSetDictionary(&zs, dict, sizeof dict);
    Bytes out(deflateBound(&zs, data.size()));
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

TEST(InflatingInputStream, StopsForGoodOnInflaterErrors)
{
    const Bytes data = sample();
    const Bytes z = SffWriter::Compress(data.data(), data.size());
    struct Case {
        const char* why;
        Bytes stream;
    };
    Bytes corruptMiddle = z;
    for (std::size_t i = z.size() / 2; i < z.size() / 2 + 64; ++i)
        corruptMiddle[i] ^= 0xA5;
    Bytes badChecksum = z;
    // The last byte lies in the Adler-32 trailer, so only the checksum check can catch this.
    badChecksum.back() ^= 1;
    const Case cases[] = {
        {"stream cut in the middle", Bytes(z.begin(), z.begin() + z.size() / 2)},
        {"deflate data damaged in the middle", corruptMiddle},
        {"Adler-32 trailer wrong", badChecksum},
        {"not a zlib header", Bytes(1000, 0xFF)},
        {"a preset dictionary is needed", withDictionary(data)},
        {"no bytes at all", Bytes{}},
    };
    for (const Case& c : cases) {
        SffBufferStream source(c.stream.data(), static_cast<unsigned int>(c.stream.size()));
        InflatingInputStream in(&source);
        // init() reads no input, so it succeeds in every case; the errors appear only once reading
        // starts.
        ASSERT_TRUE(in.init()) << c.why;
        const Bytes got = readAll(in, 65536);
        EXPECT_TRUE(in.failed()) << c.why;
        // A cut or damaged stream may deliver a prefix before failing, so only an upper bound is
        // checked.
        EXPECT_LE(got.size(), data.size()) << c.why;
        std::uint8_t byte;
        EXPECT_EQ(0u, in.read(&byte, 1)) << c.why << ": nothing after the error";
    }
}

TEST(InflatingInputStream, RewindStartsTheInflaterAgainButNotTheSource)
{
    const Bytes data = sample();
    const Bytes z = SffWriter::Compress(data.data(), data.size());
    SffBufferStream source(z.data(), static_cast<unsigned int>(z.size()));
    InflatingInputStream in(&source);
    ASSERT_TRUE(in.init());
    Bytes first(1000);
    ASSERT_EQ(1000u, in.read(first.data(), 1000));

    // The first read pulled a whole 64 KiB of compressed input from the source, so rewinding the
    // inflater alone would restart zlib in the middle of the data.
    source.rewind();
    ASSERT_TRUE(in.rewind());
    EXPECT_EQ(data, readAll(in, 65536));
}

} // namespace
} // namespace tamov
