#pragma once

#include "core/camera/NavAnimator.h"

namespace tamov {

/// Moves the camera over the terrain, forward and sideways, keeping its height above the ground
/// and its view direction: velocity in scene units per second. Main (render) thread only.
class PanAnimator : public NavAnimator {
public:
    using NavAnimator::done;

    explicit PanAnimator(float vx = 0.0f, float vy = 0.0f, float halflife = 0.1f);

protected:
    bool done(const glm::vec2& v) const override;
    void applyMovement(const glm::vec2& d) override;
};

} // namespace tamov
