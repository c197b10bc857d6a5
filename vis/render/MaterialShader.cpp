/*
 * Holds the shared parts of the material programs: detecting water textures, unbinding, and
 * sending the light position.
 */
#include "vis/render/MaterialShader.h"

#include "vis/texture/Texture.h"

namespace tamov {

bool MaterialShader::IsWaterTexture(const Texture* texture)
{
    return texture && Texture::IsWaterShaderName(texture->id());
}

void MaterialShader::unbind() const
{
    Shader::unbind();
    glUseProgram(0);
}

void MaterialShader::setLight(const glm::vec3& lightPos) const
{
    // A program that is not usable gets no uniform calls.
    if (!usable())
        return;
    glUniform3f(m_locations[LightPos], lightPos.x, lightPos.y, lightPos.z);
}

} // namespace tamov
