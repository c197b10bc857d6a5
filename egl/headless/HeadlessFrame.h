#pragma once

#include "egl/EglPbufferContext.h"
#include "egl/FrameReadBack.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tamov::host {

/// Renders frames without a window: an EGL pixel buffer of a given size, a caller's draw function,
/// and the finished image in memory (BGRA, top row first, as the plug-in copies it into the page)
/// or in a PNG file. Thread: the one thread that creates it, as it owns a GL context.
class HeadlessFrame {
public:
    /// Draws one frame of width x height into the bound default framebuffer.
    using DrawFunction = std::function<void(int width, int height)>;

    /// What fails (set-up, a frame, a PNG) is reported to log, which must outlive the frame.
    HeadlessFrame(int width, int height,
                  egl::EglPbufferContext::Sampling sampling = egl::EglPbufferContext::Sampling::Preferred,
                  Logger& log = Logger::Standard());

    /// The context and its surface exist; width() and height() tell the size the surface got.
    bool isValid() const { return m_context.isValid(); }
    /// Resizes the surface as EglPbufferContext::resize does and forgets the last frame.
    bool resize(int width, int height);
    int width() const { return m_context.width(); }
    int height() const { return m_context.height(); }

    /// One frame: make the context current, bind the default framebuffer with a full viewport, draw,
    /// read back from the default framebuffer (whatever draw left bound), swap. GL errors left by draw
    /// are logged. False, with no frame kept, when the context or the read-back fails.
    bool render(const DrawFunction& draw, egl::ReadBackMethod method = egl::ReadBackMethod());

    /// The last frame: width() * height() * 4 bytes, BGRA, top row first; empty before the first.
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }

    /// Writes the last frame as an opaque PNG (the page ignores the surface's alpha too).
    /// False without a frame or when the file cannot be written.
    bool savePng(const std::string& path) const;

    egl::EglPbufferContext& context() { return m_context; }

private:
    Logger& m_log;
    egl::EglPbufferContext m_context;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace tamov::host
