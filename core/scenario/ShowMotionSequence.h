#pragma once

#include "core/scenario/Caption.h"
#include "core/scenario/ShowMotionShot.h"

#include <string>
#include <vector>

namespace tamov {

/// A recorded camera flight: shots played in order, with timed captions. A plain record: one
/// thread at a time.
struct ShowMotionSequence {
    ShowMotionSequence();
    ShowMotionSequence(const ShowMotionSequence& other) = default;
    ShowMotionSequence& operator=(const ShowMotionSequence& other) = default;
    ~ShowMotionSequence() = default;

    /// Sum of the shots' durations in shot order, in single precision.
    float duration() const;
    /// The shot playing at time (seconds from the start of the sequence), with time changed to the
    /// time inside that shot. Null for a negative time (time unchanged) and past the last shot (time
    /// is then how far beyond the end it lies). A time at the end of a shot belongs to that shot.
    const ShowMotionShot* shotByTime(float& time) const;

    std::vector<Caption> captions;
    std::vector<ShowMotionShot> shots;
    std::string keyFramePreview;
    std::string label;
    bool isAutoPlay;
};

} // namespace tamov
