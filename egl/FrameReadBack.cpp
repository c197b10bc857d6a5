#include "egl/FrameReadBack.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tamov::egl {

namespace {

constexpr const char* BgraExtension = "GL_EXT_read_format_bgra";
constexpr const char* ReverseRowsExtension = "GL_ANGLE_pack_reverse_row_order";

void swapRedAndBlue(std::uint8_t* pixels, std::size_t bytes)
{
    for (std::size_t i = 0; i + 3 < bytes; i += 4)
        std::swap(pixels[i], pixels[i + 2]);
}

void flipRows(std::uint8_t* pixels, std::size_t rowBytes, int rows)
{
    for (int top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
}

bool isEs3OrLater()
{
    // Every ES context reports GL_VERSION as "OpenGL ES N.M ...".
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    constexpr char prefix[] = "OpenGL ES ";
    if (!version || std::strncmp(version, prefix, sizeof prefix - 1) != 0)
        return false;
    const char major = version[sizeof prefix - 1];
    return major >= '3' && major <= '9';
}

// Mesa's glReadPixels on a multisampled pixel buffer returns single samples, not their average
// (measured: no blended pixel along an edge that a resolving blit shows blended). So a
// multisampled read framebuffer is first resolved into a plain one, which is then read. This needs
// glBlitFramebuffer (ES 3.0); without it, or when the blit fails, the framebuffer is read as it is.
// All bindings and the state the blit depends on are put back afterwards.
class MultisampleResolve {
public:
    MultisampleResolve(int width, int height)
    {
        if (!isEs3OrLater())
            return;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        // Sample counts are queried of the draw framebuffer.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_read));
        GLint sampleBuffers = 0;
        glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
        if (sampleBuffers == 0)
            return;

        GLint renderbuffer = 0;
        GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

        glGenRenderbuffers(1, &m_colour);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &m_resolved);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolved);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
        // The blit obeys the scissor test, and the colour mask may apply to it: open both.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        const bool blitted = glGetError() == GL_NO_ERROR;

        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_draw));
        if (blitted)
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolved);
    }

    ~MultisampleResolve()
    {
        if (m_resolved == 0)
            return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_read));
        glDeleteFramebuffers(1, &m_resolved);
        glDeleteRenderbuffers(1, &m_colour);
    }

    MultisampleResolve(const MultisampleResolve&) = delete;
    MultisampleResolve& operator=(const MultisampleResolve&) = delete;

private:
    GLint m_read = 0;
    GLint m_draw = 0;
    GLuint m_resolved = 0;
    GLuint m_colour = 0;
};

} // namespace

bool hasGlExtension(const char* name)
{
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all || !name || !*name)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name)) {
        const bool startsWord = p == all || p[-1] == ' ';
        const bool endsWord = p[length] == ' ' || p[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool readFrameBgraTopFirst(int width, int height, std::uint8_t* out, std::size_t outBytes, ReadBackMethod method)
{
    if (width < 1 || height < 1 || !out)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (outBytes / rowBytes < static_cast<std::size_t>(height))
        return false;

    const bool reverseRowsKnown = hasGlExtension(ReverseRowsExtension);
    const bool bgra = method.bgra && hasGlExtension(BgraExtension);
    const bool reverseRows = method.reverseRows && reverseRowsKnown;

    while (glGetError() != GL_NO_ERROR) {
    }
    // Pack state belongs to everyone reading this context (picking reads single pixels, tests read
    // bottom first): set it for this read only.
    GLint oldAlignment = 4;
    GLint oldReverseRows = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (reverseRowsKnown) {
        glGetIntegerv(GL_PACK_REVERSE_ROW_ORDER_ANGLE, &oldReverseRows);
        glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, reverseRows ? 1 : 0);
    }
    bool readOk = false;
    {
        MultisampleResolve resolve(width, height);
        glReadPixels(0, 0, width, height, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, out);
        readOk = glGetError() == GL_NO_ERROR;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, oldAlignment);
    if (reverseRowsKnown)
        glPixelStorei(GL_PACK_REVERSE_ROW_ORDER_ANGLE, oldReverseRows);
    if (!readOk)
        return false;

    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
    if (!bgra)
        swapRedAndBlue(out, bytes);
    if (!reverseRows)
        flipRows(out, rowBytes, height);
    return true;
}

} // namespace tamov::egl
