/*
 * Builds scene files in memory, one record per call, appended to m_records in call order. Each
 * record starts with a var32 kind and tag, followed by a payload whose layout depends on the kind.
 * Header numbers and lengths use 7-bit groups, most significant first, with the high bit marking
 * more to come. Floating-point payloads are written little-endian. The chaining methods return
 * *this, and the writer does not track group nesting. file() puts a four-byte magic before the
 * records, plain or zlib-compressed, and save() writes that to disk.
 */
#include "vis/sff/SffWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tamov {

// Example: 300 needs two groups, written as 0x82 (continuation bit plus 300 >> 7 = 2), then 0x2C
// (300 & 0x7F = 44).
void SffWriter::AppendVar32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    int groups = 1;
    // Five groups hold 35 bits, enough for any 32-bit value.
    while (groups < 5 && (value >> (7 * groups)) != 0)
        ++groups;
    for (int g = groups - 1; g > 0; --g)
        out.push_back(static_cast<std::uint8_t>(0x80 | ((value >> (7 * g)) & 0x7F)));
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

void SffWriter::AppendVar64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    // Values using the top byte take nine bytes: eight 7-bit groups cover bits 8 to 63, and the
    // last byte carries bits 0 to 7 whole.
    if (value >> 56) {
        // Nine bytes: eight groups of 7 bits, then the last byte with all 8 of its bits.
        for (int g = 7; g >= 0; --g)
            out.push_back(static_cast<std::uint8_t>(0x80 | ((value >> (8 + 7 * g)) & 0x7F)));
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        return;
    }
    int groups = 1;
    // Ends within eight groups, since the value is below 2^56 here.
    while ((value >> (7 * groups)) != 0)
        ++groups;
    for (int g = groups - 1; g > 0; --g)
        out.push_back(static_cast<std::uint8_t>(0x80 | ((value >> (7 * g)) & 0x7F)));
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

void SffWriter::header(std::uint32_t kind, std::uint32_t tag)
{
    AppendVar32(m_records, kind);
    AppendVar32(m_records, tag);
}

// Copies the values' bytes as they are, then reverses each element on big-endian hosts, so the
// output is little-endian on any host.
template <typename T>
void SffWriter::appendLittleEndian(const T* values, std::size_t count)
{
    const std::size_t start = m_records.size();
    m_records.resize(start + count * sizeof(T));
    // Skipped for a count of 0, so values may then be null.
    if (count)
        std::memcpy(m_records.data() + start, values, count * sizeof(T));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (std::size_t i = 0; i < count; ++i)
        std::reverse(m_records.begin() + start + i * sizeof(T), m_records.begin() + start + (i + 1) * sizeof(T));
#endif
}

SffWriter& SffWriter::beginGroup(std::uint32_t tag, std::uint64_t value)
{
    // A group opens with a kind 0 header and a var64 value.
    header(0, tag);
    AppendVar64(m_records, value);
    return *this;
}

SffWriter& SffWriter::endGroup()
{
    // Closing is a kind 0 record with tag 80 and no value.
    header(0, 80);
    return *this;
}

SffWriter& SffWriter::floatValue(std::uint32_t tag, float value)
{
    header(1, tag);
    appendLittleEndian(&value, 1);
    return *this;
}

SffWriter& SffWriter::vec4(std::uint32_t tag, const float* v)
{
    header(2, tag);
    appendLittleEndian(v, 4);
    return *this;
}

SffWriter& SffWriter::materialColor(float r, float g, float b, float a)
{
    const float rgba[4] = {r, g, b, a};
    return vec4(1, rgba);
}

SffWriter& SffWriter::matrix(const float* m, std::uint32_t tag)
{
    header(3, tag);
    appendLittleEndian(m, 16);
    return *this;
}

SffWriter& SffWriter::matrixF64(const double* m, std::uint32_t tag)
{
    header(6, tag);
    appendLittleEndian(m, 16);
    return *this;
}

SffWriter& SffWriter::marker(std::uint32_t kind, std::uint32_t tag)
{
    header(kind, tag);
    return *this;
}

SffWriter& SffWriter::value64(std::uint32_t tag, std::uint64_t value)
{
    header(7, tag);
    AppendVar64(m_records, value);
    return *this;
}

SffWriter& SffWriter::positions(const float* xyz, std::size_t count)
{
    // The length is in bytes, three floats of 4 bytes per vertex, so three vertices give 36.
    header(34, 16);
    AppendVar32(m_records, static_cast<std::uint32_t>(count * 12));
    appendLittleEndian(xyz, count * 3);
    return *this;
}

SffWriter& SffWriter::normals(const float* xyz, std::size_t count)
{
    header(34, 17);
    AppendVar32(m_records, static_cast<std::uint32_t>(count * 12));
    appendLittleEndian(xyz, count * 3);
    return *this;
}

SffWriter& SffWriter::positionsF64(const double* xyz, std::size_t count)
{
    header(38, 16);
    // Doubles take 24 bytes per vertex.
    AppendVar32(m_records, static_cast<std::uint32_t>(count * 24));
    appendLittleEndian(xyz, count * 3);
    return *this;
}

SffWriter& SffWriter::texcoords(const float* uv, std::size_t count, std::uint32_t channel)
{
    header(33, 18);
    // The length covers only the uv bytes (8 per coordinate pair). The channel number is written
    // after it, outside that count.
    AppendVar32(m_records, static_cast<std::uint32_t>(count * 8));
    AppendVar32(m_records, channel);
    appendLittleEndian(uv, count * 2);
    return *this;
}

SffWriter& SffWriter::colors(const std::uint8_t* rgba, std::size_t count)
{
    return bytes(23, rgba, count * 4);
}

SffWriter& SffWriter::localIDs(const std::uint32_t* ids, std::size_t count)
{
    return packed(24, ids, count);
}

SffWriter& SffWriter::indices(const std::uint32_t* values, std::size_t count)
{
    return packed(19, values, count);
}

// Each value becomes a var32 of one to five bytes, so the record length is the payload's byte
// size, not count. For example, {0, 1, 2} gives 3 bytes. The reserve is only an estimate.
SffWriter& SffWriter::packed(std::uint32_t tag, const std::uint32_t* values, std::size_t count)
{
    std::vector<std::uint8_t> payload;
    payload.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i)
        AppendVar32(payload, values[i]);
    return record(41, tag, payload.data(), payload.size());
}

SffWriter& SffWriter::bytes(std::uint32_t tag, const void* data, std::size_t length)
{
    return record(43, tag, data, length);
}

SffWriter& SffWriter::text(std::uint32_t tag, const std::string& value)
{
    return record(42, tag, value.data(), value.size());
}

// Every length-prefixed record has the same shape: kind, tag, var32 byte length, then the payload
// bytes.
SffWriter& SffWriter::record(std::uint32_t kind, std::uint32_t tag, const void* payload, std::size_t length)
{
    header(kind, tag);
    AppendVar32(m_records, static_cast<std::uint32_t>(length));
    return raw(payload, length);
}

SffWriter& SffWriter::raw(const void* data, std::size_t length)
{
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    if (length)
        m_records.insert(m_records.end(), bytes, bytes + length);
    return *this;
}

std::vector<std::uint8_t> SffWriter::Compress(const void* data, std::size_t length)
{
    uLongf size = compressBound(static_cast<uLong>(length));
    std::vector<std::uint8_t> out(size);
    const int result = compress2(out.data(), &size, static_cast<const Bytef*>(data), static_cast<uLong>(length),
                                 Z_DEFAULT_COMPRESSION);
    // On failure the result is empty, and file() then writes only the magic.
    if (result != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Streams head, then unit times copies through one deflate stream, so a payload of gigabytes is
// never held inflated in memory.
std::vector<std::uint8_t> SffWriter::CompressRepeated(const std::vector<std::uint8_t>& head, const void* unit,
                                                      std::size_t unitLength, std::size_t times, int level)
{
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK)
        return {};
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[65536];
    // Feeds one piece and collects what comes out; flush Z_FINISH ends the stream.
    auto feed = [&](const void* data, std::size_t length, int flush) {
        zs.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        zs.avail_in = static_cast<uInt>(length);
        // Repeats while deflate filled the whole buffer, since more output may still be pending.
        do {
            zs.next_out = buffer;
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    feed(head.data(), head.size(), Z_NO_FLUSH);
    // Small units go in blocks of many copies: one deflate call per byte would take minutes.
    const std::size_t copies = unitLength ? std::max<std::size_t>(1, 65536 / unitLength) : 1;
    std::vector<std::uint8_t> block;
    for (std::size_t i = 0; i < copies && unitLength; ++i)
        block.insert(block.end(), static_cast<const std::uint8_t*>(unit),
                     static_cast<const std::uint8_t*>(unit) + unitLength);
    // Feeds at most copies units per call. A times of 0 feeds none, so only head is compressed.
    for (std::size_t left = times; left > 0;) {
        const std::size_t n = std::min(left, copies);
        feed(block.data(), n * unitLength, Z_NO_FLUSH);
        left -= n;
    }
    // Z_FINISH with no input flushes what is left and ends the zlib stream.
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

std::vector<std::uint8_t> SffWriter::file(Format format) const
{
    std::vector<std::uint8_t> out;
    if (format == Format::Plain) {
        out.reserve(4 + m_records.size());
        out.insert(out.end(), {'S', 'F', 'F', '0'});
        out.insert(out.end(), m_records.begin(), m_records.end());
    } else {
        const std::vector<std::uint8_t> z = Compress(m_records.data(), m_records.size());
        out.reserve(4 + z.size());
        out.insert(out.end(), {'S', 'F', 'Z', '0'});
        out.insert(out.end(), z.begin(), z.end());
    }
    return out;
}

bool SffWriter::save(const std::string& path, Format format) const
{
    const std::vector<std::uint8_t> bytes = file(format);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Success needs every byte written and a clean close. The file is closed even after a short
    // write.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

} // namespace tamov
