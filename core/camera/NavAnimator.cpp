#include "core/camera/NavAnimator.h"

#include <cmath>

namespace tamov {

NavAnimator::NavAnimator(float vx, float vy, float halflife) : m_velocity(vx, vy), m_halflife(halflife)
{
}

void NavAnimator::reset()
{
    IAnimator::reset();
    // The clock restarts at 0; a stale lastTime would make the next movement run backwards.
    m_lastTime = 0.0f;
}

void NavAnimator::reset(float vx, float vy, float halflife)
{
    reset();
    m_velocity = glm::vec2(vx, vy);
    m_halflife = halflife;
}

void NavAnimator::getVelocity(float& vx, float& vy) const
{
    vx = m_velocity.x;
    vy = m_velocity.y;
}

void NavAnimator::setVelocity(float vx, float vy)
{
    m_velocity = glm::vec2(vx, vy);
}

float NavAnimator::getHalflife() const
{
    return m_halflife;
}

void NavAnimator::setHalflife(float halflife)
{
    m_halflife = halflife;
}

void NavAnimator::updateCamera(float t)
{
    const float h = m_halflife;
    glm::vec2 d;
    if (h > 0.0f) {
        // Position P(t) = -v h 2^(-t/h) / ln 2, whose rate v 2^(-t/h) halves every h seconds.
        d = m_velocity * (h / std::log(2.0f) * (std::exp2(-m_lastTime / h) - std::exp2(-t / h)));
    } else {
        d = m_velocity * (t - m_lastTime);
    }
    if (m_camera)
        applyMovement(d);
    if (h > 0.0f)
        m_doneFlag = done(m_velocity * std::pow(0.5f, t / h));
    m_lastTime = t;
}

} // namespace tamov
