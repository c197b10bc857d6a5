#pragma once

#include "core/scenario/CameraPosition.h"

#include <string>
#include <vector>

namespace tamov {

/// A list of camera samples taken at a fixed interval. A plain record: one thread at a time.
struct ShowMotionShot {
    ShowMotionShot();
    ShowMotionShot(const ShowMotionShot& other) = default;
    ShowMotionShot& operator=(const ShowMotionShot& other) = default;
    ~ShowMotionShot() = default;

    /// (samples - 1) * samplingRate in single precision; 0 with fewer than two samples.
    float duration() const;

    /// In time order; sample k lies at k * samplingRate seconds from the start of the shot.
    std::vector<CameraPosition> samples;
    /// Seconds between two consecutive samples (an interval, not a frequency).
    float samplingRate;
    std::string keyFramePreview;
    std::string label;
};

} // namespace tamov
