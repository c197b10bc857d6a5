// "SFZ0" files built to inflate far beyond their size: records (the head) followed by one unit of
// bytes repeated many times, compressed here piece by piece, so that a few kilobytes of input
// stand for megabytes of records. The reader must refuse what exceeds the limits and keep what it
// built within them.
// Input: times (4 bytes, little-endian), unit length (2 bytes, little-endian), the unit, the head.
#include "vis/sff/SceneDataChecks.h"
#include "vis/sff/SffWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The limit of the reader here, and the most an input inflates to: three times as much, so that
// both sides of the limit are reached.
constexpr std::uint64_t kLimit = 1u << 20;
constexpr std::size_t kMaxInflated = 3 * kLimit;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    std::size_t times = data[0] | data[1] << 8 | data[2] << 16 | std::size_t(data[3]) << 24;
    std::size_t unitLength = std::max<std::size_t>(1, data[4] | data[5] << 8);
    unitLength = std::min(unitLength, size - 6);
    if (unitLength == 0)
        return 0;
    const std::uint8_t* unit = data + 6;
    const std::vector<std::uint8_t> head(unit + unitLength, data + size);
    times = std::min(times, kMaxInflated / unitLength);

    std::vector<std::uint8_t> file{'S', 'F', 'Z', '0'};
    const std::vector<std::uint8_t> z = tamov::SffWriter::CompressRepeated(head, unit, unitLength, times, 1);
    file.insert(file.end(), z.begin(), z.end());

    const bool read = tamov::fuzzing::readAndCheck(file, kLimit) == tamov::SffReadResult::Read;
    // More than the limit inflated can never be read whole.
    if (read && head.size() + times * unitLength > kLimit)
        __builtin_trap();
    return 0;
}
