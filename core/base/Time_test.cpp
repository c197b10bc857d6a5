#include "core/base/Time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tamov {
namespace {

#if GTEST_HAS_DEATH_TEST && !defined(__EMSCRIPTEN__)
[[noreturn]] void reportZoneAndExit()
{
    timezone tz{12345, 12345};
    const int result = Time::GetTimeOfDay(nullptr, &tz);
    std::fprintf(stderr, "result %d west %d dst %d", result, tz.tz_minuteswest, tz.tz_dsttime);
    std::exit(0);
}
#endif

class TimeTest : public ::testing::Test {
protected:
    void TearDown() override { Time::ClearTestClock(); }
};

TEST_F(TimeTest, NullPointersAreAllowed)
{
    EXPECT_EQ(Time::GetTimeOfDay(nullptr, nullptr), 0);
}

TEST_F(TimeTest, SystemClockCountsFrom1970InSecondsAndMicroseconds)
{
    // time() is the C runtime's own reading of the same epoch: a wrong epoch or unit shows as an
    // offset of years here. It may come from a coarser clock that lags by a tick, hence the second
    // of slack on either side.
    const std::time_t before = std::time(nullptr);
    timeval tv{-1, -1};
    EXPECT_EQ(Time::GetTimeOfDay(&tv, nullptr), 0);
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(tv.tv_sec, static_cast<std::int32_t>(before) - 1);
    EXPECT_LE(tv.tv_sec, static_cast<std::int32_t>(after) + 1);
    EXPECT_GE(tv.tv_usec, 0);
    EXPECT_LE(tv.tv_usec, 999999);
}

TEST_F(TimeTest, GetTimeIsMillisecondsOfGetTimeOfDayAndDoesNotGoBack)
{
    // Bracketing each GetTime between two GetTimeOfDay readings pins it to seconds * 1000 +
    // microseconds / 1000 of the same clock.
    long long previous = 0;
    for (int i = 0; i < 1000; ++i) {
        timeval before;
        timeval after;
        Time::GetTimeOfDay(&before, nullptr);
        const long long now = Time::GetTime();
        Time::GetTimeOfDay(&after, nullptr);
        ASSERT_LE(static_cast<long long>(before.tv_sec) * 1000 + before.tv_usec / 1000, now);
        ASSERT_GE(static_cast<long long>(after.tv_sec) * 1000 + after.tv_usec / 1000, now);
        ASSERT_GE(now, previous);
        previous = now;
    }
}

struct TestClockCase {
    long long ms;
    std::int32_t sec;
    std::int32_t usec;
};

const TestClockCase kTestClockCases[] = {
    {0, 0, 0},                           // the epoch itself
    {1234567, 1234, 567000},             // milliseconds become whole microseconds
    {1700000000999, 1700000000, 999000}, // a present-day instant, last millisecond of a second
    {-1, -1, 999000},                    // before 1970: microseconds stay within 0..999999
};

TEST_F(TimeTest, TestClockIsReportedByBothReadings)
{
    for (const TestClockCase& c : kTestClockCases) {
        SCOPED_TRACE(c.ms);
        Time::SetTestClock(c.ms);
        timeval tv;
        Time::GetTimeOfDay(&tv, nullptr);
        EXPECT_EQ(tv.tv_sec, c.sec);
        EXPECT_EQ(tv.tv_usec, c.usec);
        EXPECT_EQ(Time::GetTime(), c.ms);
        // The two readings must agree as they do on the system clock.
        EXPECT_EQ(static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000, c.ms);
    }
}

TEST_F(TimeTest, TestClockAdvancesAndClears)
{
    Time::SetTestClock(1000);
    Time::AdvanceTestClock(16);
    Time::AdvanceTestClock(17);
    EXPECT_EQ(Time::GetTime(), 1033);

    Time::ClearTestClock();
    // Back on the system clock: anything after 2024-01-01T00:00:00Z (1704067200 s) shows it.
    EXPECT_GT(Time::GetTime(), 1704067200000LL);

    // Advancing without a test clock must not start one at a meaningless instant.
    Time::AdvanceTestClock(5);
    EXPECT_GT(Time::GetTime(), 1704067200000LL);
}

TEST_F(TimeTest, ZoneComesFromEnvironmentTruncatedToMinutes)
{
#if !GTEST_HAS_DEATH_TEST || defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "needs a fresh process whose runtime reads TZ";
#else
    // The runtime's zone is read once per process, so the reading happens in a fresh one (the
    // "threadsafe" style re-runs this test in a new process instead of forking this one).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 5 h 30 min 30 s east of UTC without daylight saving: -19830 s west, and -19830 / 60 =
    // -330.5 truncates toward zero to -330 (flooring would give -331).
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", "ABC-5:30:30", 1);
    EXPECT_EXIT(reportZoneAndExit(), ::testing::ExitedWithCode(0), "result 0 west -330 dst 0");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
#endif
}

} // namespace
} // namespace tamov
