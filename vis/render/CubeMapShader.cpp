/*
 * Builds the sky program that samples a cube-map texture along the direction each vertex carries.
 * It swaps y and z so that a z-up scene reads a y-up cube map. Binding, unbinding and texture
 * setting go through SkyShader's shared helpers with the cube-map target.
 */
#include "vis/render/CubeMapShader.h"

namespace tamov {

namespace {

// Cube maps are y-up, the scene is z-up.
const char* const kVertexBody = "uniform HIGHP mat4 vpMat;\n"
                                "attribute HIGHP vec3 position;\n"
                                "attribute HIGHP vec3 uvw;\n"
                                "varying HIGHP vec3 v_uvw;\n"
                                "void main()\n"
                                "{\n"
                                "    v_uvw = uvw.xzy;\n"
                                "    gl_Position = vpMat * vec4(position, 1.0);\n"
                                "}\n";

// The interpolated direction does not need normalizing, because textureCube uses only its
// direction.
const char* const kFragmentBody = "uniform samplerCube skyMap;\n"
                                  "varying HIGHP vec3 v_uvw;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_FragColor = textureCube(skyMap, v_uvw);\n"
                                  "}\n";

} // namespace

CubeMapShader::CubeMapShader(Logger& log)
{
    const char* fragment[] = {Prelude, kFragmentBody};
    const char* vertex[] = {PreludeHighMedium, kVertexBody};
    // Attribute indices 0 and 1 are the ones the header promises for position and uvw.
    build({fragment, 2}, {vertex, 2}, {{0, "position"}, {1, "uvw"}}, log);
    m_vpMatLocation = uniformLocation("vpMat");
    m_skyMapLocation = uniformLocation("skyMap");
}

void CubeMapShader::bind(const glm::mat4& vpMat) const
{
    // The same path as other sky shaders, but with the texture bound to the cube-map target.
    bindOn(GL_TEXTURE_CUBE_MAP, vpMat);
}

void CubeMapShader::unbind() const
{
    unbindFrom(GL_TEXTURE_CUBE_MAP);
}

void CubeMapShader::setMaterial(const Texture* texture) const
{
    setMaterialOn(GL_TEXTURE_CUBE_MAP, texture);
}

} // namespace tamov
