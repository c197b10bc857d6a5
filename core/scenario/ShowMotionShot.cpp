#include "core/scenario/ShowMotionShot.h"

namespace tamov {

ShowMotionShot::ShowMotionShot() : samplingRate(0.0f)
{
}

float ShowMotionShot::duration() const
{
    // A single sample lasts 0 whatever the rate: 0 * infinity would be NaN.
    if (samples.size() < 2)
        return 0.0f;
    return static_cast<float>(samples.size() - 1) * samplingRate;
}

} // namespace tamov
