/*
 * Passes both components of NavAnimator's decaying movement to Camera::orbit as yaw and pitch.
 */
#include "core/camera/OrbitAnimator.h"

#include <cmath>

#include "core/camera/Camera.h"

namespace tamov {

OrbitAnimator::OrbitAnimator(float vx, float vy, float halflife) : NavAnimator(vx, vy, halflife)
{
}

bool OrbitAnimator::done(const glm::vec2& v) const
{
    // Done only once both rates fall below 0.01 per second.
    return std::fabs(v.x) < 0.01f && std::fabs(v.y) < 0.01f;
}

void OrbitAnimator::applyMovement(const glm::vec2& d)
{
    m_camera->orbit(d.x, d.y);
}

} // namespace tamov
