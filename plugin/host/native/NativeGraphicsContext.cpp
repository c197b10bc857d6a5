#include "plugin/host/native/NativeGraphicsContext.h"

#include "egl/EglPbufferContext.h"
#include "egl/FrameReadBack.h"
#include "plugin/host/egl/Antialiasing.h"
#include "plugin/host/egl/SurfaceGl.h"

#include <GLES2/gl2.h>

#include <limits>

namespace tamov::host {

NativeGraphicsContext::NativeGraphicsContext(Logger& log) : m_log(log)
{
}

NativeGraphicsContext::~NativeGraphicsContext()
{
    release();
}

GraphicsContextFactory NativeGraphicsContext::Factory()
{
    return [](Logger& log) { return std::make_unique<NativeGraphicsContext>(log); };
}

bool NativeGraphicsContext::create(Multisampling multisampling)
{
    release();
    // The pixel-buffer context always comes with a surface; a 1 x 1 one stands in until the first
    // resize gives the window's size.
    const egl::EglPbufferContext::Sampling sampling = multisampling == Multisampling::Preferred
                                                          ? egl::EglPbufferContext::Sampling::Preferred
                                                          : egl::EglPbufferContext::Sampling::None;
    m_context = std::make_unique<egl::EglPbufferContext>(1, 1, sampling, m_log);
    // The renderer is known only once a context is current: a software one (Mesa's llvmpipe here)
    // pays about twice per multisampled frame, so it gets the plain configuration instead.
    if (m_context->samples() > 0 && m_context->makeCurrent()) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!wantsMultisampling(AntialiasRequest::Auto, renderer, -1.0))
            m_context = std::make_unique<egl::EglPbufferContext>(1, 1, egl::EglPbufferContext::Sampling::None, m_log);
    }
    return m_context->hasContext();
}

bool NativeGraphicsContext::resize(std::uint32_t width, std::uint32_t height)
{
    m_width = 0;
    m_height = 0;
    const std::uint32_t limit = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    if (!m_context || width < 1 || height < 1 || width > limit || height > limit)
        return false;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // On failure the pixel buffer falls back to a surface of its own size, which is not the one
    // asked for: it is not used.
    if (!m_context->resize(w, h) || m_context->width() != w || m_context->height() != h)
        return false;
    m_width = w;
    m_height = h;
    return true;
}

bool NativeGraphicsContext::makeCurrent()
{
    return m_context && m_width > 0 && m_context->makeCurrent();
}

void NativeGraphicsContext::bindSurface()
{
    if (m_context && m_width > 0)
        bindSurfaceFramebuffer(static_cast<std::uint32_t>(m_width), static_cast<std::uint32_t>(m_height));
}

bool NativeGraphicsContext::swap()
{
    return m_context && m_width > 0 && m_context->swap();
}

bool NativeGraphicsContext::presentsDirectly() const
{
    // A pixel buffer is seen by nobody: every frame is read back for the page.
    return false;
}

bool NativeGraphicsContext::readBack(std::uint8_t* out, std::size_t outBytes)
{
    if (!m_context || m_width <= 0 || !out)
        return false;
    // The frame is in the default framebuffer, whatever the drawing left bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool ok = egl::readFrameBgraTopFirst(m_width, m_height, out, outBytes);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return ok;
}

void NativeGraphicsContext::logErrors(const char* where)
{
    if (m_context)
        logGlErrors(where, m_log);
}

void NativeGraphicsContext::release()
{
    m_context.reset();
    m_width = 0;
    m_height = 0;
}

int NativeGraphicsContext::samples() const
{
    return m_context ? m_context->samples() : -1;
}

} // namespace tamov::host
