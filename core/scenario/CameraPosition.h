#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace tamov {

/// One camera sample of a show-motion shot. A plain record: one thread at a time.
struct CameraPosition {
    CameraPosition();
    CameraPosition(const CameraPosition& other) = default;
    CameraPosition& operator=(const CameraPosition& other) = default;

    glm::vec3 eye;
    glm::vec3 up;
    glm::vec3 lookAt;
    /// 0 keeps the current fading colour; any other value is the fading colour from this sample on.
    std::uint32_t fadingColor;
};

} // namespace tamov
