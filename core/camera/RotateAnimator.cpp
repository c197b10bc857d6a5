/*
 * Passes both components of NavAnimator's decaying movement to Camera::rotate as yaw and pitch.
 */
#include "core/camera/RotateAnimator.h"

#include <cmath>

#include "core/camera/Camera.h"

namespace tamov {

RotateAnimator::RotateAnimator(float vx, float vy, float halflife) : NavAnimator(vx, vy, halflife)
{
}

bool RotateAnimator::done(const glm::vec2& v) const
{
    // Done once both rates drop below 0.01.
    return std::fabs(v.x) < 0.01f && std::fabs(v.y) < 0.01f;
}

void RotateAnimator::applyMovement(const glm::vec2& d)
{
    m_camera->rotate(d.x, d.y);
}

} // namespace tamov
