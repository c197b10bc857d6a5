#include "core/scenario/ShowMotionSequence.h"

#include <gtest/gtest.h>

#include <limits>

namespace tamov {
namespace {

ShowMotionShot makeShot(unsigned int samples, float samplingRate)
{
    ShowMotionShot shot;
    shot.samples.resize(samples);
    shot.samplingRate = samplingRate;
    return shot;
}

struct DurationCase {
    unsigned int samples;
    float samplingRate;
    float expected;
    const char* comment;
};

TEST(ShowMotionShotTest, Duration)
{
    const float inf = std::numeric_limits<float>::infinity();
    const DurationCase cases[] = {
        {5, 0.5f, 2.0f, "four intervals of half a second"},
        {3, 1.0f, 2.0f, "two intervals of a second"},
        {2, 0.04f, 0.04f, "one interval"},
        {1, 0.5f, 0.0f, "a single sample is an instant"},
        {0, 0.5f, 0.0f, "no sample at all, not -0.5"},
        {1, inf, 0.0f, "not 0 * infinity = NaN, which every time comparison would fail"},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(makeShot(c.samples, c.samplingRate).duration(), c.expected);
    }
}

// The worked example: a shot of 5 samples at 0.5 s (2 s) followed by one of 3 samples at 1.0 s (2 s).
class ShotByTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sequence.shots.push_back(makeShot(5, 0.5f));
        sequence.shots.push_back(makeShot(3, 1.0f));
    }
    ShowMotionSequence sequence;
};

struct ShotByTimeCase {
    float time;
    int shot; // -1: none
    float timeAfter;
    const char* comment;
};

TEST_F(ShotByTimeTest, BoundariesBelongToTheEndingShot)
{
    EXPECT_EQ(sequence.duration(), 4.0f);
    const ShotByTimeCase cases[] = {
        {0.0f, 0, 0.0f, "the start"},
        {1.0f, 0, 1.0f, "inside the first shot"},
        {2.0f, 0, 2.0f, "the end of a shot still belongs to it"},
        {2.5f, 1, 0.5f, "time is made local to the second shot"},
        {4.0f, 1, 2.0f, "the very end of the sequence"},
        {4.5f, -1, 0.5f, "past the end: null, time says how far beyond"},
        {-0.1f, -1, -0.1f, "before the start: null, time unchanged"},
    };
    for (const ShotByTimeCase& c : cases) {
        SCOPED_TRACE(c.comment);
        float time = c.time;
        const ShowMotionShot* shot = sequence.shotByTime(time);
        EXPECT_EQ(shot, c.shot < 0 ? nullptr : &sequence.shots[c.shot]);
        EXPECT_FLOAT_EQ(time, c.timeAfter);
    }
}

TEST_F(ShotByTimeTest, ZeroLengthShotOnlyAtItsStart)
{
    // A single-sample shot between the two: it lasts 0 s, so the end of the first shot (2 s) is
    // still the first shot's and 2.5 s is in the last shot; the instant shot is never chosen.
    sequence.shots.insert(sequence.shots.begin() + 1, makeShot(1, 1.0f));
    float time = 2.0f;
    EXPECT_EQ(sequence.shotByTime(time), &sequence.shots[0]);
    time = 2.5f;
    EXPECT_EQ(sequence.shotByTime(time), &sequence.shots[2]);
    EXPECT_FLOAT_EQ(time, 0.5f);

    // Leading, it is the shot at time 0 exactly.
    ShowMotionSequence leading;
    leading.shots.push_back(makeShot(1, 1.0f));
    leading.shots.push_back(makeShot(2, 1.0f));
    time = 0.0f;
    EXPECT_EQ(leading.shotByTime(time), &leading.shots[0]);
    time = 0.5f;
    EXPECT_EQ(leading.shotByTime(time), &leading.shots[1]);
}

TEST(ShowMotionSequenceTest, EmptySequence)
{
    const ShowMotionSequence sequence;
    EXPECT_FALSE(sequence.isAutoPlay);
    EXPECT_EQ(sequence.duration(), 0.0f);
    float time = 0.0f;
    EXPECT_EQ(sequence.shotByTime(time), nullptr);
}

} // namespace
} // namespace tamov
