#pragma once

#include <GLES2/gl2.h>

#include <glm/mat4x4.hpp>

namespace tamov {

class Logger;
class Mesh;
class Texture;

/// One linked GLSL ES 1.00 program with its uniform locations: binds, unbinds and draws meshes laid
/// out by Mesh::setup. A program that failed to compile or link logs the driver's text once and
/// then draws nothing. Main (GL) thread only.
class Shader {
public:
    /// Start of every source: HIGHP, MEDIUMP and LOWP are precision qualifiers under GL ES and
    /// nothing elsewhere.
    static const char* const Prelude;
    /// The same without LOWP, for the sky vertex sources, the sprites and the fading.
    static const char* const PreludeHighMedium;

    Shader() = default;
    virtual ~Shader();

    // Owns GL objects.
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    virtual void bind(const glm::mat4& vpMat) const = 0;
    /// Forgets the cached model matrix; subclasses also stop using the program.
    virtual void unbind() const;
    /// Sends m to "modelMat" unless it is the matrix sent last since bind or unbind.
    virtual void setModelMat(const glm::mat4& m) const;
    /// The whole mesh: indexed when it has triangles, else its vertices as triangles. The mesh
    /// must be set up (Mesh::setup); one that is not on the GPU draws nothing.
    virtual void draw(const Mesh* mesh) const;

    /// Whether the program compiled and linked.
    bool usable() const { return linked; }
    GLuint programName() const { return program; }

    /// Compiles count strings (concatenated in order) into shader; false, with the driver's log
    /// text reported to log at level 1, when compilation fails.
    static bool CompileSources(GLuint shader, const char* const* sources, unsigned int count, Logger& log);
    /// Links program; false, with the driver's log text reported to log at level 1, when linking
    /// fails.
    static bool LinkAndReport(GLuint program, Logger& log);
    /// The GL name of a texture, uploading it on first ask (which is why it takes a const object:
    /// the upload is a cache side effect, invisible to the texture's users). 0 for null.
    static GLuint TextureName(const Texture* texture);

protected:
    /// One source string per shader, fragment first: compiles both and attaches them to a new
    /// program. The subclass then binds attributes, calls linkProgram() and looks up uniforms.
    Shader(const char** fragmentSources, const char** vertexSources, Logger& log);

    /// As the constructor, with several strings per shader. False when either fails to compile
    /// (no program is created then).
    bool compileShader(const char** fragmentSources, const char** vertexSources, unsigned int fragmentCount,
                       unsigned int vertexCount, Logger& log);
    /// Links the program, if there is one.
    void linkProgram(Logger& log);
    /// uniform location, or -1 when the program is not usable.
    GLint uniformLocation(const char* name) const;

    /// count elements (index positions, or vertices without indices) from position first, clamped
    /// to what the mesh holds: ranges from a damaged file must not make GL read past its buffers.
    void drawElements(const Mesh& mesh, int first, int count) const;
    /// Elements the mesh draws in total.
    static int ElementCount(const Mesh& mesh);

    mutable bool hasLastModel = false;
    mutable glm::mat4 lastModel{1.0f};
    GLuint fragmentShader = 0;
    GLuint vertexShader = 0;
    GLuint program = 0;
    GLint vpMatLocation = 0;
    GLint modelMatLocation = 0;
    bool linked = false;
};

} // namespace tamov
