#include "vis/render/Shader.h"

#include "vis/mesh/Mesh.h"
#include "vis/texture/Texture.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tamov {

const char* const Shader::Prelude = "#ifdef GL_ES\n"
                                    "#define HIGHP highp\n"
                                    "#define MEDIUMP mediump\n"
                                    "#define LOWP lowp\n"
                                    "#else\n"
                                    "#define HIGHP\n"
                                    "#define MEDIUMP\n"
                                    "#define LOWP\n"
                                    "#endif\n";

const char* const Shader::PreludeHighMedium = "#ifdef GL_ES\n"
                                              "#define HIGHP highp\n"
                                              "#define MEDIUMP mediump\n"
                                              "#else\n"
                                              "#define HIGHP\n"
                                              "#define MEDIUMP\n"
                                              "#endif\n";

namespace {

int indexBytes(GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    case GL_UNSIGNED_INT: return 4;
    default: return 0;
    }
}

} // namespace

GLuint Shader::TextureName(const Texture* texture)
{
    return texture ? const_cast<Texture*>(texture)->texId() : 0;
}

void Shader::build(ShaderSources fragment, ShaderSources vertex, const std::vector<AttributeBinding>& attributes,
                   Logger& log)
{
    m_program = ShaderProgram(fragment, vertex, attributes, log);
}

GLint Shader::uniformLocation(const char* name) const
{
    return m_program.uniform(name);
}

void Shader::unbind() const
{
    m_hasLastModel = false;
}

void Shader::setModelMat(const glm::mat4& m) const
{
    if (!usable() || (m_hasLastModel && m_lastModel == m))
        return;
    glUniformMatrix4fv(m_modelMatLocation, 1, GL_FALSE, glm::value_ptr(m));
    m_lastModel = m;
    m_hasLastModel = true;
}

int Shader::ElementCount(const Mesh& mesh)
{
    return mesh.getTriCount() != 0 ? 3 * mesh.getTriCount() : mesh.getVtxCount();
}

void Shader::draw(const Mesh* mesh) const
{
    if (!mesh)
        return;
    drawElements(*mesh, 0, ElementCount(*mesh));
}

void Shader::drawElements(const Mesh& mesh, int first, int count) const
{
    // Without buffers GL would take the offset as a client-memory address.
    if (!usable() || !mesh.gpuResident())
        return;
    const int total = ElementCount(mesh);
    if (first < 0 || count <= 0 || first >= total)
        return;
    count = std::min(count, total - first);
    if (mesh.getTriCount() == 0) {
        glDrawArrays(GL_TRIANGLES, first, count);
        return;
    }
    const GLenum type = mesh.getIndexType();
    if (indexBytes(type) == 0)
        return;
    const std::uintptr_t offset = static_cast<std::uintptr_t>(first) * indexBytes(type);
    glDrawElements(GL_TRIANGLES, count, type, reinterpret_cast<const void*>(offset));
}

} // namespace tamov
