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

const GLfloat kCorners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

VpFadingRenderer::VpFadingRenderer(Logger& log)
{
    const char* fragment[] = {Shader::PreludeHighMedium, kFragmentBody};
    const char* vertex[] = {Shader::PreludeHighMedium, kVertexBody};
    fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    const bool fragmentOk = Shader::CompileSources(fragmentShader, fragment, 2, log);
    vertexShader = glCreateShader(GL_VERTEX_SHADER);
    const bool vertexOk = Shader::CompileSources(vertexShader, vertex, 2, log);
    program = glCreateProgram();
    glAttachShader(program, fragmentShader);
    glAttachShader(program, vertexShader);
    glBindAttribLocation(program, 0, "position");
    // Linking shaders that did not compile only repeats their failure.
    linked = fragmentOk && vertexOk && Shader::LinkAndReport(program, log);
    if (linked)
        colorLocation = glGetUniformLocation(program, "color");

    glGenBuffers(1, &quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

VpFadingRenderer::~VpFadingRenderer()
{
    glDeleteBuffers(1, &quadBuffer);
    glDeleteProgram(program);
    glDeleteShader(fragmentShader);
    glDeleteShader(vertexShader);
}

void VpFadingRenderer::draw()
{
    if (!linked)
        return;
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // Arrays a mesh left enabled would point at buffers too short for this quad.
    for (GLuint i = 1; i < 4; ++i)
        glDisableVertexAttribArray(i);
    glUniform4f(colorLocation, ((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                (color & 0xFF) / 255.0f, (color >> 24) / 255.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace tamov
