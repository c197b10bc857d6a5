#pragma once

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tamov {

class HeightField;

/// The viewpoint of a scenario: eye, look-at point and up vector in scene coordinates (metres,
/// z up), a perspective projection, the navigation operations built on them and the frustum tests.
/// Angles are in degrees. Main (render) thread only.
class Camera {
public:
    /// How the camera was made; only reported, the matrices are always perspective.
    enum Projection : std::int32_t { Perspective = 0, Orthographic = 1 };

    /// Eye, look-at and up zero, identity matrices, projection Orthographic. The owner sets the
    /// rest before use; until then fovY, aspect and the clip distances are 0 and the lock is off.
    Camera();
    Camera(const glm::vec3& eye, const glm::vec3& lookAt, const glm::vec3& up, float fovY, float aspect, float zNear,
           float zFar);

    const glm::vec3& getEye() const { return m_eye; }
    const glm::vec3& getLookAt() const { return m_lookAt; }
    const glm::vec3& getUp() const { return m_up; }
    float getAspect() const { return m_aspect; }
    const glm::mat4& getViewProj() const { return m_viewProj; }
    const glm::mat4& getViewProjSky() const { return m_viewProjSky; }
    Projection getProjection() const { return m_projection; }
    /// lookAt - eye, not normalised.
    glm::vec3 getDirection() const { return m_lookAt - m_eye; }
    /// cross(lookAt - eye, up), not normalised.
    glm::vec3 getRight() const;

    /// Under terrain lock the eye is raised to at least zNear above the ground.
    void setEye(const glm::vec3& eye);
    void setLookAt(const glm::vec3& lookAt);
    void setUp(const glm::vec3& up);
    void setAspect(float aspect);

    /// 1 keeps the eye above the terrain from the next setEye on; any other value frees it.
    void setCameraLock(int lock) { m_cameraLock = lock; }
    /// Not owned; used while it is valid.
    void setHeightField(const HeightField* heightField) { m_heightField = heightField; }
    /// Overwrites the view-projection matrix until the next refresh.
    void setViewProj(const glm::mat4& viewProj) { m_viewProj = viewProj; }
    /// Puts the eye h above the ground, ignoring the lock and leaving the matrices as they are.
    void setHeightAboveGround(float h);
    float heightAboveGround() const;

    /// Moves eye and look-at in the horizontal plane, forward along the view and sideways to its
    /// left.
    void pan(float forward, float sideways);
    /// Moves eye and look-at along the view direction.
    void zoom(float distance);
    /// Raises eye and look-at.
    void lift(float dz);
    /// Raises the eye only, tilting the view about the look-at point.
    void spin(float dz);
    /// Turns the view about the eye: yaw about up, pitch towards up.
    void rotate(float yaw, float pitch);
    /// Moves the eye around the point of the terrain (or of z = 0) that it looks at; turns in
    /// place like rotate when it looks at neither.
    void orbit(float yaw, float pitch);
    /// Turns towards the ground under the screen point (x, y) in normalised device coordinates and
    /// covers factor of the way to it; moves 10 units ahead when the point shows no ground.
    void zoomTo(float x, float y, float factor);
    /// The direction from the eye through the screen point (x, y) in normalised device
    /// coordinates, not normalised; false when the matrices give none.
    bool rayThrough(float x, float y, glm::vec3& direction) const;
    /// The near clipping distance: the least height above the terrain under terrain lock.
    float nearDistance() const { return m_zNear; }
    /// Looks along dir turned by angle about up.
    void setOrientation(float angle, const glm::vec3& dir);
    /// Slides the look-at along the view ray onto the terrain or the plane z = 0; false when the
    /// ray meets neither. Leaves the matrices as they are.
    bool moveLookAtToXYPlane();

    /// Inside or on the boundary of the view frustum.
    bool pointInFrustum(const glm::vec3& p) const;
    /// Conservative: false only when all corners are outside (or on) one and the same clip plane.
    bool boxIntersectsFrustum(const glm::vec3& min, const glm::vec3& max) const;

protected:
    /// The view direction (with its length) turned by yaw about up and by pitch about the right
    /// vector; the pitch is dropped when it would bring the view within 5 degrees of vertical.
    glm::vec3 rotatedViewDirection(float yaw, float pitch) const;
    void updateViewProjMat();

private:
    float groundHeight(float x, float y) const;
    void applyTerrainLock();

    glm::vec3 m_eye{0.0f};
    glm::vec3 m_lookAt{0.0f};
    glm::vec3 m_up{0.0f};
    float m_fovY = 0.0f;
    float m_aspect = 0.0f;
    float m_zNear = 0.0f;
    float m_zFar = 0.0f;
    std::int32_t m_cameraLock = 0;
    glm::mat4 m_viewProj{1.0f};
    glm::mat4 m_viewProjSky{1.0f};
    const HeightField* m_heightField = nullptr;
    Projection m_projection = Orthographic;
};

} // namespace tamov
