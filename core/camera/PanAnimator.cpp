/*
 * Passes NavAnimator's decaying movement to Camera::pan, then restores the height above ground and
 * the view direction measured before the pan.
 */
#include "core/camera/PanAnimator.h"

#include <cmath>

#include "core/camera/Camera.h"

namespace tamov {

PanAnimator::PanAnimator(float vx, float vy, float halflife) : NavAnimator(vx, vy, halflife)
{
}

bool PanAnimator::done(const glm::vec2& v) const
{
    return std::fabs(v.x) < 0.01f && std::fabs(v.y) < 0.01f;
}

void PanAnimator::applyMovement(const glm::vec2& d)
{
    const float height = m_camera->heightAboveGround();
    const glm::vec3 direction = m_camera->getDirection();
    m_camera->pan(d.x, d.y);
    m_camera->setHeightAboveGround(height);
    // Set after the height is restored, so the look-at point sits in front of the final eye.
    m_camera->setLookAt(m_camera->getEye() + direction);
}

} // namespace tamov
