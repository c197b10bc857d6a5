#pragma once

#include "core/camera/NavAnimator.h"

namespace tamov {

/// Raises or lowers the camera: velocity in scene units per second; the second velocity
/// component is unused. Main (render) thread only.
class LiftAnimator : public NavAnimator {
public:
    using NavAnimator::done;
    using NavAnimator::reset;

    explicit LiftAnimator(float v = 0.0f, float halflife = 0.1f);

    virtual void reset(float v, float halflife);

protected:
    bool done(const glm::vec2& v) const override;
    void applyMovement(const glm::vec2& d) override;
};

} // namespace tamov
