/*
 * Decodes S3TC blocks to texels. DecodeBlock decodes the colour half of each block, plus the alpha
 * half that comes first in DXT3 and DXT5 blocks, into 16 RGBA texels. DecodeLevel checks both
 * buffer sizes, then switches on Output once to pick a decodeLevelAs instantiation. That function
 * walks the blocks row by row and stores only the texels inside the level, packing them through
 * storePixel. The size helpers give byte counts in whole blocks.
 */
#include "vis/texture/DxtDecoder.h"

#include <cstdint>
#include <cstring>

namespace tamov {

namespace {

// Reads two bytes little-endian.
unsigned int read16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// A 5:6:5 colour widened to 8 bits per channel, repeating the high bits as GPUs do.
void expand565(unsigned int c, unsigned char* rgb)
{
    // Fills the low bits by repeating the high bits, so 31 becomes 248 | 7 = 255 and 10 becomes 80
    // | 2 = 82.
    const unsigned int r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    rgb[0] = static_cast<unsigned char>(r << 3 | r >> 2);
    rgb[1] = static_cast<unsigned char>(g << 2 | g >> 4);
    rgb[2] = static_cast<unsigned char>(b << 3 | b >> 2);
}

// The colour half of every format. DXT1 alone has a three-colour mode, taken when the first
// endpoint is not above the second; its fourth entry is black, transparent unless the texture has
// no alpha.
void decodeColour(const unsigned char* in, bool dxt1, bool transparentBlack, unsigned char rgba[64])
{
    const unsigned int c0 = read16(in), c1 = read16(in + 2);
    unsigned char palette[4][4];
    expand565(c0, palette[0]);
    expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 255;
    // DXT3 and DXT5 always use four colours. DXT1 uses four only when c0 > c1, so equal endpoints
    // also give three.
    const bool fourColour = !dxt1 || c0 > c1;
    for (int ch = 0; ch < 3; ++ch) {
        const unsigned int a = palette[0][ch], b = palette[1][ch];
        if (fourColour) {
            // Rounded thirds: for a = 255 and b = 0, this gives (510 + 1) / 3 = 170 and (255 + 1)
            // / 3 = 85.
            palette[2][ch] = static_cast<unsigned char>((2 * a + b + 1) / 3);
            palette[3][ch] = static_cast<unsigned char>((a + 2 * b + 1) / 3);
        } else {
            // Rounded midpoint: for 255 and 0, this gives 256 / 2 = 128.
            palette[2][ch] = static_cast<unsigned char>((a + b + 1) / 2);
            palette[3][ch] = 0;
        }
    }
    // Only Dxt1Rgba makes entry 3 transparent; Dxt1Rgb keeps it opaque black.
    if (!fourColour && transparentBlack)
        palette[3][3] = 0;
    // 32 bits of 2-bit indices, with texel 0 in the lowest bits.
    const std::uint32_t bits = std::uint32_t(read16(in + 4)) | std::uint32_t(read16(in + 6)) << 16;
    for (int i = 0; i < 16; ++i)
        std::memcpy(rgba + 4 * i, palette[bits >> (2 * i) & 3], 4);
}

// Two texels per byte, low nibble first. Multiplying by 17 spreads 0 to 15 over 0 to 255: 8 gives
// 136 and 15 gives 255.
void decodeExplicitAlpha(const unsigned char* in, unsigned char rgba[64])
{
    for (int i = 0; i < 16; ++i) {
        const unsigned int nibble = in[i / 2] >> (4 * (i % 2)) & 15;
        rgba[4 * i + 3] = static_cast<unsigned char>(nibble * 17);
    }
}

void decodeInterpolatedAlpha(const unsigned char* in, unsigned char rgba[64])
{
    const unsigned int a0 = in[0], a1 = in[1];
    unsigned char palette[8] = {static_cast<unsigned char>(a0), static_cast<unsigned char>(a1)};
    // For 255 and 0, entry 2 is (6 x 255 + 3) / 7 = 219 and entry 7 is (255 + 3) / 7 = 36. In the
    // else branch, 0 and 255 give entry 2 = (255 + 2) / 5 = 51.
    if (a0 > a1) {
        for (unsigned int i = 1; i < 7; ++i)
            palette[i + 1] = static_cast<unsigned char>(((7 - i) * a0 + i * a1 + 3) / 7);
    } else {
        for (unsigned int i = 1; i < 5; ++i)
            palette[i + 1] = static_cast<unsigned char>(((5 - i) * a0 + i * a1 + 2) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    // Bytes 2 to 7 form 48 bits of 3-bit indices, read little-endian with texel 0 lowest.
    std::uint64_t bits = 0;
    for (int i = 5; i >= 0; --i)
        bits = bits << 8 | in[2 + i];
    for (int i = 0; i < 16; ++i)
        rgba[4 * i + 3] = palette[bits >> (3 * i) & 7];
}

// Rounds an 8-bit channel to bits bits.
unsigned int narrow(unsigned int v, unsigned int bits)
{
    // Rounds v to the nearest of 2^bits levels: 170 to 5 bits is (170 x 31 + 127) / 255 = 21.
    const unsigned int top = (1u << bits) - 1;
    return (v * top + 127) / 255;
}

// One decoded texel in the output layout; a template so that the layout is chosen once per level.
template <DxtDecoder::Output output>
void storePixel(const unsigned char* rgba, unsigned char* out)
{
    if (output == DxtDecoder::Output::Rgba8) {
        std::memcpy(out, rgba, 4);
        return;
    }
    // The 16-bit value is stored in the machine's byte order, as GL reads packed unsigned shorts.
    std::uint16_t packed = 0;
    if (output == DxtDecoder::Output::Rgb565)
        packed = static_cast<std::uint16_t>(narrow(rgba[0], 5) << 11 | narrow(rgba[1], 6) << 5 | narrow(rgba[2], 5));
    else if (output == DxtDecoder::Output::Rgba4444)
        packed = static_cast<std::uint16_t>(narrow(rgba[0], 4) << 12 | narrow(rgba[1], 4) << 8 |
                                            narrow(rgba[2], 4) << 4 | narrow(rgba[3], 4));
    else
        packed = static_cast<std::uint16_t>(narrow(rgba[0], 5) << 11 | narrow(rgba[1], 5) << 6 |
                                            narrow(rgba[2], 5) << 1 | (rgba[3] >= 128 ? 1 : 0));
    std::memcpy(out, &packed, 2);
}

// The blocks of a level into rows of width texels; sizes are checked by the caller.
template <DxtDecoder::Output output>
void decodeLevelAs(DxtDecoder::Block block, const unsigned char* in, unsigned int width, unsigned int height,
                   unsigned char* out)
{
    constexpr unsigned int Edge = DxtDecoder::BlockEdge;
    constexpr unsigned int PixelBytes = output == DxtDecoder::Output::Rgba8 ? 4 : 2;
    const unsigned int blockBytes = DxtDecoder::BlockBytes(block);
    const std::size_t rowBytes = std::size_t(width) * PixelBytes;
    unsigned char rgba[64];
    for (unsigned int by = 0; by < height; by += Edge) {
        // in moves on by one block per block column, including partial edge blocks, so the next
        // row of blocks starts at the right place.
        for (unsigned int bx = 0; bx < width; bx += Edge, in += blockBytes) {
            DxtDecoder::DecodeBlock(block, in, rgba);
            // Both loop bounds stop at the level's edges, so texels of a partial block past width
            // or height are dropped and nothing is written past the last row.
            for (unsigned int y = 0; y < Edge && by + y < height; ++y) {
                unsigned char* row = out + (by + y) * rowBytes + std::size_t(bx) * PixelBytes;
                for (unsigned int x = 0; x < Edge && bx + x < width; ++x)
                    storePixel<output>(rgba + 4 * (Edge * y + x), row + std::size_t(x) * PixelBytes);
            }
        }
    }
}

} // namespace

unsigned int DxtDecoder::BlockBytes(Block block)
{
    return block == Block::Dxt3 || block == Block::Dxt5 ? 16 : 8;
}

unsigned int DxtDecoder::PixelBytes(Output output)
{
    return output == Output::Rgba8 ? 4 : 2;
}

std::size_t DxtDecoder::DecodedSize(unsigned int width, unsigned int height, Output output)
{
    return std::size_t(width) * height * PixelBytes(output);
}

std::size_t DxtDecoder::EncodedSize(unsigned int width, unsigned int height, Block block)
{
    // Edges are rounded up to whole blocks: 5 x 3 is 2 x 1 blocks, or 16 bytes for DXT1.
    const std::size_t blocksX = (std::size_t(width) + BlockEdge - 1) / BlockEdge;
    const std::size_t blocksY = (std::size_t(height) + BlockEdge - 1) / BlockEdge;
    return blocksX * blocksY * BlockBytes(block);
}

void DxtDecoder::DecodeBlock(Block block, const unsigned char* in, unsigned char rgba[64])
{
    // DXT3 and DXT5 keep their colour half at bytes 8 to 15 and always decode it with four
    // colours; the alpha pass then overwrites only channel 3.
    switch (block) {
    case Block::Dxt1Rgb: decodeColour(in, true, false, rgba); break;
    case Block::Dxt1Rgba: decodeColour(in, true, true, rgba); break;
    case Block::Dxt3:
        decodeColour(in + 8, false, false, rgba);
        decodeExplicitAlpha(in, rgba);
        break;
    case Block::Dxt5:
        decodeColour(in + 8, false, false, rgba);
        decodeInterpolatedAlpha(in, rgba);
        break;
    }
}

bool DxtDecoder::DecodeLevel(Block block, const unsigned char* in, std::size_t encodedBytes, unsigned int width,
                             unsigned int height, Output output, unsigned char* out, std::size_t decodedBytes)
{
    // All checks run before any write, so out stays untouched on refusal. Sizes are computed in
    // size_t, so a large width x height does not wrap.
    if (!in || !out || width == 0 || height == 0 || encodedBytes < EncodedSize(width, height, block) ||
        decodedBytes < DecodedSize(width, height, output))
        return false;
    switch (output) {
    case Output::Rgba8: decodeLevelAs<Output::Rgba8>(block, in, width, height, out); break;
    case Output::Rgb565: decodeLevelAs<Output::Rgb565>(block, in, width, height, out); break;
    case Output::Rgba4444: decodeLevelAs<Output::Rgba4444>(block, in, width, height, out); break;
    case Output::Rgba5551: decodeLevelAs<Output::Rgba5551>(block, in, width, height, out); break;
    }
    return true;
}

} // namespace tamov
