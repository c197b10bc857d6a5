#pragma once

#include "vis/render/FeatureInfo.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace tamov {

class Mesh;
class Texture;

/// One mesh instance to draw in a frame: mesh, material and placement. A plain record; filled on
/// the main thread, drawn on the render (main) thread.
struct RenderItem {
    Mesh* mesh = nullptr;       ///< not owned
    Texture* texture = nullptr; ///< not owned, may be null
    glm::vec4 color{0.0f};      ///< RGBA
    glm::mat4 model{1.0f};      ///< column-major model matrix
    FeatureInfo feature;        ///< none by default

    /// With a texture: the texture has no alpha. Without: colour alpha above 0.95, compared in
    /// double so that an alpha of 0.95f (just below 0.95) is translucent.
    bool isOpaque() const;
};

} // namespace tamov
