#include "vis/render/Shader.h"

#include "core/base/Logger.h"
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

void logInfo(const std::vector<char>& info, Logger& log)
{
    if (!info.empty() && info[0] != '\0')
        log.error(info.data());
}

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

Shader::Shader(const char** fragmentSources, const char** vertexSources, Logger& log)
{
    compileShader(fragmentSources, vertexSources, 1, 1, log);
}

Shader::~Shader()
{
    if (program)
        glDeleteProgram(program);
    if (fragmentShader)
        glDeleteShader(fragmentShader);
    if (vertexShader)
        glDeleteShader(vertexShader);
}

bool Shader::CompileSources(GLuint shader, const char* const* sources, unsigned int count, Logger& report)
{
    glShaderSource(shader, static_cast<GLsizei>(count), sources, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return true;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    logInfo(log, report);
    return false;
}

bool Shader::LinkAndReport(GLuint program, Logger& report)
{
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok)
        return true;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    logInfo(log, report);
    return false;
}

GLuint Shader::TextureName(const Texture* texture)
{
    return texture ? const_cast<Texture*>(texture)->texId() : 0;
}

bool Shader::compileShader(const char** fragmentSources, const char** vertexSources, unsigned int fragmentCount,
                           unsigned int vertexCount, Logger& log)
{
    fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    if (!CompileSources(fragmentShader, fragmentSources, fragmentCount, log))
        return false;
    vertexShader = glCreateShader(GL_VERTEX_SHADER);
    if (!CompileSources(vertexShader, vertexSources, vertexCount, log))
        return false;
    program = glCreateProgram();
    glAttachShader(program, fragmentShader);
    glAttachShader(program, vertexShader);
    return true;
}

void Shader::linkProgram(Logger& log)
{
    if (!program)
        return;
    linked = LinkAndReport(program, log);
}

GLint Shader::uniformLocation(const char* name) const
{
    return linked ? glGetUniformLocation(program, name) : -1;
}

void Shader::unbind() const
{
    hasLastModel = false;
}

void Shader::setModelMat(const glm::mat4& m) const
{
    if (!linked || (hasLastModel && lastModel == m))
        return;
    glUniformMatrix4fv(modelMatLocation, 1, GL_FALSE, glm::value_ptr(m));
    lastModel = m;
    hasLastModel = true;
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
    if (!linked || !mesh.gpuResident())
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
