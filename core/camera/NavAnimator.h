#pragma once

#include <glm/vec2.hpp>

#include "core/camera/IAnimator.h"

namespace tamov {

/// A camera motion whose velocity halves every half-life (or stays constant with a half-life of
/// 0 or less); subclasses say how a movement moves the camera and when it has died down.
/// Main (render) thread only.
class NavAnimator : public IAnimator {
public:
    using IAnimator::done;
    using IAnimator::reset;

    NavAnimator(float vx, float vy, float halflife);

    /// Restarts from now with the velocity kept; the camera is unset as in IAnimator::reset.
    void reset() override;
    /// Restarts from now with a new velocity (units of the camera operation per second) and
    /// half-life (seconds).
    virtual void reset(float vx, float vy, float halflife);
    /// The starting velocity, not the decayed one.
    virtual void getVelocity(float& vx, float& vy) const;
    virtual void setVelocity(float vx, float vy);
    virtual float getHalflife() const;
    virtual void setHalflife(float halflife);

protected:
    void updateCamera(float t) override;
    /// True when the motion at velocity v has died down.
    virtual bool done(const glm::vec2& v) const = 0;
    /// Moves the camera by d; called only with a camera set.
    virtual void applyMovement(const glm::vec2& d) = 0;

    glm::vec2 m_velocity;
    float m_halflife;
    /// The t of the previous updateCamera.
    float m_lastTime = 0.0f;
};

} // namespace tamov
