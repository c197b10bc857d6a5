#pragma once

#include "core/camera/NavAnimator.h"

namespace tamov {

/// Moves the eye around the point it looks at: velocity in degrees per second of yaw and pitch.
/// Main (render) thread only.
class OrbitAnimator : public NavAnimator {
public:
    using NavAnimator::done;

    explicit OrbitAnimator(float vx = 0.0f, float vy = 0.0f, float halflife = 0.1f);

protected:
    bool done(const glm::vec2& v) const override;
    void applyMovement(const glm::vec2& d) override;
};

} // namespace tamov
