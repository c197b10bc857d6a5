/*
 * Builds and drives the shader that draws the sky sphere. The vertex stage transforms each
 * position by vpMat and passes its uv on, and the fragment stage samples the 2D skyMap at that uv.
 * Binding, unbinding and texture changes go through SkyShader on GL_TEXTURE_2D.
 */
#include "vis/render/SphereMapShader.h"

#include "vis/mesh/Mesh.h"

namespace tamov {

namespace {

const char* const kVertexBody = "uniform HIGHP mat4 vpMat;\n"
                                "attribute HIGHP vec3 position;\n"
                                "attribute HIGHP vec2 uv;\n"
                                "varying MEDIUMP vec2 v_uv;\n"
                                "void main()\n"
                                "{\n"
                                "    v_uv = uv;\n"
                                "    gl_Position = vpMat * vec4(position, 1.0);\n"
                                "}\n";

const char* const kFragmentBody = "uniform sampler2D skyMap;\n"
                                  "varying MEDIUMP vec2 v_uv;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_FragColor = texture2D(skyMap, v_uv);\n"
                                  "}\n";

} // namespace

SphereMapShader::SphereMapShader(Logger& log)
{
    const char* fragment[] = {Prelude, kFragmentBody};
    const char* vertex[] = {PreludeHighMedium, kVertexBody};
    // Binds position to attribute 0 and uv to attribute 3; the uniform locations are read after
    // the build.
    build({fragment, 2}, {vertex, 2}, {{0, "position"}, {3, "uv"}}, log);
    m_vpMatLocation = uniformLocation("vpMat");
    m_skyMapLocation = uniformLocation("skyMap");
}

void SphereMapShader::bind(const glm::mat4& vpMat) const
{
    bindOn(GL_TEXTURE_2D, vpMat);
}

void SphereMapShader::unbind() const
{
    unbindFrom(GL_TEXTURE_2D);
}

void SphereMapShader::setMaterial(const Texture* texture) const
{
    setMaterialOn(GL_TEXTURE_2D, texture);
}

void SphereMapShader::draw(const Mesh* mesh) const
{
    // A mesh without indices has nothing to draw here.
    if (!mesh || mesh->getTriCount() == 0)
        return;
    // Each triangle takes three indices, so 3 x triCount indices from offset 0 cover the whole
    // mesh.
    drawElements(*mesh, 0, 3 * mesh->getTriCount());
}

} // namespace tamov
