/*
 * Keeps a camera's eye, look-at and up vector, and rebuilds a perspective view-projection matrix
 * plus a translation-free sky matrix from them. The setters of eye, look-at, up and aspect, and
 * every navigation move, end in updateViewProjMat. Moves that change the eye go through setEye,
 * which applies the terrain lock before that refresh. viewFrame gives every operation an
 * orthonormal forward, right and screen-up, even when the view has no direction or runs along up.
 * Ground heights and view-ray hits come from the height field while it is valid, and otherwise
 * from the plane z = 0.
 */
#include "core/camera/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec4.hpp>

#include "core/camera/HeightField.h"

namespace tamov {
namespace {

// Fallback axes: kZ stands in for a zero up vector, and kY and then kX give the cross product a
// second vector when the view runs along up.
const glm::vec3 kX(1.0f, 0.0f, 0.0f);
const glm::vec3 kY(0.0f, 1.0f, 0.0f);
const glm::vec3 kZ(0.0f, 0.0f, 1.0f);
// Below this sine of the angle between view and up the two count as parallel.
const float kParallel = 1e-6f;
// In degrees. rotatedViewDirection drops any pitch that would leave the view within this angle of
// straight up or straight down.
const float kPitchMargin = 5.0f;
// Near plane of the sky matrix only; the scene matrix uses the camera's own zNear.
const float kSkyNear = 0.1f;
// How far zoomTo moves along the current view when the screen point shows no ground.
const float kZoomToMissDistance = 10.0f;

glm::vec3 normalizeOr(const glm::vec3& v, const glm::vec3& fallback)
{
    const float length = glm::length(v);
    // A NaN length fails the comparison as well, so NaN and infinite vectors also get the
    // fallback.
    return length > 0.0f && std::isfinite(length) ? v / length : fallback;
}

// The frame of a view: forward f, right s, screen-up u. A view along up (or with the eye on the
// look-at point) has no right vector of its own; it then gets the one that keeps +y at the top of
// the screen, as on a map, so that nothing downstream ever normalises a zero vector.
void viewFrame(const glm::vec3& direction, const glm::vec3& up, glm::vec3& f, glm::vec3& s, glm::vec3& u)
{
    const glm::vec3 n = normalizeOr(up, kZ);
    // A zero view direction is treated as looking down, along -up.
    f = normalizeOr(direction, -n);
    s = glm::cross(f, n);
    // Example, looking straight down with up +z: cross(f, n) is zero, cross((0,0,-1), kY) =
    // (1,0,0), and u then comes out as (0,1,0).
    if (glm::length(s) < kParallel)
        s = glm::cross(f, kY);
    if (glm::length(s) < kParallel)
        s = glm::cross(f, kX);
    s = glm::normalize(s);
    // s and f are unit length and at right angles, so u is unit length without normalising.
    u = glm::cross(s, f);
}

glm::mat4 lookAtFrame(const glm::vec3& eye, const glm::vec3& f, const glm::vec3& s, const glm::vec3& u)
{
    // The rows of the rotation are s, u and -f (GLM indexes [column][row]), and the last column
    // moves the eye to the origin. This gives the same matrix as glm::lookAt.
    glm::mat4 view(1.0f);
    for (int i = 0; i < 3; ++i) {
        view[i][0] = s[i];
        view[i][1] = u[i];
        view[i][2] = -f[i];
    }
    view[3][0] = -glm::dot(s, eye);
    view[3][1] = -glm::dot(u, eye);
    view[3][2] = glm::dot(f, eye);
    return view;
}

// Identity when the parameters describe no frustum (a camera whose owner has not set them yet):
// a neutral matrix rather than one full of infinities.
glm::mat4 perspective(float fovY, float aspect, float zNear, float zFar)
{
    // r is half the height of the near plane. Example: fovY 60 and zNear 1 give r = 0.577. A
    // default camera has fovY 0, so r = 0 and the result is identity.
    const float r = std::tan(glm::radians(fovY) / 2.0f) * zNear;
    const float width = 2.0f * r * aspect;
    const float height = 2.0f * r;
    const float depth = zFar - zNear;
    if (width == 0.0f || height == 0.0f || depth == 0.0f)
        return glm::mat4(1.0f);
    glm::mat4 proj(0.0f);
    proj[0][0] = 2.0f * zNear / width;
    proj[1][1] = 2.0f * zNear / height;
    // Together with w = -z of the eye space, these map depths zNear..zFar to -1..1.
    proj[2][2] = -(zFar + zNear) / depth;
    proj[2][3] = -1.0f;
    proj[3][2] = -2.0f * zFar * zNear / depth;
    // Tiny but non-zero sizes can still overflow the divisions, so any non-finite element also
    // yields identity.
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            if (!std::isfinite(proj[c][row]))
                return glm::mat4(1.0f);
        }
    }
    return proj;
}

// Rodrigues' rotation, counter-clockwise about the axis. The callers pass a normalised up or the
// unit right vector from viewFrame.
glm::vec3 rotateAbout(const glm::vec3& v, const glm::vec3& unitAxis, float degrees)
{
    const float a = glm::radians(degrees);
    const float c = std::cos(a), s = std::sin(a);
    return v * c + glm::cross(unitAxis, v) * s + unitAxis * (glm::dot(unitAxis, v) * (1.0f - c));
}

bool finite(const glm::vec4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

} // namespace

// Members keep their in-class defaults, including identity matrices, so no refresh is needed.
Camera::Camera() = default;

Camera::Camera(const glm::vec3& eye, const glm::vec3& lookAt, const glm::vec3& up, float fovY, float aspect,
               float zNear, float zFar)
    : m_eye(eye), m_lookAt(lookAt), m_up(up), m_fovY(fovY), m_aspect(aspect), m_zNear(zNear), m_zFar(zFar),
      m_projection(Perspective)
{
    // Computes both matrices at once, so a constructed camera can be drawn immediately.
    updateViewProjMat();
}

glm::vec3 Camera::getRight() const
{
    // Its length is zero for a view along up or with the eye on the look-at point.
    return glm::cross(m_lookAt - m_eye, m_up);
}

void Camera::updateViewProjMat()
{
    glm::vec3 f, s, u;
    viewFrame(m_lookAt - m_eye, m_up, f, s, u);
    m_viewProj = perspective(m_fovY, m_aspect, m_zNear, m_zFar) * lookAtFrame(m_eye, f, s, u);
    // Same orientation with the eye at the origin: the sky turns with the view but does not move
    // when the camera travels.
    m_viewProjSky = perspective(m_fovY, m_aspect, kSkyNear, m_zFar) * lookAtFrame(glm::vec3(0.0f), f, s, u);
}

float Camera::groundHeight(float x, float y) const
{
    // Ground is z = 0 while no field is set or the field is not valid.
    return m_heightField && m_heightField->valid() ? m_heightField->query(x, y) : 0.0f;
}

void Camera::applyTerrainLock()
{
    // Only the eye is raised; the look-at stays. Example: zNear 1, ground 15, eye.z 15.5 gives 16.
    if (m_cameraLock == 1 && heightAboveGround() < m_zNear)
        m_eye.z = m_zNear + groundHeight(m_eye.x, m_eye.y);
}

void Camera::setEye(const glm::vec3& eye)
{
    m_eye = eye;
    applyTerrainLock();
    updateViewProjMat();
}

void Camera::setLookAt(const glm::vec3& lookAt)
{
    m_lookAt = lookAt;
    updateViewProjMat();
}

void Camera::setUp(const glm::vec3& up)
{
    m_up = up;
    updateViewProjMat();
}

void Camera::setAspect(float aspect)
{
    m_aspect = aspect;
    updateViewProjMat();
}

void Camera::setHeightAboveGround(float h)
{
    m_eye.z = h + groundHeight(m_eye.x, m_eye.y);
}

float Camera::heightAboveGround() const
{
    return m_eye.z - groundHeight(m_eye.x, m_eye.y);
}

void Camera::pan(float forward, float sideways)
{
    const glm::vec3 d = m_lookAt - m_eye;
    glm::vec3 ahead(d.x, d.y, 0.0f);
    // The comparison is negated so that a zero direction (0 > 0 is false) and NaN also take the
    // fallback.
    if (!(glm::length(ahead) > kParallel * glm::length(d))) {
        // Looking straight down (or up): ahead is the top of the screen.
        glm::vec3 f, s, u;
        viewFrame(d, m_up, f, s, u);
        ahead = glm::vec3(u.x, u.y, 0.0f);
    }
    const glm::vec3 F = normalizeOr(ahead, kY);
    // F turned 90 degrees counter-clockwise seen from above: F = (0,1,0), north, gives L =
    // (-1,0,0), west.
    const glm::vec3 L(-F.y, F.x, 0.0f);
    const glm::vec3 move = forward * F + sideways * L;
    m_eye += move;
    m_lookAt += move;
    // Applies the terrain lock to the moved eye and refreshes the matrices; zoom, lift and spin
    // end the same way.
    setEye(m_eye);
}

void Camera::zoom(float distance)
{
    glm::vec3 f, s, u;
    viewFrame(m_lookAt - m_eye, m_up, f, s, u);
    // f is unit length, so the distance between eye and look-at is unchanged.
    m_eye += distance * f;
    m_lookAt += distance * f;
    setEye(m_eye);
}

void Camera::lift(float dz)
{
    m_eye.z += dz;
    m_lookAt.z += dz;
    setEye(m_eye);
}

void Camera::spin(float dz)
{
    m_eye.z += dz;
    setEye(m_eye);
}

glm::vec3 Camera::rotatedViewDirection(float yaw, float pitch) const
{
    glm::vec3 d = m_lookAt - m_eye;
    glm::vec3 N, R, screenUp;
    viewFrame(d, m_up, N, R, screenUp);
    const glm::vec3 up = normalizeOr(m_up, kZ);
    // a is the angle between the view and up: 0 looking straight up, 90 level, 180 straight down.
    float a = glm::degrees(std::acos(std::clamp(glm::dot(N, up), -1.0f, 1.0f)));
    // With a regular frame this dot product is positive, so the sign can flip only when viewFrame
    // used a fallback right vector.
    if (glm::dot(R, glm::cross(N, up)) < 0.0f)
        a = -a;
    // Example, level view (a = 90): pitch 30 leaves 60 and is applied; pitch 86 leaves 4 and is
    // dropped, while yaw still turns.
    if (a - pitch > kPitchMargin && a - pitch < 180.0f - kPitchMargin)
        d = rotateAbout(d, R, pitch);
    return rotateAbout(d, up, yaw);
}

void Camera::rotate(float yaw, float pitch)
{
    m_lookAt = m_eye + rotatedViewDirection(yaw, pitch);
    updateViewProjMat();
}

void Camera::orbit(float yaw, float pitch)
{
    // The look-at is first moved onto the ground, where it becomes the pivot. On failure it is
    // left as it was and the view turns in place.
    if (!moveLookAtToXYPlane()) {
        rotate(yaw, pitch);
        return;
    }
    // The angles are negated because the eye sits at look-at minus d. Example: yaw 90 moves an eye
    // south of the pivot to its west.
    const glm::vec3 d = rotatedViewDirection(-yaw, -pitch);
    setEye(m_lookAt - d);
}

bool Camera::moveLookAtToXYPlane()
{
    const glm::vec3 d = m_lookAt - m_eye;
    glm::vec3 hit;
    if (m_heightField && m_heightField->valid() && m_heightField->rayIntersect(m_eye, d, hit)) {
        m_lookAt = hit;
        return true;
    }
    if (m_eye.z * d.z >= 0.0f)
        return false;
    // A look-at already on the plane counts as a hit and stays unchanged.
    if (m_lookAt.z == 0.0f)
        return true;
    // d.z is non-zero here because eye.z * d.z < 0. Example: eye (3,4,10) and d (0,5,-5) give t =
    // 2, so the look-at becomes (3,14,0).
    const float t = -m_eye.z / d.z;
    m_lookAt = glm::vec3(m_eye.x + t * d.x, m_eye.y + t * d.y, 0.0f);
    return true;
}

void Camera::zoomTo(float x, float y, float factor)
{
    float distance = kZoomToMissDistance;
    // A singular matrix (one set with setViewProj) has no far-plane point: treated as a miss.
    const float determinant = glm::determinant(m_viewProj);
    glm::vec4 p(0.0f);
    if (determinant != 0.0f && std::isfinite(determinant))
        p = glm::inverse(m_viewProj) * glm::vec4(x, y, 1.0f, 1.0f);
    if (p.w != 0.0f && finite(p)) {
        p /= p.w;
        // The point lies on the far side of the eye's height towards z = 0, so the ray through it
        // heads for the plane.
        if (finite(p) && (p.z - m_eye.z) * m_eye.z < 0.0f) {
            m_lookAt = glm::vec3(p);
            moveLookAtToXYPlane();
            // zoom recomputes the view from this new look-at, so eye and look-at both travel
            // factor of the eye's distance to the ground point.
            distance = glm::length(m_eye - m_lookAt) * factor;
        }
    }
    zoom(distance);
}

bool Camera::rayThrough(float x, float y, glm::vec3& direction) const
{
    const float determinant = glm::determinant(m_viewProj);
    if (determinant == 0.0f || !std::isfinite(determinant))
        return false;
    glm::vec4 p = glm::inverse(m_viewProj) * glm::vec4(x, y, 1.0f, 1.0f);
    if (p.w == 0.0f || !finite(p))
        return false;
    p /= p.w;
    direction = glm::vec3(p) - m_eye;
    // A zero or non-finite direction counts as no ray.
    return finite(glm::vec4(direction, 0.0f)) && direction != glm::vec3(0.0f);
}

void Camera::setOrientation(float angle, const glm::vec3& dir)
{
    // dir keeps its length. Up is normalised, with +z used when up is zero.
    m_lookAt = m_eye + rotateAbout(dir, normalizeOr(m_up, kZ), angle);
    updateViewProjMat();
}

bool Camera::pointInFrustum(const glm::vec3& p) const
{
    const glm::vec4 q = m_viewProj * glm::vec4(p, 1.0f);
    // Clip-space test with inclusive bounds, so points on a plane are inside.
    return -q.w <= q.x && q.x <= q.w && -q.w <= q.y && q.y <= q.w && -q.w <= q.z && q.z <= q.w;
}

bool Camera::boxIntersectsFrustum(const glm::vec3& min, const glm::vec3& max) const
{
    // outside[k] counts the corners on or beyond clip plane k, in the order right, left, top,
    // bottom, far, near.
    int outside[6] = {0, 0, 0, 0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 p((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z,
                          1.0f);
        const glm::vec4 q = m_viewProj * p;
        outside[0] += q.x >= q.w;
        outside[1] += q.x <= -q.w;
        outside[2] += q.y >= q.w;
        outside[3] += q.y <= -q.w;
        outside[4] += q.z >= q.w;
        outside[5] += q.z <= -q.w;
    }
    // Rejects only when a single plane holds all eight corners. A box whose corners are spread
    // over several planes is still reported as intersecting.
    return std::none_of(outside, outside + 6, [](int count) { return count == 8; });
}

} // namespace tamov
