#pragma once

#include "core/base/GuardedPtr.h"

namespace tamov {

class Texture;

/// A textured rectangle on the view, placed in fractions of the viewport. A plain record filled
/// and kept alive by its owner; main (render) thread only.
struct Sprite {
    GuardedPtr<const Texture> texture; ///< not drawn once its cache has let it go
    float bottom = 0.0f;               ///< lower edge, fraction of the viewport height (0 = bottom)
    float left = 0.0f;                 ///< left edge, fraction of the viewport width (0 = left)
    float width = 0.0f;                ///< fraction of the viewport width
    float height = 0.0f;               ///< fraction of the viewport height
    float opacity = 1.0f;              ///< multiplies the texture's alpha
};

} // namespace tamov
