/*
 * Draws a frame into an EGL pixel-buffer context and keeps its pixels for writing a PNG. render
 * makes the context current, binds the default framebuffer over the context's size, runs the draw
 * callback, logs GL errors, reads the frame back as BGRA with the top row first, then swaps. The
 * pixels are kept only when every step succeeded, so savePng refuses after a failed or absent
 * render and after resize, which clears them.
 */
#include "plugin/host/native/HeadlessFrame.h"

#include "plugin/host/native/PngWriter.h"

#include "core/base/Logger.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdio>
#include <new>

namespace tamov::host {

namespace {

void logDrawErrors()
{
    // Loops until GL reports no error, with no bound on the count unlike logGlErrors.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(error));
        Logger::Notify(Logger::Error, "GL error after drawing a frame: ");
        Logger::Notify(Logger::Error, code);
        Logger::Notify(Logger::Error, "\n");
    }
}

} // namespace

HeadlessFrame::HeadlessFrame(int width, int height, egl::EglPbufferContext::Sampling sampling)
    : m_context(width, height, sampling)
{
}

bool HeadlessFrame::resize(int width, int height)
{
    // Pixels of the old size must not outlive the resize, so they are cleared even if the resize
    // fails.
    m_pixels.clear();
    return m_context.resize(width, height);
}

bool HeadlessFrame::render(const DrawFunction& draw, egl::ReadBackMethod method)
{
    // Cleared at the start so that any early return leaves no frame to save.
    m_pixels.clear();
    if (!m_context.makeCurrent())
        return false;
    const int w = m_context.width();
    const int h = m_context.height();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    if (draw)
        draw(w, h);
    logDrawErrors();

    std::vector<std::uint8_t> frame;
    try {
        // Four bytes per pixel, multiplied in size_t rather than int; e.g. 192 x 128 gives 98304
        // bytes.
        frame.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    } catch (const std::bad_alloc&) {
        Logger::Notify(Logger::Error, "Frame read-back failed: ");
        Logger::Notify(Logger::Error, "out of memory");
        Logger::Notify(Logger::Error, "\n");
        return false;
    }
    // The frame is read before the swap: a window's back buffer is undefined after one, and the
    // same order serves the pixel buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!egl::readFrameBgraTopFirst(w, h, frame.data(), frame.size(), method)) {
        Logger::Notify(Logger::Error, "Frame read-back failed: ");
        Logger::Notify(Logger::Error, "glReadPixels");
        Logger::Notify(Logger::Error, "\n");
        return false;
    }
    // Swapped only after the read-back, as the comment above requires.
    m_context.swap();
    // The new frame replaces m_pixels only after every step succeeded.
    m_pixels.swap(frame);
    return true;
}

bool HeadlessFrame::savePng(const std::string& path) const
{
    // An empty buffer means no successful render since construction, resize or a failed render.
    if (m_pixels.empty()) {
        Logger::Notify(Logger::Error, "PNG not written, no frame rendered: ");
        Logger::Notify(Logger::Error, path.c_str());
        Logger::Notify(Logger::Error, "\n");
        return false;
    }
    return PngWriter::write(path, width(), height(), m_pixels.data(), PngWriter::Channels::Bgra,
                            PngWriter::Alpha::Opaque);
}

} // namespace tamov::host
