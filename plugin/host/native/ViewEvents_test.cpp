/*
 * Drives one ViewEvents through a table of frames and checks which of its three events afterFrame
 * reports after each. The rows run in order against the same instance, so each expectation rests
 * on the frames before it. A change of eye gives a camera change, and the first frame at rest
 * after one gives idle. A new sequence or state gives a sequence change, except the last row's
 * return to none.
 */
#include "plugin/ViewEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamov {
namespace {

using State = ViewEvents::SequenceState;

// One frame to feed afterFrame and the events expected back from it.
struct Step {
    // Only the eye's x varies, while y and z stay 0 and 10, so two rows with equal eyeX show the
    // same view.
    float eyeX;
    bool moving;
    int sequence;
    State state;
    // The events expected after the frame: camera change, camera idle, sequence change.
    bool change;
    bool idle;
    bool sequenceChange;
    const char* comment;
};

TEST(ViewEvents, ChangesComeOncePerFrameAndIdleOnceAtRest)
{
    const std::vector<Step> steps = {
        {0, false, -1, State::None, true, true, false, "the first view is a change, at rest at once"},
        {0, false, -1, State::None, false, false, false, "the same view again: nothing"},
        {5, true, -1, State::None, true, false, false, "moving"},
        {9, true, -1, State::None, true, false, false, "still moving: one change a frame"},
        {9, true, -1, State::None, false, false, false, "inertia that has not moved it yet"},
        {9, false, -1, State::None, false, true, false, "come to rest: idle after the changes"},
        {9, false, -1, State::None, false, false, false, "idle only once"},
        {12, false, -1, State::None, true, true, false, "a jump (set by the page): change then idle"},
        {12, true, 0, State::Paused, false, false, true, "a flight selected, paused at its start"},
        {14, true, 0, State::Playing, true, false, true, "playing"},
        {16, true, 0, State::Playing, true, false, false, "playing on: no new state"},
        {16, false, 0, State::Ended, false, true, true, "ended"},
        {16, false, 1, State::Paused, false, false, true, "another flight"},
        {16, false, -1, State::None, false, false, false, "none selected: nothing to tell"},
    };
    ViewEvents events;
    for (const Step& step : steps) {
        // Labels any failure in this iteration with the row's comment.
        SCOPED_TRACE(step.comment);
        ViewEvents::Frame frame;
        frame.eye = glm::vec3(step.eyeX, 0.0f, 10.0f);
        frame.moving = step.moving;
        frame.sequence = step.sequence;
        frame.state = step.state;
        const ViewEvents::Events e = events.afterFrame(frame);
        EXPECT_EQ(e.cameraChange, step.change);
        EXPECT_EQ(e.cameraIdle, step.idle);
        EXPECT_EQ(e.sequenceChange, step.sequenceChange);
    }
}

} // namespace
} // namespace tamov
