#pragma once

#include "vis/scenario/ScenarioCallback.h"

#include <glm/vec3.hpp>

namespace tamov {

class Camera;

/// Puts the camera at a fixed view once the description has loaded, then asks to be deleted. For
/// hosts that want their own view instead of the scenario's home view. Main (render) thread only.
class CameraSettingsCallback : public ScenarioCallback {
public:
    /// camera: not owned; it must outlive the callback's single finishedLoading.
    CameraSettingsCallback(Camera* camera, const glm::vec3& eye, const glm::vec3& lookAt, const glm::vec3& up);

    /// Sets eye, look-at and up, in that order; false: it runs once.
    bool finishedLoading() override;

private:
    Camera* m_camera;
    glm::vec3 m_eye;
    glm::vec3 m_lookAt;
    glm::vec3 m_up;
};

} // namespace tamov
