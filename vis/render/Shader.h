#pragma once

#include "vis/render/ShaderProgram.h"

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
    /// nothing elsewhere. HIGHP is mediump in fragment shaders of a GPU without highp there.
    static const char* const Prelude;
    /// The same without LOWP, for the sky vertex sources, the sprites and the fading.
    static const char* const PreludeHighMedium;
    /// Put before a fragment shader's sources when the GPU has no highp floats there (ShaderProgram
    /// does): HIGHP then falls back to mediump. Vertex shaders keep highp, which every GPU has there.
    static const char* const FragmentWithoutHighp;
    /// Put before the vertex shader's sources in the same case: a uniform declared in both stages
    /// must have one precision in both, so such uniforms are declared SHAREDP, mediump in both then.
    static const char* const VertexBesideFragmentWithoutHighp;

    Shader() = default;
    virtual ~Shader() = default;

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
    bool usable() const { return m_program.linked(); }
    GLuint programName() const { return m_program.name(); }

    /// The GL name of a texture, uploading it on first ask (which is why it takes a const object:
    /// the upload is a cache side effect, invisible to the texture's users). 0 for null.
    static GLuint TextureName(const Texture* texture);

protected:
    /// Builds the program (see ShaderProgram); the subclass then looks up its uniforms.
    void build(ShaderSources fragment, ShaderSources vertex, const std::vector<AttributeBinding>& attributes,
               Logger& log);
    /// uniform location, or -1 when the program is not usable.
    GLint uniformLocation(const char* name) const;

    /// count elements (index positions, or vertices without indices) from position first, clamped
    /// to what the mesh holds: ranges from a damaged file must not make GL read past its buffers.
    void drawElements(const Mesh& mesh, int first, int count) const;
    /// Elements the mesh draws in total.
    static int ElementCount(const Mesh& mesh);

    mutable bool m_hasLastModel = false;
    mutable glm::mat4 m_lastModel{1.0f};
    GLint m_vpMatLocation = 0;
    GLint m_modelMatLocation = 0;

private:
    ShaderProgram m_program;
};

} // namespace tamov
