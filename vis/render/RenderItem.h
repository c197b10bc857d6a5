#pragma once

#include "core/base/GuardedPtr.h"
#include "vis/render/FeatureInfo.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace tamov {

class Mesh;
class Texture;

/// One mesh instance to draw in a frame: mesh, material and placement. A plain record; filled on
/// the main thread, drawn on the render (main) thread. Mesh and texture are owned elsewhere (a
/// cached scene, the texture cache, the terrain) and guarded by their owners' lifetimes: an item
/// whose mesh or texture was let go since it was made is not drawn.
struct RenderItem {
    GuardedPtr<Mesh> mesh;
    GuardedPtr<Texture> texture; ///< may be null
    glm::vec4 color{0.0f};       ///< RGBA
    glm::mat4 model{1.0f};       ///< column-major model matrix
    FeatureInfo feature;         ///< none by default
    /// Index of the tiling's layer whose tile the item belongs to; -1 for anything else (models).
    std::int16_t layer = -1;

    /// With a texture: the texture has no alpha. Without: colour alpha above 0.95, compared in
    /// double so that an alpha of 0.95f (just below 0.95) is translucent.
    bool isOpaque() const;
    /// The mesh, and the texture when it has one, are still there.
    bool drawable() const { return mesh.get() && !texture.expired(); }
};

} // namespace tamov
