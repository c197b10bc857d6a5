/*
 * Draws a single colour over the whole viewport. The constructor builds a tiny program that passes
 * clip-space positions straight through and fills with a uniform colour, and it uploads the four
 * corners once to a static buffer. draw then binds both, sets the packed colour and issues one
 * four-vertex strip. If the program failed to link, draw does nothing.
 */
#include "vis/render/VpFadingRenderer.h"

#include "vis/render/Shader.h"

namespace tamov {

namespace {

const char* const kVertexBody = "attribute HIGHP vec2 position;\n"
                                "void main()\n"
                                "{\n"
                                "    gl_Position = vec4(position.xy, 0.0, 1.0);\n"
                                "}\n";

const char* const kFragmentBody = "uniform HIGHP vec4 color;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    gl_FragColor = color;\n"
                                  "}\n";

// Clip-space corners in strip order: bottom-left, bottom-right, top-left, top-right. The strip's
// two triangles cover the full -1..1 square.
const GLfloat kCorners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

VpFadingRenderer::VpFadingRenderer(Logger& log)
{
    const char* fragment[] = {Shader::PreludeHighMedium, kFragmentBody};
    const char* vertex[] = {Shader::PreludeHighMedium, kVertexBody};
    m_program = ShaderProgram({fragment, 2}, {vertex, 2}, {{0, "position"}}, log);
    if (m_program.linked())
        m_colorLocation = m_program.uniform("color");

    glGenBuffers(1, &m_quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

VpFadingRenderer::~VpFadingRenderer()
{
    glDeleteBuffers(1, &m_quadBuffer);
}

void VpFadingRenderer::draw()
{
    if (!m_program.linked())
        return;
    glUseProgram(m_program.name());
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glEnableVertexAttribArray(0);
    // A stride of 8 bytes is two tightly packed floats per corner, matching kCorners.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // Arrays a mesh left enabled would point at buffers too short for this quad.
    for (GLuint i = 1; i < 4; ++i)
        glDisableVertexAttribArray(i);
    // Unpacks 0xAARRGGBB, so 0x80FF0000 sends red 1, green 0, blue 0 and alpha 128/255.
    glUniform4f(m_colorLocation, ((m_color >> 16) & 0xFF) / 255.0f, ((m_color >> 8) & 0xFF) / 255.0f,
                (m_color & 0xFF) / 255.0f, (m_color >> 24) / 255.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace tamov
