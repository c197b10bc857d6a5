#include "plugin/host/egl/SurfaceGl.h"

#include "core/base/Logger.h"

#include <GLES2/gl2.h>

#include <cstdio>

namespace tamov::host {

void bindSurfaceFramebuffer(std::uint32_t width, std::uint32_t height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

void logGlErrors(const char* where, Logger& log)
{
    // Bounded: a context that is lost may report an error on every call.
    for (int i = 0; i < 16; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            return;
        char text[96];
        std::snprintf(text, sizeof text, "GL error 0x%04x %s.\n", static_cast<unsigned>(error), where);
        log.error(text);
    }
}

} // namespace tamov::host
