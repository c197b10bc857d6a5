#pragma once

#include "core/camera/NavAnimator.h"

namespace tamov {

/// Turns the view about the eye: velocity in degrees per second of yaw and pitch.
/// Main (render) thread only.
class RotateAnimator : public NavAnimator {
public:
    using NavAnimator::done;

    explicit RotateAnimator(float vx = 0.0f, float vy = 0.0f, float halflife = 0.1f);

protected:
    bool done(const glm::vec2& v) const override;
    void applyMovement(const glm::vec2& d) override;
};

} // namespace tamov
