/*
 * Compiles and links one GL program from a fragment and a vertex stage, then reports each
 * failure's driver text through the Logger. When GlCapabilities reports no fragment highp, each
 * stage's sources get a precision define placed first. The constructor returns at the first failed
 * step with m_linked false. Objects created up to that point stay owned and are deleted by
 * release, which runs on destruction and before move assignment. Moves transfer the names and zero
 * them in the source, so exactly one owner deletes each object.
 */
#include "vis/render/ShaderProgram.h"

#include "core/base/Logger.h"
#include "vis/render/GlCapabilities.h"
#include "vis/render/Shader.h"

#include <algorithm>
#include <utility>

namespace tamov {

namespace {

// Whether the status of a shader or program is set; when not, the driver's text about it is logged.
// getValue and getText are the glGet...iv and glGet...InfoLog functions of its kind.
template <typename GetValue, typename GetText>
bool succeeded(GLuint object, GLenum status, GetValue getValue, GetText getText, Logger& report)
{
    GLint ok = GL_FALSE;
    getValue(object, status, &ok);
    if (ok)
        return true;
    GLint length = 0;
    getValue(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminator. A length of 0 still gets a one-byte buffer, so
    // log[0] can always be read.
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)), '\0');
    getText(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // A failure with an empty driver log reports nothing but still returns false.
    if (log[0] != '\0')
        report.error(log.data());
    return false;
}

// count strings, concatenated in order.
bool compileSources(GLuint shader, const char* const* sources, unsigned int count, Logger& report)
{
    glShaderSource(shader, static_cast<GLsizei>(count), sources, nullptr);
    glCompileShader(shader);
    return succeeded(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, report);
}

// The sources with define (when not null) before them.
std::vector<const char*> withDefine(const char* define, ShaderSources sources)
{
    std::vector<const char*> out;
    if (define)
        out.push_back(define);
    out.insert(out.end(), sources.strings, sources.strings + sources.count);
    return out;
}

bool linkAndReport(GLuint program, Logger& report)
{
    glLinkProgram(program);
    return succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, report);
}

} // namespace

ShaderProgram::ShaderProgram(ShaderSources fragment, ShaderSources vertex,
                             const std::vector<AttributeBinding>& attributes, Logger& log)
{
    m_fragment = glCreateShader(GL_FRAGMENT_SHADER);
    // Without highp in fragment shaders the preludes make HIGHP mean mediump there.
    const bool highp = GlCapabilities::Current().fragmentHighp;
    // Both stages read the same flag, so the two defines are added together or not at all. This
    // keeps uniforms declared SHAREDP at one precision across both stages.
    const std::vector<const char*> fragmentSources = withDefine(highp ? nullptr : Shader::FragmentWithoutHighp,
                                                                fragment);
    // A fragment failure returns before the vertex shader exists, so m_vertex and m_program stay 0
    // and name() returns 0.
    if (!compileSources(m_fragment, fragmentSources.data(), static_cast<unsigned int>(fragmentSources.size()), log))
        return;
    m_vertex = glCreateShader(GL_VERTEX_SHADER);
    const std::vector<const char*> vertexSources = withDefine(
        highp ? nullptr : Shader::VertexBesideFragmentWithoutHighp, vertex);
    // A vertex failure returns before any program is created.
    if (!compileSources(m_vertex, vertexSources.data(), static_cast<unsigned int>(vertexSources.size()), log))
        return;
    m_program = glCreateProgram();
    glAttachShader(m_program, m_fragment);
    glAttachShader(m_program, m_vertex);
    // Attribute locations take effect only at link time, so binding must come before
    // glLinkProgram.
    for (const AttributeBinding& attribute : attributes)
        glBindAttribLocation(m_program, attribute.location, attribute.name);
    // The shaders stay attached and owned; release deletes the program first, then both shaders.
    m_linked = linkAndReport(m_program, log);
}

ShaderProgram::~ShaderProgram()
{
    release();
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : m_fragment(std::exchange(other.m_fragment, 0)), m_vertex(std::exchange(other.m_vertex, 0)),
      m_program(std::exchange(other.m_program, 0)), m_linked(std::exchange(other.m_linked, false))
{
}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept
{
    // Without this check, a self-move would release the very objects it is about to take.
    if (this != &other) {
        release();
        m_fragment = std::exchange(other.m_fragment, 0);
        m_vertex = std::exchange(other.m_vertex, 0);
        m_program = std::exchange(other.m_program, 0);
        m_linked = std::exchange(other.m_linked, false);
    }
    return *this;
}

void ShaderProgram::release()
{
    if (m_program)
        glDeleteProgram(m_program);
    if (m_fragment)
        glDeleteShader(m_fragment);
    if (m_vertex)
        glDeleteShader(m_vertex);
    // Zeroing lets the destructor run after a move or a second release without deleting anything
    // twice.
    m_program = m_fragment = m_vertex = 0;
    m_linked = false;
}

GLint ShaderProgram::uniform(const char* name) const
{
    // Returning -1 for an unlinked program avoids querying program 0 or a program that failed to
    // link.
    return m_linked ? glGetUniformLocation(m_program, name) : -1;
}

} // namespace tamov
