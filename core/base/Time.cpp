#include "core/base/Time.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <time.h>

namespace tamov {

namespace {

// LLONG_MIN marks "no test clock"; one word, so readers never see a half-set clock.
constexpr long long NoTestClock = LLONG_MIN;
std::atomic<long long> g_testClock{NoTestClock};

std::once_flag g_tzOnce;

void splitMilliseconds(long long ms, timeval& tv)
{
    // Floor division keeps the microseconds in 0..999999 for instants before 1970.
    long long sec = ms / 1000;
    long long rem = ms % 1000;
    if (rem < 0) {
        --sec;
        rem += 1000;
    }
    tv.tv_sec = static_cast<std::int32_t>(static_cast<std::uint32_t>(sec));
    tv.tv_usec = static_cast<std::int32_t>(rem * 1000);
}

} // namespace

int Time::GetTimeOfDay(timeval* tv, timezone* tz)
{
    if (tv) {
        const long long test = g_testClock.load(std::memory_order_acquire);
        if (test != NoTestClock) {
            splitMilliseconds(test, *tv);
        } else {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            // The seconds are kept to their low 32 bits, as the structure holds them.
            tv->tv_sec = static_cast<std::int32_t>(static_cast<std::uint32_t>(now.tv_sec));
            tv->tv_usec = static_cast<std::int32_t>(now.tv_nsec / 1000);
        }
    }
    if (tz) {
        std::call_once(g_tzOnce, [] { tzset(); });
        // The runtime's globals, not this namespace's structure of the same name.
        tz->tz_minuteswest = static_cast<std::int32_t>(::timezone / 60);
        tz->tz_dsttime = static_cast<std::int32_t>(::daylight);
    }
    return 0;
}

long long Time::GetTime()
{
    const long long test = g_testClock.load(std::memory_order_acquire);
    if (test != NoTestClock)
        return test;
    // Whole seconds in 64 bits: the 32-bit seconds of timeval would wrap in January 2038 and make
    // every animation clock jump back by 136 years.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + (now.tv_nsec / 1000) / 1000;
}

void Time::SetTestClock(long long millisecondsSince1970)
{
    // The sentinel itself cannot be set; it is far outside any clock a test needs.
    g_testClock.store(millisecondsSince1970 == NoTestClock ? NoTestClock + 1 : millisecondsSince1970,
                      std::memory_order_release);
}

void Time::AdvanceTestClock(long long milliseconds)
{
    long long current = g_testClock.load(std::memory_order_acquire);
    // Advancing without a test clock does nothing: it must not start one at a nonsense instant.
    while (current != NoTestClock) {
        // Wraps instead of overflowing, and never lands on the sentinel.
        long long next = static_cast<long long>(static_cast<unsigned long long>(current) +
                                                static_cast<unsigned long long>(milliseconds));
        if (next == NoTestClock)
            ++next;
        if (g_testClock.compare_exchange_weak(current, next, std::memory_order_acq_rel))
            break;
    }
}

void Time::ClearTestClock()
{
    g_testClock.store(NoTestClock, std::memory_order_release);
}

} // namespace tamov
