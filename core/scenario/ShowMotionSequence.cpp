/*
 * Both methods walk the shots in order: duration adds up their lengths, and shotByTime subtracts
 * each earlier shot's length until the remaining time fits one.
 */
#include "core/scenario/ShowMotionSequence.h"

namespace tamov {

ShowMotionSequence::ShowMotionSequence() : isAutoPlay(false)
{
}

float ShowMotionSequence::duration() const
{
    float total = 0.0f;
    for (const ShowMotionShot& shot : shots)
        total += shot.duration();
    return total;
}

const ShowMotionShot* ShowMotionSequence::shotByTime(float& time) const
{
    if (time < 0.0f)
        return nullptr;
    for (const ShowMotionShot& shot : shots) {
        const float d = shot.duration();
        // Because of <=, a zero-length shot can only match a remaining time of exactly 0.
        if (time <= d)
            return &shot;
        time -= d;
    }
    return nullptr;
}

} // namespace tamov
