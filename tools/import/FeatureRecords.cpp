/*
 * Encodes footprints and places as self-sized binary records and decodes them back. A record is
 * begun with a zero size and its number, then filled with fields in host byte order; texts and
 * arrays are written as a 32-bit count followed by raw bytes. finishRecord then patches the size,
 * which counts the 8-byte head. The Get functions read fields through a Cursor in exactly the
 * order the Put functions wrote them, so the two must change together.
 */
#include "FeatureRecords.h"

#include <cmath>
#include <cstring>
#include <string>

namespace tamov::import {

namespace {

template <typename T>
void put(std::vector<unsigned char>& bytes, const T& value)
{
    // Copies the value's bytes as they sit in memory, so T must be a plain type without pointers;
    // the reader restores it with memcpy.
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

void putText(std::vector<unsigned char>& bytes, const std::string& text)
{
    put(bytes, static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

template <typename T>
void putArray(std::vector<unsigned char>& bytes, const std::vector<T>& items)
{
    put(bytes, static_cast<std::uint32_t>(items.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(items.data());
    bytes.insert(bytes.end(), p, p + items.size() * sizeof(T));
}

// Starts a record: its size, set by finishRecord, and its number.
std::size_t beginRecord(std::vector<unsigned char>& bytes, std::uint32_t seq)
{
    const std::size_t start = bytes.size();
    put(bytes, std::uint32_t{0});
    put(bytes, seq);
    return start;
}

void finishRecord(std::vector<unsigned char>& bytes, std::size_t start)
{
    // The size covers the head too. Example: a place with empty name and description, a float
    // proximity and a two-float position takes 8 + 4 + 8 + 4 + 4 = 28 bytes.
    const auto size = static_cast<std::uint32_t>(bytes.size() - start);
    std::memcpy(bytes.data() + start, &size, sizeof size);
}

// Reads values from a record, each only when the bytes left hold it; once one does not fit,
// every later read fails too.
class Cursor {
public:
    Cursor(const unsigned char* data, std::size_t size) : m_at(data), m_left(size) {}

    template <typename T>
    bool get(T& value)
    {
        // Failure is sticky: once m_ok is false every later read fails, so callers may read a run
        // of fields and check once with whole().
        if (!m_ok || m_left < sizeof value)
            return m_ok = false;
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        m_left -= sizeof value;
        return true;
    }

    bool getText(std::string& text)
    {
        std::uint32_t n = 0;
        if (!get(n) || m_left < n)
            return m_ok = false;
        text.assign(reinterpret_cast<const char*>(m_at), n);
        m_at += n;
        m_left -= n;
        return true;
    }

    template <typename T>
    bool getArray(std::vector<T>& items)
    {
        std::uint32_t n = 0;
        // Dividing the bytes left, rather than multiplying n, keeps n * sizeof(T) from overflowing
        // on a damaged count.
        if (!get(n) || m_left / sizeof(T) < n)
            return m_ok = false;
        items.resize(n);
        if (n > 0) // an empty vector's data() may be null, which memcpy must not see
            std::memcpy(items.data(), m_at, n * sizeof(T));
        m_at += n * sizeof(T);
        m_left -= n * sizeof(T);
        return true;
    }

    /// Whether every read fitted and the record is used up.
    bool whole() const { return m_ok && m_left == 0; }

private:
    const unsigned char* m_at;
    std::size_t m_left;
    bool m_ok = true;
};

constexpr std::size_t HeadSize = 8;

bool finite(const glm::vec2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

void PutFootprint(std::vector<unsigned char>& bytes, const Footprint& b, std::uint32_t seq)
{
    const std::size_t start = beginRecord(bytes, seq);
    put(bytes, static_cast<std::uint8_t>(b.part ? 1 : 0));
    put(bytes, b.height);
    put(bytes, b.minHeight);
    put(bytes, b.centre);
    putText(bytes, b.label);
    put(bytes, static_cast<std::uint32_t>(b.rings.size()));
    for (const auto& ring : b.rings)
        putArray(bytes, ring);
    putArray(bytes, b.solid);
    finishRecord(bytes, start);
}

void PutPlace(std::vector<unsigned char>& bytes, const Place& p, std::uint32_t seq)
{
    const std::size_t start = beginRecord(bytes, seq);
    put(bytes, p.proximity); // at PlaceProximityAt
    put(bytes, p.position);
    putText(bytes, p.name);
    putText(bytes, p.description);
    finishRecord(bytes, start);
}

bool RecordHead(const unsigned char* data, std::size_t available, std::uint32_t& size, std::uint32_t& seq)
{
    if (available < HeadSize)
        return false;
    std::memcpy(&size, data, 4);
    std::memcpy(&seq, data + 4, 4);
    // The size must at least cover the head and lie within the bytes at hand, so a caller can
    // advance by it without leaving the buffer.
    return size >= HeadSize && size <= available;
}

bool GetFootprint(const unsigned char* data, std::size_t size, Footprint& b)
{
    if (size < HeadSize)
        return false;
    Cursor in(data + HeadSize, size - HeadSize);
    std::uint8_t part = 0;
    std::uint32_t rings = 0;
    // These reads are not checked one by one; the sticky cursor makes whole() report any of them
    // that did not fit.
    in.get(part);
    in.get(b.height);
    in.get(b.minHeight);
    in.get(b.centre);
    in.getText(b.label);
    // Each ring takes at least its count: more rings than bytes left is damage.
    if (!in.get(rings) || rings > size)
        return false;
    b.part = part != 0;
    b.rings.resize(rings);
    for (auto& ring : b.rings)
        in.getArray(ring);
    in.getArray(b.solid);
    // A record must be used up exactly and its centre must be finite; leftover bytes mean the
    // layout does not match PutFootprint.
    return in.whole() && finite(b.centre);
}

bool GetPlace(const unsigned char* data, std::size_t size, Place& p)
{
    if (size < HeadSize)
        return false;
    Cursor in(data + HeadSize, size - HeadSize);
    in.get(p.proximity);
    in.get(p.position);
    in.getText(p.name);
    in.getText(p.description);
    return in.whole() && finite(p.position);
}

} // namespace tamov::import
