/*
 * Runs one headless frame: make the pixel-buffer context current, bind the default framebuffer
 * with a full viewport, call the caller's draw, log the GL errors it left, read the surface back
 * as BGRA top row first, then swap. The read goes into a fresh buffer that replaces the kept frame
 * only on success. Both resize and render drop the old frame first, so pixels() is either empty or
 * matches the current size, which savePng relies on.
 */
#include "egl/headless/HeadlessFrame.h"

#include "egl/headless/PngWriter.h"

#include "core/base/Logger.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdio>
#include <new>

namespace tamov::host {

namespace {

void logDrawErrors(Logger& log)
{
    // GL can hold several error flags at once, so this loops until none is left; GL_INVALID_ENUM,
    // for one, is logged as "0x0500".
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(error));
        log.error("GL error after drawing a frame: ");
        log.error(code);
        log.error("\n");
    }
}

} // namespace

HeadlessFrame::HeadlessFrame(int width, int height, egl::EglPbufferContext::Sampling sampling, Logger& log)
    : m_log(log), m_context(width, height, sampling, log)
{
}

bool HeadlessFrame::resize(int width, int height)
{
    // Cleared before resizing, even if the resize fails, so a frame of the old size is never saved
    // under the new width() and height().
    m_pixels.clear();
    return m_context.resize(width, height);
}

bool HeadlessFrame::render(const DrawFunction& draw, egl::ReadBackMethod method)
{
    // Cleared first so that every false return below leaves no frame behind.
    m_pixels.clear();
    if (!m_context.makeCurrent())
        return false;
    const int w = m_context.width();
    const int h = m_context.height();
    // Binding here means the draw starts on the surface whatever the previous frame left bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    if (draw)
        draw(w, h);
    logDrawErrors(m_log);

    std::vector<std::uint8_t> frame;
    try {
        // Multiplied in size_t so a large surface cannot overflow int; 640 x 480 gives 1228800
        // bytes.
        frame.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    } catch (const std::bad_alloc&) {
        m_log.error("Frame read-back failed: ");
        m_log.error("out of memory");
        m_log.error("\n");
        return false;
    }
    // The frame is read before the swap: a window's back buffer is undefined after one, and the
    // same order serves the pixel buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!egl::readFrameBgraTopFirst(w, h, frame.data(), frame.size(), method)) {
        m_log.error("Frame read-back failed: ");
        m_log.error("glReadPixels");
        m_log.error("\n");
        return false;
    }
    // The swap only happens after a successful read, and the buffer is swapped into m_pixels
    // rather than copied.
    m_context.swap();
    m_pixels.swap(frame);
    return true;
}

bool HeadlessFrame::savePng(const std::string& path) const
{
    if (m_pixels.empty()) {
        m_log.error("PNG not written, no frame rendered: ");
        m_log.error(path.c_str());
        m_log.error("\n");
        return false;
    }
    // The size comes from the context, which matches m_pixels because resize clears the frame.
    return PngWriter::write(path, width(), height(), m_pixels.data(), PngWriter::Channels::Bgra,
                            PngWriter::Alpha::Opaque, m_log);
}

} // namespace tamov::host
