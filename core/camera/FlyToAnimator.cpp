#include "core/camera/FlyToAnimator.h"

#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov {

namespace {

constexpr float Pi = 3.14159265358979f;
// Over a long hop the path rises by this share of its length, up to MaxArc metres: the view
// passes over the city instead of through its roofs, and the visitor sees where it goes.
constexpr float ArcShare = 0.2f;
constexpr float MaxArc = 1500.0f;

float yawOf(const glm::vec3& d)
{
    return std::atan2(d.y, d.x);
}

float pitchOf(const glm::vec3& d)
{
    return std::atan2(d.z, std::hypot(d.x, d.y));
}

glm::vec3 directionOf(float yaw, float pitch)
{
    return glm::vec3(std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch));
}

/// Eases in and out: slow at the start and at the end, no jump in speed at either.
float eased(float s)
{
    return s * s * s * (s * (s * 6.0f - 15.0f) + 10.0f);
}

} // namespace

void FlyToAnimator::start(const Camera& from, const glm::vec3& targetEye, const glm::vec3& targetLookAt, float seconds,
                          const HeightField* ground, float clearance)
{
    reset();
    m_ground = ground;
    m_clearance = std::max(clearance, 0.0f);
    m_seconds = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    m_fromEye = from.getEye();
    m_toEye = lifted(targetEye);

    const glm::vec3 fromView = from.getLookAt() - m_fromEye;
    // Looked along from the target as asked: lifting the eye keeps the direction, not the point.
    const glm::vec3 toView = targetLookAt - targetEye;
    m_fromDistance = std::max(glm::length(fromView), 1.0f);
    m_toDistance = std::max(glm::length(toView), 1.0f);
    m_fromYaw = yawOf(fromView);
    m_fromPitch = pitchOf(fromView);
    m_toPitch = pitchOf(toView);
    float turn = yawOf(toView) - m_fromYaw;
    turn = std::remainder(turn, 2.0f * Pi);
    m_yawTurn = std::isfinite(turn) ? turn : 0.0f;
    const float hop = std::hypot(m_toEye.x - m_fromEye.x, m_toEye.y - m_fromEye.y);
    m_arc = std::min(hop * ArcShare, MaxArc);
}

float FlyToAnimator::DefaultSeconds(float distance)
{
    if (!std::isfinite(distance) || distance <= 0.0f)
        return 1.0f;
    return std::clamp(1.0f + 1.5f * std::log10(1.0f + distance / 100.0f), 1.0f, 6.0f);
}

glm::vec3 FlyToAnimator::lifted(glm::vec3 eye) const
{
    if (m_ground && m_ground->valid())
        eye.z = std::max(eye.z, m_ground->query(eye.x, eye.y) + m_clearance);
    return eye;
}

void FlyToAnimator::updateCamera(float t)
{
    if (!m_camera || m_doneFlag)
        return;
    const float s = m_seconds > 0.0f ? std::min(t / m_seconds, 1.0f) : 1.0f;
    const float e = eased(s);
    glm::vec3 eye = m_fromEye + (m_toEye - m_fromEye) * e;
    float yaw = m_fromYaw + m_yawTurn * e;
    float pitch = m_fromPitch + (m_toPitch - m_fromPitch) * e;
    float distance = m_fromDistance + (m_toDistance - m_fromDistance) * e;
    if (s >= 1.0f) {
        eye = m_toEye;
        m_doneFlag = true;
    } else {
        eye.z += m_arc * std::sin(Pi * s);
        eye = lifted(eye);
    }
    m_camera->setEye(eye);
    m_camera->setLookAt(eye + directionOf(yaw, pitch) * distance);
}

} // namespace tamov
