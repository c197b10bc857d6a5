#pragma once

#include <GLES2/gl2.h>

#include <vector>

namespace tamov {

class Logger;

/// The source strings of one shader stage, concatenated in order.
struct ShaderSources {
    const char* const* strings = nullptr;
    unsigned int count = 0;
};

/// An attribute name and the location it is bound to before linking.
struct AttributeBinding {
    GLuint location;
    const char* name;
};

/// One GL program built from a fragment and a vertex shader for the context in force
/// (GlCapabilities::Current, see Shader::FragmentWithoutHighp): compiles the fragment stage first and
/// stops at the first stage that fails, binds the attribute locations, links, and sends the
/// driver's text of a failure to the log given. Owns its program and shader objects.
/// Main (GL) thread only, with the context current from construction to destruction.
class ShaderProgram {
public:
    /// No program: not linked, name 0.
    ShaderProgram() = default;
    ShaderProgram(ShaderSources fragment, ShaderSources vertex, const std::vector<AttributeBinding>& attributes,
                  Logger& log);
    ~ShaderProgram();

    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;

    /// Whether both stages compiled and the program linked.
    bool linked() const { return m_linked; }
    /// The GL program name; 0 when a stage failed to compile.
    GLuint name() const { return m_program; }
    /// The uniform's location, or -1 when the program is not linked.
    GLint uniform(const char* name) const;

private:
    void release();

    GLuint m_fragment = 0;
    GLuint m_vertex = 0;
    GLuint m_program = 0;
    bool m_linked = false;
};

} // namespace tamov
