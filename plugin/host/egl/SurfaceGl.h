#pragma once

#include <cstdint>

namespace tamov {
class Logger;
}

namespace tamov::host {

// The GL calls the native and the web graphics context share. The thread whose context is current.

/// Binds the default framebuffer (the surface) and sets the viewport over its width x height pixels.
void bindSurfaceFramebuffer(std::uint32_t width, std::uint32_t height);

/// Logs to log and drops the errors GL has collected, each as "GL error 0x.... <where>.".
void logGlErrors(const char* where, Logger& log);

} // namespace tamov::host
