/*
 * Turns NavAnimator's decaying movement into Camera::lift calls, using only the first component.
 */
#include "core/camera/LiftAnimator.h"

#include <cmath>

#include "core/camera/Camera.h"

namespace tamov {

LiftAnimator::LiftAnimator(float v, float halflife) : NavAnimator(v, 0.0f, halflife)
{
}

void LiftAnimator::reset(float v, float halflife)
{
    NavAnimator::reset(v, 0.0f, halflife);
}

bool LiftAnimator::done(const glm::vec2& v) const
{
    // Only x counts, so a leftover y velocity cannot keep the lift running.
    return std::fabs(v.x) < 0.01f;
}

void LiftAnimator::applyMovement(const glm::vec2& d)
{
    m_camera->lift(d.x);
}

} // namespace tamov
