#include "vis/render/MaterialShader.h"

#include "vis/texture/Texture.h"

#include <cstring>

namespace tamov {

bool MaterialShader::IsWaterTexture(const Texture* texture)
{
    static const char kPrefix[] = "BUILTIN_WATER_SHADER";
    return texture && texture->id() && std::strncmp(texture->id(), kPrefix, sizeof kPrefix - 1) == 0;
}

void MaterialShader::unbind() const
{
    Shader::unbind();
    glUseProgram(0);
}

void MaterialShader::setLight(const glm::vec3& lightPos) const
{
    if (!linked)
        return;
    glUniform3f(locations[LightPos], lightPos.x, lightPos.y, lightPos.z);
}

} // namespace tamov
