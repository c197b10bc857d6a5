/*
 * Defines the precision preludes and the behaviour every program shares: building through
 * ShaderProgram, looking up uniforms, caching the model matrix last sent, and drawing meshes. A
 * subclass calls build, then uniformLocation for its own uniforms, and stores the view-projection
 * and model locations in the protected fields. Its bind clears the model cache, and the base
 * unbind clears it too. draw hands the whole mesh to drawElements. drawElements rejects unusable
 * programs, meshes not on the GPU and out-of-range requests, then uses glDrawArrays for meshes
 * without triangles and Mesh::drawTriangles for indexed ones.
 */
#include "vis/render/Shader.h"

#include "vis/mesh/Mesh.h"
#include "vis/texture/Texture.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tamov {

// What both preludes say of HIGHP and SHAREDP under GL ES; HIGHP_IS_MEDIUMP and SHAREDP_IS_MEDIUMP:
// see FragmentWithoutHighp. A macro, to join string literals at compile time.
#define TAMO_GLES_HIGH_PRECISION                                                                                       \
    "#ifdef HIGHP_IS_MEDIUMP\n"                                                                                        \
    "#define HIGHP mediump\n"                                                                                          \
    "#else\n"                                                                                                          \
    "#define HIGHP highp\n"                                                                                            \
    "#endif\n"                                                                                                         \
    "#if defined(HIGHP_IS_MEDIUMP) || defined(SHAREDP_IS_MEDIUMP)\n"                                                   \
    "#define SHAREDP mediump\n"                                                                                        \
    "#else\n"                                                                                                          \
    "#define SHAREDP highp\n"                                                                                          \
    "#endif\n"

// Under GL ES the macro supplies HIGHP and SHAREDP, and MEDIUMP and LOWP map to their qualifiers.
// Elsewhere all four are defined empty, so a declaration such as "HIGHP float x" compiles as plain
// "float x".
const char* const Shader::Prelude = "#ifdef GL_ES\n" TAMO_GLES_HIGH_PRECISION "#define MEDIUMP mediump\n"
                                    "#define LOWP lowp\n"
                                    "#else\n"
                                    "#define HIGHP\n"
                                    "#define SHAREDP\n"
                                    "#define MEDIUMP\n"
                                    "#define LOWP\n"
                                    "#endif\n";

// Identical to Prelude except that LOWP is defined in neither branch.
const char* const Shader::PreludeHighMedium = "#ifdef GL_ES\n" TAMO_GLES_HIGH_PRECISION "#define MEDIUMP mediump\n"
                                              "#else\n"
                                              "#define HIGHP\n"
                                              "#define SHAREDP\n"
                                              "#define MEDIUMP\n"
                                              "#endif\n";

#undef TAMO_GLES_HIGH_PRECISION

// These defines must precede the preludes in the source list, because the prelude's #ifdef tests
// them; ShaderProgram puts them first.
const char* const Shader::FragmentWithoutHighp = "#define HIGHP_IS_MEDIUMP 1\n";
const char* const Shader::VertexBesideFragmentWithoutHighp = "#define SHAREDP_IS_MEDIUMP 1\n";

GLuint Shader::TextureName(const Texture* texture)
{
    // The const_cast is needed because texId may upload the texture. A null pointer yields 0,
    // which SkyRenderer reads as not ready.
    return texture ? const_cast<Texture*>(texture)->texId() : 0;
}

void Shader::build(ShaderSources fragment, ShaderSources vertex, const std::vector<AttributeBinding>& attributes,
                   Logger& log)
{
    // Move assignment releases any earlier program's GL objects before taking the new ones. A
    // failed build leaves the program unlinked, so usable() turns false.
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
    // An unusable program is never bound, so nothing is uploaded. The comparison is exact glm
    // equality, so a matrix that differs in any element is sent again.
    if (!usable() || (m_hasLastModel && m_lastModel == m))
        return;
    glUniformMatrix4fv(m_modelMatLocation, 1, GL_FALSE, glm::value_ptr(m));
    m_lastModel = m;
    m_hasLastModel = true;
}

int Shader::ElementCount(const Mesh& mesh)
{
    // For example, 4 triangles give 12 index positions, while a mesh with no triangles and 6
    // vertices gives 6, drawn as 2 triangles.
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
    // For example, with a total of 12, first 9 and count 6 are clamped to 3 elements; first 12 or
    // a negative first draws nothing.
    if (first < 0 || count <= 0 || first >= total)
        return;
    count = std::min(count, total - first);
    // Without triangles, first and count are vertex numbers.
    if (mesh.getTriCount() == 0) {
        glDrawArrays(GL_TRIANGLES, first, count);
        return;
    }
    // For indexed meshes, first and count are index positions; a mesh with triangles but no index
    // data draws nothing.
    if (mesh.indexBytes() == 0)
        return;
    mesh.drawTriangles(first, count);
}

} // namespace tamov
