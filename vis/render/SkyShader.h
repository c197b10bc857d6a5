#pragma once

#include "vis/render/Shader.h"

namespace tamov {

/// A program that draws the sky from one texture bound to unit 0 ("skyMap"). Main (GL) thread only.
class SkyShader : public Shader {
public:
    void bind(const glm::mat4& vpMat) const override = 0;
    /// Binds the texture's GL name to the shader's target when it differs from the last one.
    virtual void setMaterial(const Texture* texture) const = 0;

protected:
    SkyShader() = default;
    /// Shared by both sky shaders: bind, unbind and texture changes on target.
    void bindOn(GLenum target, const glm::mat4& vpMat) const;
    void unbindFrom(GLenum target) const;
    void setMaterialOn(GLenum target, const Texture* texture) const;

    GLint m_skyMapLocation = -1;
    mutable GLuint m_lastTexture = 0;
};

} // namespace tamov
