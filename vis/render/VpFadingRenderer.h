#pragma once

#include "vis/render/ShaderProgram.h"

#include <GLES2/gl2.h>

namespace tamov {

class Logger;

/// Covers the whole viewport with one translucent colour (show-motion fades). Main (GL) thread only.
class VpFadingRenderer {
public:
    /// Black with alpha 1/255: practically invisible.
    static constexpr unsigned int DefaultColor = 0x01000000;

    /// A program that does not build is reported to log, the viewer's.
    explicit VpFadingRenderer(Logger& log);
    ~VpFadingRenderer();

    VpFadingRenderer(const VpFadingRenderer&) = delete;
    VpFadingRenderer& operator=(const VpFadingRenderer&) = delete;

    /// argb packed as 0xAARRGGBB.
    void setFadingColor(unsigned int argb) { m_color = argb; }
    void resetColor() { m_color = DefaultColor; }
    unsigned int fadingColor() const { return m_color; }
    /// The colour over the viewport; leaves the program, buffer and attribute array bound. Blending
    /// and depth state are the caller's.
    void draw();

private:
    ShaderProgram m_program;
    unsigned int m_color = DefaultColor;
    GLint m_colorLocation = -1;
    GLuint m_quadBuffer = 0;
};

} // namespace tamov
