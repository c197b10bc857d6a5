#pragma once

#include "vis/sff/InflatingInputStream.h"
#include "vis/sff/SffInputStream.h"
#include "vis/sff/SffRecordCallback.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tamov {

/// Reads a scene file ("SFF0" plain or "SFZ0" zlib-compressed) record by record and reports each
/// to a callback, in chunks of 64 KiB, or in place for data that a stream holds in memory. Payload
/// lengths are untrusted: buffers grow only with bytes that actually arrive.
/// Used by one thread at a time (the resource worker).
class SffReader {
public:
    static constexpr unsigned int ChunkSize = 65536;
    /// Groups open at once; deeper nesting is a damaged (or hostile) file.
    static constexpr std::size_t MaxGroupDepth = 4096;

    /// base is not owned and must outlive the reader.
    explicit SffReader(SffInputStream* base);
    ~SffReader();

    SffReader(const SffReader&) = delete;
    SffReader& operator=(const SffReader&) = delete;

    /// True when the data was read to its end. False for a missing or wrong magic, an inflater
    /// that cannot start or fails (also by inflating past the limit), an end marker with no open
    /// group, groups nested deeper than MaxGroupDepth, a record cut short, or a callback that
    /// asked to stop.
    bool parse(SffRecordCallback& cb);

    /// Most bytes an "SFZ0" file may inflate to; unlimited by default.
    void setInflatedLimit(std::uint64_t bytes) { m_inflatedLimit = bytes; }
    /// The last parse failed because the file inflates to more than the limit.
    bool inflatedTooLarge() const { return m_inflater && m_inflater->overLimit(); }

private:
    struct Group {
        std::uint32_t tag;
        std::uint64_t value;
    };

    bool refill();
    bool readByte(std::uint32_t& byte);
    bool readVar32(std::uint32_t& value);
    bool readVar64(std::uint64_t& value);
    const unsigned char* payload(std::uint32_t length);
    void* work(std::size_t bytes);
    template <typename T>
    const T* asArray(const unsigned char* bytes, std::size_t count);
    bool decodePacked(const unsigned char* bytes, std::uint32_t length, const std::uint32_t*& values, int& count);
    const char* asText(const unsigned char* bytes, std::uint32_t length);

    bool record(SffRecordCallback& cb);
    bool groupRecord(SffRecordCallback& cb, std::uint32_t tag);
    bool fixedRecord(SffRecordCallback& cb, std::uint32_t kind, std::uint32_t tag);
    bool lengthRecord(SffRecordCallback& cb, std::uint32_t kind, std::uint32_t tag);

    // Payloads that straddle two chunks are gathered here.
    std::unique_ptr<unsigned char[]> m_spill;
    std::size_t m_spillCapacity = 0;
    // Decoded arrays, aligned copies and NUL-terminated text; 8-byte aligned for doubles.
    std::unique_ptr<std::uint64_t[]> m_work;
    std::size_t m_workCapacity = 0;
    // Allocated on first use: streams that hold their data in memory need none.
    std::unique_ptr<unsigned char[]> m_chunk;
    const unsigned char* m_pos = nullptr;
    const unsigned char* m_end = nullptr;
    SffInputStream* m_base;
    std::unique_ptr<InflatingInputStream> m_inflater;
    SffInputStream* m_stream = nullptr;
    std::vector<Group> m_groups;
    std::uint64_t m_inflatedLimit = UINT64_MAX;
};

} // namespace tamov
