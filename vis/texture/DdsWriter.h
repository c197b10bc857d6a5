#pragma once

#include <vector>

namespace tamov {

/// Writes DDS files of the subset the viewer reads (32-bit RGBA, DXT1, DXT5; 2D or cube) with box-
/// filtered mip levels: test data and tools. Pure functions; any thread.
class DdsWriter {
public:
    enum Format { Rgba32, Dxt1, Dxt5 };

    /// faces: 1 image for a 2D texture or 6 (+X, -X, +Y, -Y, +Z, -Z) for a cube map, each width x
    /// height RGBA pixels, rows top first. levels: mip levels to store, 0 for all down to 1 x 1
    /// (more than that are cut to it); each level is box-filtered from the one before. Returns the
    /// file's bytes, or nothing when the arguments describe no image the viewer could read.
    static std::vector<unsigned char> Encode(Format format, unsigned int width, unsigned int height,
                                             const std::vector<std::vector<unsigned char>>& faces,
                                             unsigned int levels = 0);

    /// Halves an RGBA image (odd or 1-pixel edges repeat their last pixel), rounding each average.
    static std::vector<unsigned char> Downsample(const std::vector<unsigned char>& rgba, unsigned int width,
                                                 unsigned int height);

    /// Writes bytes to path; false when the file cannot be written completely.
    static bool WriteFile(const char* path, const std::vector<unsigned char>& bytes);
};

} // namespace tamov
