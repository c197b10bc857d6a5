/*
 * Gives both sky shaders one bind, unbind and texture-change path, with the texture target as a
 * parameter. bindOn resets the last-texture cache and binds name 0, so the cache agrees with GL
 * and setMaterialOn rebinds only when the name changes.
 */
#include "vis/render/SkyShader.h"

#include <glm/gtc/type_ptr.hpp>

namespace tamov {

void SkyShader::bindOn(GLenum target, const glm::mat4& vpMat) const
{
    m_lastTexture = 0;
    if (!usable())
        return;
    glUseProgram(programName());
    glBindTexture(target, 0);
    glUniform1i(m_skyMapLocation, 0);
    glUniformMatrix4fv(m_vpMatLocation, 1, GL_FALSE, glm::value_ptr(vpMat));
}

void SkyShader::unbindFrom(GLenum target) const
{
    m_hasLastModel = false;
    glBindTexture(target, 0);
    glUseProgram(0);
}

void SkyShader::setMaterialOn(GLenum target, const Texture* texture) const
{
    const GLuint name = TextureName(texture);
    if (name != m_lastTexture) {
        glBindTexture(target, name);
        m_lastTexture = name;
    }
}

} // namespace tamov
