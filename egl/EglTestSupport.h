#pragma once
// Helpers of the tests that draw into an EGL pixel buffer: a flat-colour triangle, pixel look-ups, a
// logger that records and the environment that keeps Mesa's driver loaded.

#include "core/base/Logger.h"
#include "egl/EglPbufferContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace tamov::egl::testing {

/// One pixel in memory order of a BGRA image.
struct Bgra {
    std::uint8_t b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Bgra& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
    bool operator!=(const Bgra& o) const { return !(*this == o); }
};
inline std::ostream& operator<<(std::ostream& out, const Bgra& p)
{
    return out << "bgra(" << int(p.b) << ", " << int(p.g) << ", " << int(p.r) << ", " << int(p.a) << ")";
}

// Channel values k / 255 survive the trip through float colours exactly; red and blue differ in
// both so that a missing red/blue swap shows, and the clear alpha is not 255 so a lost alpha shows.
constexpr Bgra ClearColour{153, 102, 51, 204};
constexpr Bgra TriangleColour{96, 16, 240, 255};

/// The pixel at column x and row y counted from the top of a BGRA image width pixels wide.
inline Bgra pixelAt(const std::vector<std::uint8_t>& image, int width, int x, int y)
{
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return Bgra{image.at(i), image.at(i + 1), image.at(i + 2), image.at(i + 3)};
}

/// Draws flat-coloured triangles given in normalised device coordinates. Needs a current context.
class FlatTriangles {
public:
    FlatTriangles()
    {
        const char* vertexSource = "attribute vec2 position;\n"
                                   "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
        const char* fragmentSource = "precision mediump float;\n"
                                     "uniform vec4 colour;\n"
                                     "void main() { gl_FragColor = colour; }\n";
        m_program = glCreateProgram();
        GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
        glAttachShader(m_program, vs);
        glAttachShader(m_program, fs);
        glBindAttribLocation(m_program, 0, "position");
        glLinkProgram(m_program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked) << "test shader did not link";
    }
    ~FlatTriangles() { glDeleteProgram(m_program); }
    FlatTriangles(const FlatTriangles&) = delete;
    FlatTriangles& operator=(const FlatTriangles&) = delete;

    void draw(const float (&xy)[6], Bgra c) const
    {
        glUseProgram(m_program);
        glUniform4f(glGetUniformLocation(m_program, "colour"), c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, xy);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
    }

private:
    static GLuint compile(GLenum type, const char* source)
    {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        EXPECT_TRUE(compiled) << "test shader did not compile";
        return shader;
    }

    GLuint m_program = 0;
};

inline void clearTo(Bgra c)
{
    glClearColor(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

/// The right-angled triangle filling the upper-left half of the upper-left quadrant.
constexpr float UpperLeftTriangle[6] = {-1.f, 1.f, 0.f, 1.f, -1.f, 0.f};

/// Clears to ClearColour and draws the upper-left triangle in TriangleColour.
inline void drawUpperLeftFrame()
{
    clearTo(ClearColour);
    FlatTriangles().draw(UpperLeftTriangle, TriangleColour);
}

/// Collects what the host code under test is given to report to. One thread.
class RecordingLogger : public Logger {
public:
    void notify(Level, const char* text) override { messages += text; }
    std::string messages;
};

/// Keeps Mesa's driver loaded for the whole test program. Mesa unloads it whenever the last display
/// is terminated, which these tests do on purpose; LeakSanitizer can then no longer name the library
/// behind the driver's own leaks, and the suppressions for Mesa (vis/testing/lsan_mesa.supp) cannot match.
class KeepGlDriverLoaded : public ::testing::Environment {
public:
    void SetUp() override
    {
        EglPbufferContext context(1, 1, EglPbufferContext::Sampling::None);
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void*) {
                if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                return 0;
            },
            nullptr);
    }
};

} // namespace tamov::egl::testing
