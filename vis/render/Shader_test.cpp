#include "vis/render/Shader.h"

#include "vis/render/RenderTestSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamov {
namespace {

using testing::GlTestContext;
using testing::Rgba;

const char* const kVertex = "attribute vec3 position;\n"
                            "uniform mat4 vpMat;\n"
                            "uniform mat4 modelMat;\n"
                            "void main() { gl_Position = vpMat * modelMat * vec4(position, 1.0); }\n";
const char* const kWhite = "void main() { gl_FragColor = vec4(1.0); }\n";

// A program from the test's own sources, built the way every program of the library is.
class RawShader : public Shader {
public:
    RawShader(const char* fragment, const char* vertex, Logger& log = Logger::Standard())
    {
        build({&fragment, 1}, {&vertex, 1}, {{0, "position"}}, log);
        m_vpMatLocation = uniformLocation("vpMat");
        m_modelMatLocation = uniformLocation("modelMat");
    }
    void bind(const glm::mat4& vpMat) const override
    {
        m_hasLastModel = false;
        if (!usable())
            return;
        glUseProgram(programName());
        glUniformMatrix4fv(m_vpMatLocation, 1, GL_FALSE, glm::value_ptr(vpMat));
    }
    void unbind() const override
    {
        Shader::unbind();
        glUseProgram(0);
    }
    GLint modelLocation() const { return m_modelMatLocation; }
};

// What the driver itself says about a source, for comparison with what the library logs.
std::string driverCompileLog(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(length > 0 ? length : 1, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    return log.data();
}

std::string driverLinkLog(const char* fragment, const char* vertex)
{
    const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(fs, 1, &fragment, nullptr);
    glShaderSource(vs, 1, &vertex, nullptr);
    glCompileShader(fs);
    glCompileShader(vs);
    const GLuint program = glCreateProgram();
    glAttachShader(program, fs);
    glAttachShader(program, vs);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(length > 0 ? length : 1, '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteProgram(program);
    glDeleteShader(fs);
    glDeleteShader(vs);
    return log.data();
}

using ShaderTest = testing::RenderTest;

TEST_F(ShaderTest, FailuresLogExactlyTheDriversTextAndLeaveAShaderThatDrawsNothing)
{
    const char* const brokenFragment = "void main() { gl_FragColor = undeclared; }\n";
    const char* const brokenVertex = "attribute vec3 position;\nvoid main() { gl_Position = position; }\n";
    // Varyings of different types in the two stages compile but cannot link.
    const char* const mismatchVertex = "attribute vec3 position;\nvarying vec3 v;\n"
                                       "void main() { v = position; gl_Position = vec4(position, 1.0); }\n";
    const char* const mismatchFragment = "precision mediump float;\nvarying vec4 v;\n"
                                         "void main() { gl_FragColor = v; }\n";
    struct Case {
        const char* what;
        const char* fragment;
        const char* vertex;
        std::string expected;
    };
    const Case cases[] = {
        // the fragment shader is compiled first and stops the build
        {"fragment compile", brokenFragment, brokenVertex, driverCompileLog(GL_FRAGMENT_SHADER, brokenFragment)},
        // a broken vertex shader after a good fragment shader
        {"vertex compile", kWhite, brokenVertex, driverCompileLog(GL_VERTEX_SHADER, brokenVertex)},
        // both compile, the program's own log is reported
        {"link", mismatchFragment, mismatchVertex, driverLinkLog(mismatchFragment, mismatchVertex)},
    };
    std::unique_ptr<Mesh> quad = testing::QuadMesh(-1, -1, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.expected.empty()) << "the driver gives no text to compare with";
        testing::CaptureLogger logger;
        RawShader shader(c.fragment, c.vertex, logger);
        EXPECT_EQ(c.expected, logger.text());
        EXPECT_FALSE(shader.usable());

        // No exception, no GL error (the fixture checks), no pixels.
        quad->setup();
        shader.bind(glm::mat4(1.0f));
        shader.setModelMat(glm::mat4(1.0f));
        shader.draw(quad.get());
        shader.unbind();
        EXPECT_EQ(Rgba(), GlTestContext::readPixel(32, 32));
    }
}

TEST_F(ShaderTest, ModelMatrixIsSentOnlyWhenItChangedSinceTheLastBind)
{
    // The quad covers the left half of the view; the model matrices move it right or not at all.
    std::unique_ptr<Mesh> quad = testing::QuadMesh(-1, -1, 0, 1);
    const glm::mat4 stay(1.0f);
    const glm::mat4 right = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    RawShader shader(kWhite, kVertex);
    ASSERT_TRUE(shader.usable());
    quad->setup();
    auto drawnLeft = [&]() {
        glClear(GL_COLOR_BUFFER_BIT);
        shader.draw(quad.get());
        return GlTestContext::readPixel(16, 32).r == 255;
    };
    // Someone else overwrites the uniform behind the shader's back: only an upload undoes that.
    auto overwrite = [&](const glm::mat4& m) {
        glUniformMatrix4fv(shader.modelLocation(), 1, GL_FALSE, glm::value_ptr(m));
    };

    shader.bind(glm::mat4(1.0f));
    shader.setModelMat(stay);
    EXPECT_TRUE(drawnLeft());
    overwrite(right);
    shader.setModelMat(stay); // the same matrix again: nothing is sent
    EXPECT_FALSE(drawnLeft()) << "an equal matrix was uploaded again";
    shader.setModelMat(right);
    shader.setModelMat(stay); // a different one is sent
    EXPECT_TRUE(drawnLeft());

    shader.unbind();
    shader.bind(glm::mat4(1.0f));
    overwrite(right);
    shader.setModelMat(stay); // after unbind and bind the cache is forgotten
    EXPECT_TRUE(drawnLeft()) << "the matrix cached before unbind was trusted";
    shader.unbind();
}

TEST_F(ShaderTest, MeshesNotOnTheGpuDrawNothing)
{
    // Without buffers GL would read the index offset as a client address (a crash, not a picture).
    RawShader shader(kWhite, kVertex);
    Mesh pending;
    const float positions[9] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    const unsigned int indices[3] = {0, 1, 2};
    pending.setVertexData(Position, 3, positions);
    pending.setIndices(1, indices);
    pending.optimize(nullptr);
    pending.setup();
    shader.bind(glm::mat4(1.0f));
    shader.setModelMat(glm::mat4(1.0f));
    shader.draw(&pending);
    shader.unbind();
    EXPECT_EQ(Rgba(), GlTestContext::readPixel(8, 8));
}

} // namespace
} // namespace tamov
