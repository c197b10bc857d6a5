#pragma once

#include "core/camera/IAnimator.h"

#include <glm/vec3.hpp>

namespace tamov {

class HeightField;

/// A flight of the camera to a chosen view: eye and look-at glide there along a smooth start and
/// stop, the view turning the shorter way round, and the path rising in an arc over long hops.
/// The eye never dips below clearance over the terrain on the way, and the target is lifted to
/// that clearance too. Arrives exactly at the target and is then done. Main (render) thread only.
class FlyToAnimator : public IAnimator {
public:
    /// Plans a flight from the camera's view now to targetEye looking at targetLookAt, taking
    /// seconds (0 or less: the first update arrives). ground (not owned, may be null) is used
    /// while the flight runs. Starts the clock.
    void start(const Camera& from, const glm::vec3& targetEye, const glm::vec3& targetLookAt, float seconds,
               const HeightField* ground, float clearance);

    /// The target after lifting: where the flight ends.
    const glm::vec3& targetEye() const { return m_toEye; }

    /// A flight's length that suits a hop of distance metres: a second for a nearby view, a few
    /// for another part of a city, never more than six.
    static float DefaultSeconds(float distance);

protected:
    void updateCamera(float t) override;

private:
    /// eye raised to the clearance above the ground where it lies lower.
    glm::vec3 lifted(glm::vec3 eye) const;

    glm::vec3 m_fromEye{0.0f};
    glm::vec3 m_toEye{0.0f};
    // View directions as angles (radians) and the look-at's distance along them.
    float m_fromYaw = 0.0f;
    float m_yawTurn = 0.0f;
    float m_fromPitch = 0.0f;
    float m_toPitch = 0.0f;
    float m_fromDistance = 1.0f;
    float m_toDistance = 1.0f;
    /// Extra height at the middle of the path.
    float m_arc = 0.0f;
    float m_seconds = 0.0f;
    const HeightField* m_ground = nullptr;
    float m_clearance = 0.0f;
};

} // namespace tamov
