#pragma once

#include <cstdint>

namespace tamov {

/// Seconds and microseconds since 1970-01-01T00:00:00 UTC, as POSIX's structure of that name.
struct timeval {
    std::int32_t tv_sec = 0;
    std::int32_t tv_usec = 0;
};

/// Minutes west of UTC and whether the local zone observes daylight saving time.
struct timezone {
    std::int32_t tz_minuteswest = 0;
    std::int32_t tz_dsttime = 0;
};

/// Wall-clock readings for animation and timed waits. Any thread.
class Time {
public:
    /// Either pointer may be null; always returns 0.
    static int GetTimeOfDay(timeval* tv, timezone* tz);
    /// UTC milliseconds since 1970. Follows the test clock while one is set.
    static long long GetTime();

    /// Tests drive animations by setting the clock instead of sleeping: while set, GetTimeOfDay and
    /// GetTime report this many milliseconds since 1970. Call ClearTestClock to return to the system
    /// clock. Not for production code.
    static void SetTestClock(long long millisecondsSince1970);
    static void AdvanceTestClock(long long milliseconds);
    static void ClearTestClock();
};

} // namespace tamov
