#pragma once

#include "vis/texture/DdsDecoder.h"
#include "vis/texture/DxtDecoder.h"

#include <vector>

namespace tamov {

struct GlCapabilities;

/// A texture image made fit for one GL context, ready for upload: top mip levels larger than the
/// context takes are dropped, DXT levels are decoded on the CPU when the context has no S3TC, and a
/// texture whose edges are no powers of two keeps one level, clamped to its edges, where the context
/// has neither mip maps nor repeat wrapping for such textures.
/// Decoded pixels are owned here; otherwise image() and uploads() point into the source's pixels,
/// which must then outlive this object. Any one thread at a time: the resource processor's worker
/// prepares, the render thread uploads.
class PreparedTexture {
public:
    enum class Status {
        Ready,     ///< image() and uploads() hold what to upload
        Malformed, ///< the source's data is shorter than its levels need, or its shape is bad
        TooLarge,  ///< no stored level fits the context's largest texture
    };

    /// The layout a DXT format is decoded into when the GPU cannot sample it. Chosen by measured
    /// error and memory (bench/texture_bench.cpp): exact alpha where the format has few alpha
    /// levels, 16 bits a pixel where the colour error stays small.
    static DxtDecoder::Output DecodedOutput(DxtDecoder::Block block);
    /// The DXT block of a GL compressed format; false for other formats.
    static bool BlockOf(unsigned int glFormat, DxtDecoder::Block& block);

    /// Plans (and decodes where needed) source for a context with capabilities; replaces what was
    /// prepared before.
    Status prepare(const TextureImage& source, const GlCapabilities& capabilities);

    const TextureImage& image() const { return m_image; }
    const std::vector<TextureLevel>& uploads() const { return m_uploads; }
    /// Whether the levels were decoded here from DXT.
    bool decoded() const { return !m_decoded.empty(); }
    /// Top levels left out because the context could not take them.
    unsigned int droppedLevels() const { return m_dropped; }
    /// Whether the texture must clamp to its edges (GL_CLAMP_TO_EDGE) and sample level 0 only.
    bool clampedToEdges() const { return m_clamped; }
    /// Bytes the GL texture holds once every upload is done.
    unsigned long long uploadBytes() const;
    /// Bytes held here (the decoded pixels).
    unsigned long long heldBytes() const { return m_decoded.size(); }

private:
    Status decode(const TextureImage& source, const std::vector<TextureLevel>& sourceLevels, DxtDecoder::Block block,
                  unsigned int endLevel);

    TextureImage m_image;
    std::vector<TextureLevel> m_uploads;
    std::vector<unsigned char> m_decoded;
    unsigned int m_dropped = 0;
    bool m_clamped = false;
};

} // namespace tamov
