#pragma once

#include "vis/render/SkyShader.h"

namespace tamov {

class Logger;

/// The sky from a 2D (equirectangular) texture on a sphere: "position" at 0, "uv" at 3. Main (GL)
/// thread only.
class SphereMapShader : public SkyShader {
public:
    explicit SphereMapShader(Logger& log);

    void bind(const glm::mat4& vpMat) const override;
    void unbind() const override;
    void setMaterial(const Texture* texture) const override;
    /// Always indexed: the sphere is built with indices.
    void draw(const Mesh* mesh) const override;
};

} // namespace tamov
