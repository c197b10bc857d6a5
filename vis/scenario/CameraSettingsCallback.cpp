/*
 * Stores a view at construction and copies it onto the camera once, when the scenario description
 * finishes loading.
 */
#include "vis/scenario/CameraSettingsCallback.h"

#include "core/camera/Camera.h"

namespace tamov {

CameraSettingsCallback::CameraSettingsCallback(Camera* camera, const glm::vec3& eye, const glm::vec3& lookAt,
                                               const glm::vec3& up)
    : m_camera(camera), m_eye(eye), m_lookAt(lookAt), m_up(up)
{
}

bool CameraSettingsCallback::finishedLoading()
{
    if (m_camera) {
        m_camera->setEye(m_eye);
        m_camera->setLookAt(m_lookAt);
        m_camera->setUp(m_up);
    }
    // False makes the manager delete this callback after its single run, with or without a camera.
    return false;
}

} // namespace tamov
