#include "vis/render/IdShader.h"

#include "vis/mesh/Mesh.h"

#include <glm/gtc/type_ptr.hpp>

namespace tamov {

namespace {

const char* const kVertexBody = "uniform HIGHP mat4 vpMat;\n"
                                "uniform HIGHP mat4 modelMat;\n"
                                "attribute HIGHP vec3 position;\n"
                                "void main()\n"
                                "{\n"
                                "    gl_Position = vpMat * modelMat * vec4(position, 1.0);\n"
                                "}\n";

// Each channel carries one byte of the index as k / 255, which must come back as exactly k. mediump
// (relative precision 2^-10 at least, so an error of 2^-11 below 1) keeps it well within half a
// step (1 / 510); lowp (absolute precision 2^-8) would not. HIGHP thus may fall back to mediump on
// GPUs without highp in fragment shaders.
const char* const kFragmentBody = "uniform HIGHP vec4 localID;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_FragColor = localID;\n"
                                  "}\n";

} // namespace

IdShader::IdShader(Logger& log)
{
    const char* fragment[] = {Prelude, kFragmentBody};
    const char* vertex[] = {Prelude, kVertexBody};
    build({fragment, 2}, {vertex, 2}, {{0, "position"}}, log);
    m_vpMatLocation = uniformLocation("vpMat");
    m_modelMatLocation = uniformLocation("modelMat");
    m_localIDLocation = uniformLocation("localID");
}

void IdShader::bind(const glm::mat4& vpMat) const
{
    m_hasLastModel = false;
    if (!usable())
        return;
    glUseProgram(programName());
    glUniformMatrix4fv(m_vpMatLocation, 1, GL_FALSE, glm::value_ptr(vpMat));
}

void IdShader::unbind() const
{
    m_hasLastModel = false;
    glUseProgram(0);
}

void IdShader::EncodeIndex(unsigned int index, unsigned char (&rgba)[4])
{
    rgba[0] = static_cast<unsigned char>(index & 0xFF);
    rgba[1] = static_cast<unsigned char>((index >> 8) & 0xFF);
    rgba[2] = static_cast<unsigned char>((index >> 16) & 0xFF);
    rgba[3] = static_cast<unsigned char>(index >> 24);
}

void IdShader::tag(const FeatureInfo& feature, std::vector<FeatureInfo>& pickList) const
{
    unsigned char rgba[4];
    EncodeIndex(static_cast<unsigned int>(pickList.size()), rgba);
    pickList.push_back(feature);
    const GLfloat colour[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
    glUniform4fv(m_localIDLocation, 1, colour);
}

void IdShader::draw(const Mesh* mesh, const FeatureInfo* feature, std::vector<FeatureInfo>* pickList) const
{
    if (!mesh || !pickList || !usable())
        return;
    if (feature && feature->isValid()) {
        tag(*feature, *pickList);
        Shader::draw(mesh);
        return;
    }
    int offset = 0;
    for (const Mesh::Range& range : mesh->ranges()) {
        const int count = range.count > 0 ? range.count : 0;
        tag(range.feature, *pickList);
        drawElements(*mesh, offset, count);
        offset += count;
    }
}

} // namespace tamov
