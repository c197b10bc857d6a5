#pragma once
// Test support, header only: not part of any library.

#include "core/base/Time.h"

namespace tamov::testing {

/// Runs a test on the test clock, from Start on, so that animations move only when the test says.
/// Make it the first member of a fixture: the clock is set before anything below reads it.
class TestClock {
public:
    static constexpr long long Start = 1700000000000LL;

    TestClock() { Time::SetTestClock(Start); }
    ~TestClock() { Time::ClearTestClock(); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    /// ms milliseconds after the start.
    static void at(long long ms) { Time::SetTestClock(Start + ms); }
    void advance(long long ms) { Time::AdvanceTestClock(ms); }
};

} // namespace tamov::testing
