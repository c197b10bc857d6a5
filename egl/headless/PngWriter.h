#pragma once

#include "core/base/Logger.h"

#include <cstdint>
#include <string>

namespace tamov::host {

/// Writes 8-bit four-channel images, top row first, as PNG files. Any thread.
class PngWriter {
public:
    enum class Channels { Bgra, Rgba };
    enum class Alpha {
        Keep,   // as in the pixels
        Opaque, // 255 everywhere, as the page shows a frame (it ignores the surface's alpha)
    };

    /// Writes width x height pixels (width * 4 bytes a row, no padding) to path. Returns false, with
    /// a message to log, for an empty or oversized image or a file that cannot be written.
    static bool write(const std::string& path, int width, int height, const std::uint8_t* pixels, Channels channels,
                      Alpha alpha = Alpha::Keep, Logger& log = Logger::Standard());
};

} // namespace tamov::host
