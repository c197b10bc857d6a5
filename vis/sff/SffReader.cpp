/*
 * Decodes a record stream of varint headers and little-endian payloads, read from a plain or
 * zlib-inflated input, and reports each record to a callback. parse checks the four-byte magic,
 * picks the base stream or an inflater over it, and then calls record until the input is used up.
 * record reads a kind and a tag and hands off to the group, fixed-size or length-prefixed decoder.
 * Bytes arrive through refill, which points m_pos and m_end at memory the stream exposes or at the
 * reader's own chunk. payload, asArray, decodePacked and asText reuse shared buffers, so callbacks
 * must not keep the pointers they receive past the call.
 */
#include "vis/sff/SffReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace tamov {

namespace {

// Group tag that closes the innermost open group instead of opening one; it carries no value.
constexpr std::uint32_t kEndGroup = 80;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
// Payloads are little-endian, so a big-endian host must byte-swap every element it hands out.
constexpr bool kLittleEndianHost = false;
#else
constexpr bool kLittleEndianHost = true;
#endif

// Converts count elements in place from little-endian to host order; on little-endian hosts the
// bytes already match and nothing is done.
template <typename T>
void fromLittleEndian(T* values, std::size_t count)
{
    if (kLittleEndianHost)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char* b = reinterpret_cast<unsigned char*>(values + i);
        std::reverse(b, b + sizeof(T));
    }
}

// Reads one element of a packed array: a varint of up to 9 bytes, kept to its low 32 bits.
// Returns null when the varint runs past end.
inline const unsigned char* packedVarint(const unsigned char* p, const unsigned char* end, std::uint32_t& out)
{
    std::uint32_t v = 0;
    // Eight bytes give 7 bits each, and a ninth byte, if reached, gives all 8 bits: 64 bits in
    // all, of which the uint32 keeps only the low 32.
    for (int i = 0; i < 8; ++i) {
        if (p == end)
            return nullptr;
        const std::uint32_t b = *p++;
        // Big-endian base 128, so earlier bytes hold the high bits: 0x81 0x00 gives 1 << 7 | 0 =
        // 128.
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            out = v;
            return p;
        }
    }
    if (p == end)
        return nullptr;
    out = (v << 8) | *p++;
    return p;
}

} // namespace

SffReader::SffReader(SffInputStream* base) : m_base(base)
{
}

SffReader::~SffReader() = default;

bool SffReader::refill()
{
    // Data already in memory is read where it lies: no chunk copy, and no payload straddles.
    unsigned int available = 0;
    // take reports how many bytes the view holds; a null view or a zero count falls back to
    // copying into the chunk.
    if (const void* view = m_stream->take(available); view && available) {
        m_pos = static_cast<const unsigned char*>(view);
        m_end = m_pos + available;
        return true;
    }
    // The chunk is kept across refills and across parses, so each reader allocates it at most
    // once.
    if (!m_chunk)
        m_chunk.reset(new unsigned char[ChunkSize]);
    const unsigned int n = m_stream->read(m_chunk.get(), ChunkSize);
    m_pos = m_chunk.get();
    m_end = m_pos + n;
    // Zero bytes read is taken as the end of input, and callers treat false as no more data.
    return n != 0;
}

bool SffReader::readByte(std::uint32_t& byte)
{
    // Refills only once the current range is used up, so a varint can span a chunk boundary byte
    // by byte.
    if (m_pos == m_end && !refill())
        return false;
    byte = *m_pos++;
    return true;
}

// Reads a big-endian base-128 varint of at most 5 bytes; the uint32 keeps the low 32 of up to 35
// bits, so 0x9F 0xFF 0xFF 0xFF 0x7F gives 0xFFFFFFFF. Returns false only when the input ends
// inside the varint.
bool SffReader::readVar32(std::uint32_t& value)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 5; ++i) {
        std::uint32_t b;
        if (!readByte(b))
            return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    // A fifth byte that still announces more is taken as 0.
    value = 0;
    return true;
}

// Same layout as packed elements: up to eight bytes of 7 bits, then a ninth byte of 8 bits, giving
// exactly 64 bits. Nine 0xFF bytes give 2^64 - 1.
bool SffReader::readVar64(std::uint64_t& value)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint32_t b;
        if (!readByte(b))
            return false;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80)) {
            value = v;
            return true;
        }
    }
    std::uint32_t last;
    if (!readByte(last))
        return false;
    value = (v << 8) | last;
    return true;
}

// Returns a pointer to length bytes and moves past them, or null when the input ends first. The
// pointer aims into the current range when all the bytes are there, or else into m_spill, which
// the next straddling payload reuses.
const unsigned char* SffReader::payload(std::uint32_t length)
{
    if (static_cast<std::size_t>(m_end - m_pos) >= length) {
        const unsigned char* p = m_pos;
        m_pos += length;
        return p;
    }
    // The payload runs into the next chunks. The spill buffer grows only with bytes that have
    // arrived, so an announced length larger than the data costs no more than the data.
    std::size_t have = 0;
    while (have < length) {
        if (m_pos == m_end && !refill())
            return nullptr;
        // Takes what the current range holds, but never more than the payload still needs.
        const std::size_t n = std::min<std::size_t>(m_end - m_pos, length - have);
        if (have + n > m_spillCapacity) {
            // Doubles the capacity, capped at length, which have + n never exceeds. Example with
            // length 200000 and 65536 bytes per refill: the capacities go 65536, 131072, 200000.
            const std::size_t capacity = std::min<std::size_t>(std::max(have + n, 2 * m_spillCapacity), length);
            std::unique_ptr<unsigned char[]> grown(new unsigned char[capacity]);
            // Only the bytes gathered so far are carried into the larger buffer.
            if (have)
                std::memcpy(grown.get(), m_spill.get(), have);
            m_spill = std::move(grown);
            m_spillCapacity = capacity;
        }
        std::memcpy(m_spill.get() + have, m_pos, n);
        m_pos += n;
        have += n;
    }
    return m_spill.get();
}

// Returns scratch space of at least bytes bytes, 8-byte aligned because it is a uint64_t array.
// Growth frees the old block without copying, so each caller relies on the buffer only for its
// current result.
void* SffReader::work(std::size_t bytes)
{
    if (bytes > m_workCapacity) {
        const std::size_t capacity = std::max(bytes, 2 * m_workCapacity);
        // Rounds up to whole uint64_t words: 13 bytes take 2 words.
        m_work.reset(new std::uint64_t[(capacity + 7) / 8]);
        m_workCapacity = capacity;
    }
    return m_work.get();
}

template <typename T>
const T* SffReader::asArray(const unsigned char* bytes, std::size_t count)
{
    // Events get properly aligned, host-order arrays; most payloads qualify as they are.
    if (kLittleEndianHost && reinterpret_cast<std::uintptr_t>(bytes) % alignof(T) == 0)
        return reinterpret_cast<const T*>(bytes);
    // The extra byte keeps the request above zero, so even a count of 0 allocates on the first
    // call and the returned pointer is not null.
    T* copy = static_cast<T*>(work(count * sizeof(T) + 1));
    if (count)
        std::memcpy(copy, bytes, count * sizeof(T));
    fromLittleEndian(copy, count);
    return copy;
}

// Decodes a packed varint array into the work buffer and sets values and count. Returns false for
// a length above INT_MAX or for a last element cut off by the end of the payload.
bool SffReader::decodePacked(const unsigned char* bytes, std::uint32_t length, const std::uint32_t*& values, int& count)
{
    // Every element takes at least one byte, so length bounds the count.
    if (length > static_cast<std::uint32_t>(INT_MAX))
        return false;
    // At most length elements fit in length bytes; the extra 4 bytes keep the request nonzero for
    // an empty payload.
    std::uint32_t* out = static_cast<std::uint32_t*>(work(static_cast<std::size_t>(length) * 4 + 4));
    std::uint32_t* const first = out;
    const unsigned char* p = bytes;
    const unsigned char* const end = bytes + length;
    // Fast path while a whole 9-byte element surely fits. Branching on the length lets the CPU
    // run ahead on a predicted length; a branch-free length puts each load behind the last one.
    while (end - p >= 9) {
        std::uint32_t b = *p++;
        if (b < 0x80) {
            *out++ = b;
            continue;
        }
        std::uint32_t v = b & 0x7F;
        b = *p++;
        v = (v << 7) | (b & 0x7F);
        if (b < 0x80) {
            *out++ = v;
            continue;
        }
        // Bytes 3 to 8 of a longer element. Leaving the loop with i == 8 means all eight bytes
        // announced more, so a ninth byte of 8 bits follows.
        int i = 2;
        for (; i < 8; ++i) {
            b = *p++;
            v = (v << 7) | (b & 0x7F);
            if (b < 0x80)
                break;
        }
        if (i == 8)
            v = (v << 8) | *p++;
        *out++ = v;
    }
    // The last bytes, fewer than 9, go through the checked decoder, which stops at end.
    while (p != end) {
        p = packedVarint(p, end, *out);
        if (!p)
            return false; // the last element runs past the payload
        ++out;
    }
    values = first;
    count = static_cast<int>(out - first);
    return true;
}

// Copies the text into the work buffer with a terminating NUL so callbacks get a C string; a zero
// byte inside the payload ends that string early.
const char* SffReader::asText(const unsigned char* bytes, std::uint32_t length)
{
    char* text = static_cast<char*>(work(static_cast<std::size_t>(length) + 1));
    if (length)
        std::memcpy(text, bytes, length);
    text[length] = '\0';
    return text;
}

bool SffReader::parse(SffRecordCallback& cb)
{
    // Each parse starts from clean state, so a reader can parse again and reuse its chunk, spill
    // and work buffers.
    m_groups.clear();
    m_stream = nullptr;
    m_pos = m_end = nullptr;
    // Rewinding first means the magic is always read from the start of the base stream.
    if (!m_base || !m_base->rewind())
        return false;
    char magic[4];
    if (m_base->read(magic, 4) != 4)
        return false;
    if (std::memcmp(magic, "SFF0", 4) == 0) {
        // Dropping the inflater for a plain file keeps inflatedTooLarge from reporting a previous
        // parse.
        m_inflater.reset();
        m_stream = m_base;
    } else if (std::memcmp(magic, "SFZ0", 4) == 0) {
        m_inflater.reset(new InflatingInputStream(m_base));
        m_inflater->setLimit(m_inflatedLimit);
        if (!m_inflater->init()) {
            m_inflater.reset();
            return false;
        }
        m_stream = m_inflater.get();
    } else {
        return false;
    }

    // The loop ends when the input is used up at a record boundary; a record that cannot finish
    // makes parse return false instead.
    while (m_pos != m_end || refill()) {
        if (!record(cb) || cb.stopped())
            return false;
    }
    // Compressed data that breaks off or does not inflate is a damaged file, even when the bytes
    // delivered so far happen to end at a record boundary.
    return !(m_inflater && m_inflater->failed());
}

// A record header is two varints, kind then tag. Kind 0 is a group, kinds 1 to 7 have a fixed
// layout, and kinds 8 and up carry a length before their payload.
bool SffReader::record(SffRecordCallback& cb)
{
    std::uint32_t kind, tag;
    if (!readVar32(kind) || !readVar32(tag))
        return false;
    if (kind == 0)
        return groupRecord(cb, tag);
    if (kind < 8)
        return fixedRecord(cb, kind, tag);
    return lengthRecord(cb, kind, tag);
}

// Opens a group with a 64-bit varint value or, for kEndGroup, closes the innermost one; groups
// still open when the input ends get no endGroup.
bool SffReader::groupRecord(SffRecordCallback& cb, std::uint32_t tag)
{
    if (tag == kEndGroup) {
        if (m_groups.empty())
            return false;
        // Copied before pop_back so that the tag and value are still intact for endGroup.
        const Group g = m_groups.back();
        m_groups.pop_back();
        cb.endGroup(static_cast<int>(g.tag), g.value);
        return true;
    }
    std::uint64_t value;
    // The depth is checked after the value is read and before the push, so at most MaxGroupDepth
    // groups are ever open.
    if (!readVar64(value) || m_groups.size() >= MaxGroupDepth)
        return false;
    m_groups.push_back({tag, value});
    switch (tag) {
    case 64: cb.beginGroupTag64(); break;
    case 65: cb.beginGroupTag65(); break;
    case 66: cb.beginFeature(value); break;
    case 67: cb.beginMesh(value); break;
    case 68: cb.beginMaterial(value); break;
    case 69: cb.beginInstance(value); break;
    // Only the low 8 bits reach the callback: value 257 (0x82 0x01) arrives as 1.
    case 70: cb.beginGroupTag70(static_cast<std::uint8_t>(value)); break;
    default: cb.beginGroup(value); break;
    }
    return true;
}

// Kinds 4 and 5 carry nothing after the header, kind 7 carries a 64-bit varint, and kinds 1, 2, 3
// and 6 carry a fixed number of little-endian bytes.
bool SffReader::fixedRecord(SffRecordCallback& cb, std::uint32_t kind, std::uint32_t tag)
{
    const int k = static_cast<int>(kind);
    const int t = static_cast<int>(tag);
    if (kind == 4 || kind == 5) {
        cb.otherRecord(k, t, nullptr, 0);
        return true;
    }
    if (kind == 7) {
        std::uint64_t value;
        if (!readVar64(value))
            return false;
        switch (tag) {
        case 7: cb.uint64Tag7(value); break;
        // These tags keep the low 32 bits, so 0x100000005 arrives as 5.
        case 8: cb.uint32Tag8(static_cast<std::uint32_t>(value)); break;
        case 26: cb.uint32Tag26(static_cast<std::uint32_t>(value)); break;
        case 27: cb.uint32Tag27(static_cast<std::uint32_t>(value)); break;
        // otherRecord gets the 8 bytes of the decoded host-order value, not the encoded varint.
        default: cb.otherRecord(k, t, &value, 8); break;
        }
        return true;
    }
    // Byte sizes by kind: 4 for one float, 16 for four floats, 64 for a 4x4 float matrix and 128
    // for a 4x4 double matrix. Entries 0, 4 and 5 are never read here.
    static constexpr std::uint32_t kSizes[7] = {0, 4, 16, 64, 0, 0, 128};
    const std::uint32_t size = kSizes[kind];
    const unsigned char* p = payload(size);
    if (!p)
        return false;
    switch (kind) {
    case 1:
        if (tag == 5)
            cb.floatTag5(*asArray<float>(p, 1));
        else
            cb.otherRecord(k, t, p, size);
        break;
    case 2:
        switch (tag) {
        case 1: cb.materialColor(asArray<float>(p, 4)); break;
        case 2: cb.vec4Tag2(asArray<float>(p, 4)); break;
        case 3: cb.vec4Tag3(asArray<float>(p, 4)); break;
        case 4: cb.vec4Tag4(asArray<float>(p, 4)); break;
        default: cb.otherRecord(k, t, p, size); break;
        }
        break;
    case 3: cb.matrix(asArray<float>(p, 16)); break;
    // Only kind 6 reaches this default.
    default: cb.matrixF64(asArray<double>(p, 16)); break;
    }
    return true;
}

// Reads a varint length and then that many payload bytes, and picks an event by kind and tag;
// anything unmatched goes to otherRecord with the raw payload.
bool SffReader::lengthRecord(SffRecordCallback& cb, std::uint32_t kind, std::uint32_t tag)
{
    const int k = static_cast<int>(kind);
    const int t = static_cast<int>(tag);
    std::uint32_t length;
    if (!readVar32(length))
        return false;
    std::uint32_t channel = 0;
    // Texture coordinates carry a channel varint between the length and the payload, and length
    // does not count it.
    if (kind == 33 && tag == 18 && !readVar32(channel))
        return false;
    const unsigned char* p = payload(length);
    if (!p)
        return false;

    switch (kind) {
    case 33:
        if (tag == 18) {
            // Counts are whole elements at 8 bytes per uv pair, so length 17 gives 2 pairs and the
            // last byte is dropped.
            cb.texcoords(asArray<float>(p, length / 8 * 2), static_cast<int>(length / 8), static_cast<int>(channel));
            return true;
        }
        break;
    case 34:
        if (tag == 16) {
            // 12 bytes per xyz triple, so length 25 gives 2 positions.
            cb.positions(asArray<float>(p, length / 12 * 3), static_cast<int>(length / 12));
            return true;
        }
        if (tag == 17) {
            cb.normals(asArray<float>(p, length / 12 * 3), static_cast<int>(length / 12));
            return true;
        }
        break;
    case 38:
        if (tag == 16) {
            // 24 bytes per triple of doubles, so length 50 gives 2 positions.
            cb.positionsF64(asArray<double>(p, length / 24 * 3), static_cast<int>(length / 24));
            return true;
        }
        break;
    case 41:
        if (tag == 19 || tag == 24) {
            const std::uint32_t* values = nullptr;
            int count = 0;
            if (!decodePacked(p, length, values, count))
                return false;
            if (tag == 19)
                cb.indices(values, count);
            else
                cb.localIds(values, count);
            return true;
        }
        break;
    case 42:
        switch (tag) {
        case 32: cb.textureName(asText(p, length)); return true;
        case 33: cb.instanceName(asText(p, length)); return true;
        case 34: cb.shaderName(asText(p, length)); return true;
        case 35: cb.stringTag35(asText(p, length)); return true;
        default: break;
        }
        break;
    case 43:
        switch (tag) {
        case 21: cb.bytesTag21(p, length); return true;
        case 22: cb.bytesTag22(p, length); return true;
        // Colours stay raw bytes, 4 per colour, with no alignment or byte-order work.
        case 23: cb.colors(p, static_cast<int>(length / 4)); return true;
        default: break;
        }
        break;
    default: break;
    }
    cb.otherRecord(k, t, p, length);
    return true;
}

} // namespace tamov
