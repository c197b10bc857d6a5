#pragma once

#include <vector>

namespace tamov {

/// Writes DDS files of the subset the viewer reads (32-bit RGBA, DXT1, DXT5; 2D or cube) with box-
/// filtered mip levels: test data and tools. Pure functions; any thread.
class DdsWriter {
public:
    enum Format { Rgba32, Dxt1, Dxt5 };

    /// How long the DXT encoder (stb_dxt) searches each block's two colours: Refined runs its
    /// high-quality refinement on every level, RefinedTop on level 0 only (the smaller levels are
    /// seen from afar, where their blocks' error hardly shows), Quick on none.
    /// RangeFit encodes DXT1 by the bounding box of each block's colours (Bc1RangeFit), the others
    /// with stb_dxt (DXT5 always).
    enum class Effort { Quick, RefinedTop, Refined, RangeFit };
    /// The effort that the import and tools use. texture_bench's BM_DxtEncode weighs them against
    /// stb_dxt refined on every level: range fit takes 0.54x its time on a photo with the same error
    /// (0.99x), 0.84x on a map with 1.01x; stb_dxt's quick mode 0.93x with 1.02x.
    static constexpr Effort DefaultEffort = Effort::RangeFit;

    /// One level of a mip chain: width x height RGBA pixels, rows top first.
    struct Level {
        unsigned int width = 0;
        unsigned int height = 0;
        std::vector<unsigned char> rgba;
    };

    /// faces: 1 image for a 2D texture or 6 (+X, -X, +Y, -Y, +Z, -Z) for a cube map, each width x
    /// height RGBA pixels, rows top first. levels: mip levels to store, 0 for all down to 1 x 1
    /// (more than that are cut to it); each level is box-filtered from the one before. Returns the
    /// file's bytes, or nothing when the arguments describe no image the viewer could read.
    static std::vector<unsigned char> Encode(Format format, unsigned int width, unsigned int height,
                                             const std::vector<std::vector<unsigned char>>& faces,
                                             unsigned int levels = 0, Effort effort = DefaultEffort);

    /// A 2D texture of the levels of chain as MipChain makes them (each half the one before, from
    /// level 0): for callers that use the chain for more than the file. Nothing when chain is empty
    /// or not such a chain.
    static std::vector<unsigned char> EncodeChain(Format format, const std::vector<Level>& chain,
                                                  Effort effort = DefaultEffort);

    /// The image (width x height RGBA pixels) as level 0 and levels box-filtered from it
    /// (Downsample), levels in all (0 for all down to 1 x 1). Empty when the image is empty or
    /// shorter than its size says.
    static std::vector<Level> MipChain(std::vector<unsigned char> rgba, unsigned int width, unsigned int height,
                                       unsigned int levels = 0);

    /// Halves an RGBA image (odd or 1-pixel edges repeat their last pixel), rounding each average.
    static std::vector<unsigned char> Downsample(const std::vector<unsigned char>& rgba, unsigned int width,
                                                 unsigned int height);

    /// Writes bytes to path; false when the file cannot be written completely.
    static bool WriteFile(const char* path, const std::vector<unsigned char>& bytes);
};

} // namespace tamov
