#pragma once

#include "vis/render/SkyShader.h"

namespace tamov {

class Logger;

/// The sky from a cube-map texture on a cube: "position" at 0, the direction "uvw" at 1. Main (GL)
/// thread only.
class CubeMapShader : public SkyShader {
public:
    explicit CubeMapShader(Logger& log);

    void bind(const glm::mat4& vpMat) const override;
    void unbind() const override;
    void setMaterial(const Texture* texture) const override;
};

} // namespace tamov
