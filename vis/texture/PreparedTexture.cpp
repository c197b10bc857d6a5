/*
 * Makes a decoded texture image fit one GL context and records what to upload. prepare() clears
 * the previous result and plans every face and level with DdsDecoder::PlanLevels. It then drops
 * top levels wider or taller than the context allows, and keeps a single level when the edges are
 * no powers of two and the context has no mip maps for them. A DXT source on a context without
 * S3TC goes to decode(), which writes the kept levels into m_decoded and plans uploads over that
 * buffer. Otherwise the source's own levels are kept, renumbered so the first kept level is 0, and
 * they still point into the source's pixels.
 */
#include "vis/texture/PreparedTexture.h"

#include "vis/render/GlCapabilities.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>

namespace tamov {

namespace {

// Decoded textures stay far below what the offsets of TextureLevel can address.
constexpr unsigned long long MaxDecodedBytes = 0x7FFFFFFFull;

// The GL format, pixel type and bits per pixel that a decoded output layout is uploaded with.
struct GlLayout {
    unsigned int format;
    unsigned int type;
    unsigned int bitsPerPixel;
};

bool isPowerOfTwo(unsigned int edge)
{
    // Clearing the lowest set bit leaves zero only for a single set bit: 16 & 15 == 0, but 12 & 11
    // == 8. Zero is excluded explicitly.
    return edge != 0 && (edge & (edge - 1)) == 0;
}

GlLayout layoutOf(DxtDecoder::Output output)
{
    switch (output) {
    case DxtDecoder::Output::Rgb565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16};
    case DxtDecoder::Output::Rgba4444: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16};
    case DxtDecoder::Output::Rgba5551: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16};
    case DxtDecoder::Output::Rgba8: break;
    }
    // Rgba8, and any value outside the enum, take the byte layout.
    return {GL_RGBA, GL_UNSIGNED_BYTE, 32};
}

} // namespace

DxtDecoder::Output PreparedTexture::DecodedOutput(DxtDecoder::Block block)
{
    switch (block) {
    // Endpoints are 5:6:5 already; only the interpolated colours lose a little.
    case DxtDecoder::Block::Dxt1Rgb: return DxtDecoder::Output::Rgb565;
    // The one alpha bit fits exactly; green loses its sixth bit.
    case DxtDecoder::Block::Dxt1Rgba: return DxtDecoder::Output::Rgba5551;
    // Four bits of colour would band gradients visibly: full bytes.
    case DxtDecoder::Block::Dxt3:
    case DxtDecoder::Block::Dxt5: return DxtDecoder::Output::Rgba8;
    }
    // Reached only for values outside the enum.
    return DxtDecoder::Output::Rgba8;
}

bool PreparedTexture::BlockOf(unsigned int glFormat, DxtDecoder::Block& block)
{
    switch (glFormat) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: block = DxtDecoder::Block::Dxt1Rgb; return true;
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: block = DxtDecoder::Block::Dxt1Rgba; return true;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: block = DxtDecoder::Block::Dxt3; return true;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: block = DxtDecoder::Block::Dxt5; return true;
    // block is left untouched when the format is not DXT.
    default: return false;
    }
}

unsigned long long PreparedTexture::uploadBytes() const
{
    unsigned long long bytes = 0;
    // Sums every planned upload, each cube face and level included; a 16 x 16 DXT1 chain gives 128
    // + 32 + 8 + 8 + 8.
    for (const TextureLevel& u : m_uploads)
        bytes += u.size;
    return bytes;
}

PreparedTexture::Status PreparedTexture::prepare(const TextureImage& source, const GlCapabilities& capabilities)
{
    // Resetting first means that a failed prepare leaves no uploads behind. m_dropped, though,
    // keeps the count reached when the result is TooLarge.
    m_image = TextureImage();
    m_uploads.clear();
    m_decoded.clear();
    m_dropped = 0;
    m_clamped = false;

    std::vector<TextureLevel> levels;
    if (!DdsDecoder::PlanLevels(source, levels))
        return Status::Malformed;

    // Top levels the context cannot take go; the first kept level must be one the file stores, as
    // the levels made up below the stored ones only repeat the last stored level's bytes.
    const unsigned int maxEdge = source.cube ? capabilities.maxCubeMapSize : capabilities.maxTextureSize;
    // A level count of 0 is treated as one stored level.
    const unsigned int stored = std::max(source.levels, 1u);
    unsigned int width = source.width, height = source.height;
    // Halves both edges, never below 1, until they fit. A 32 edge with a largest size of 8 goes
    // 32, 16, 8, so m_dropped ends at 2.
    while (m_dropped < stored && (width > maxEdge || height > maxEdge)) {
        ++m_dropped;
        width = std::max(width / 2, 1u);
        height = std::max(height / 2, 1u);
    }
    // Every stored level is too large, so nothing that the file really holds can be uploaded.
    if (m_dropped == stored)
        return Status::TooLarge;
    // Levels from endLevel on are not uploaded.
    unsigned int endLevel = ~0u;
    // Tested on the edges left after dropping: a 24 edge halved once to 12 gets clamped.
    m_clamped = !capabilities.npotMipmaps && (!isPowerOfTwo(width) || !isPowerOfTwo(height));
    if (m_clamped)
        endLevel = m_dropped + 1;

    DxtDecoder::Block block;
    // A compressed format that BlockOf does not know is passed on as it is.
    if (source.compressed && !capabilities.s3tc && BlockOf(source.format, block))
        return decode(source, levels, block, std::min(endLevel, stored));

    // The copy keeps source's pixel pointer, so the uploads below refer into the source's buffer.
    m_image = source;
    m_image.width = width;
    m_image.height = height;
    m_image.levels = std::min(endLevel, stored) - m_dropped;
    // u is a copy, so renumbering leaves levels intact. With 2 dropped, stored level 2 becomes
    // level 0.
    for (TextureLevel u : levels) {
        if (u.level < m_dropped || u.level >= endLevel)
            continue;
        u.level -= m_dropped;
        m_uploads.push_back(u);
    }
    return Status::Ready;
}

PreparedTexture::Status PreparedTexture::decode(const TextureImage& source, const std::vector<TextureLevel>& levels,
                                                DxtDecoder::Block block, unsigned int endLevel)
{
    const DxtDecoder::Output output = DecodedOutput(block);
    auto kept = [&](const TextureLevel& u) { return u.level >= m_dropped && u.level < endLevel; };

    // The total is summed in 64 bits before anything is allocated, so an oversized texture costs
    // no memory.
    unsigned long long total = 0;
    for (const TextureLevel& u : levels)
        if (kept(u))
            total += DxtDecoder::DecodedSize(u.width, u.height, output);
    // The cap also keeps the size cast into pixelBytes below from truncating.
    if (total > MaxDecodedBytes)
        return Status::TooLarge;
    // Sized once, so the pointers taken into it stay valid while the levels are written.
    m_decoded.resize(static_cast<std::size_t>(total));

    std::size_t at = 0;
    for (const TextureLevel& u : levels) {
        if (!kept(u))
            continue;
        const std::size_t bytes = DxtDecoder::DecodedSize(u.width, u.height, output);
        // Each kept level is decoded from its own offset and size in the source into the next free
        // span of m_decoded.
        if (!DxtDecoder::DecodeLevel(block, source.pixels + u.offset, u.size, u.width, u.height, output,
                                     m_decoded.data() + at, bytes)) {
            // Clearing makes decoded() report false after a failure.
            m_decoded.clear();
            return Status::Malformed;
        }
        at += bytes;
    }

    const GlLayout layout = layoutOf(output);
    TextureImage& image = m_image;
    // Shifting by m_dropped matches the halving loop in prepare, with the same floor of 1.
    image.width = std::max(source.width >> m_dropped, 1u);
    image.height = std::max(source.height >> m_dropped, 1u);
    image.format = layout.format;
    image.pixelType = layout.type;
    image.compressed = false;
    image.bitsPerPixel = layout.bitsPerPixel;
    // An uncompressed image counts in single pixels rather than blocks.
    image.blockEdge = 1;
    image.levels = endLevel - m_dropped;
    image.cube = source.cube;
    image.pixels = m_decoded.data();
    image.pixelBytes = static_cast<unsigned int>(m_decoded.size());
    // The uploads are planned anew over the decoded buffer, so their offsets come from
    // PlanLevels's layout of the uncompressed image.
    if (!DdsDecoder::PlanLevels(image, m_uploads)) {
        m_decoded.clear();
        // The image is reset along with the pixels, so it never points into freed memory.
        image = TextureImage();
        return Status::Malformed;
    }
    return Status::Ready;
}

} // namespace tamov
