/*
 * Builds DDS files of 32-bit RGBA, DXT1 or DXT5 texels, for a 2D texture or a cube of six square
 * faces. Encode checks the faces and clamps the level count, writes the header, then gives each
 * face its own mip chain from MipChain, box-filtered by Downsample, and stores the faces one after
 * another. EncodeChain writes a caller's chain after checking that each level halves the one
 * before. appendChain and appendLevel turn each level into bytes: copied RGBA, or 4 x 4 blocks
 * packed by EncodeBc1RangeFit or stb_dxt. WriteFile only writes the bytes out.
 */
#include "vis/texture/DdsWriter.h"

#include "vis/texture/Bc1RangeFit.h"
#include "vis/texture/DdsDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace tamov {

namespace {

// Stores value little-endian over four bytes that must already exist in out: 124 becomes 7C 00 00
// 00.
void putWord(std::vector<unsigned char>& out, unsigned int offset, unsigned int value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Counts halvings until both edges reach 0, which equals the number of levels down to 1 x 1. For 4
// x 4: (4,4), (2,2), (1,1) gives 3. For 8 x 2: (8,2), (4,1), (2,0), (1,0) gives 4.
unsigned int chainLength(unsigned int width, unsigned int height)
{
    unsigned int n = 0;
    for (; width || height; width /= 2, height /= 2)
        ++n;
    return n;
}

// Appends one level: RGBA as stored, or 4 x 4 blocks with the edge pixels repeated into the padding.
void appendLevel(std::vector<unsigned char>& out, DdsWriter::Format format, const std::vector<unsigned char>& rgba,
                 unsigned int w, unsigned int h, bool refined, bool rangeFit)
{
    // Uncompressed levels are copied whole; the callers have already checked each level's size.
    if (format == DdsWriter::Rgba32) {
        out.insert(out.end(), rgba.begin(), rgba.end());
        return;
    }
    // DXT5 blocks carry an alpha half and take 16 bytes; DXT1 blocks take 8.
    const bool alpha = format == DdsWriter::Dxt5;
    unsigned char block[16 * 4];
    unsigned char encoded[16];
    for (unsigned int by = 0; by < h; by += 4) {
        for (unsigned int bx = 0; bx < w; bx += 4) {
            for (unsigned int y = 0; y < 4; ++y) {
                for (unsigned int x = 0; x < 4; ++x) {
                    // Clamping repeats the last column and row into a partial block. For width 6,
                    // the block at bx 4 with x 3 reads column min(7, 5) = 5.
                    const unsigned int sx = std::min(bx + x, w - 1);
                    const unsigned int sy = std::min(by + y, h - 1);
                    std::memcpy(block + 4 * (4 * y + x), &rgba[4 * (size_t(sy) * w + sx)], 4);
                }
            }
            // Range fit applies only to DXT1; DXT5 always goes through stb_dxt, as do the Quick
            // and refined efforts.
            if (rangeFit && !alpha)
                EncodeBc1RangeFit(block, encoded);
            else
                stb_compress_dxt_block(encoded, block, alpha ? 1 : 0, refined ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL);
            out.insert(out.end(), encoded, encoded + (alpha ? 16 : 8));
        }
    }
}

} // namespace

// Empty when an edge is 0 or rgba holds fewer than width x height x 4 bytes. Otherwise each edge
// is halved, rounding down and never below 1.
std::vector<unsigned char> DdsWriter::Downsample(const std::vector<unsigned char>& rgba, unsigned int width,
                                                 unsigned int height)
{
    if (width == 0 || height == 0 || rgba.size() < size_t(width) * height * 4)
        return {};
    const unsigned int w = std::max(width / 2, 1u);
    const unsigned int h = std::max(height / 2, 1u);
    std::vector<unsigned char> out(size_t(w) * h * 4);
    for (unsigned int y = 0; y < h; ++y) {
        for (unsigned int x = 0; x < w; ++x) {
            // Clamping handles odd and 1-pixel edges. For width 3, w is 1 and x 0 averages columns
            // 0 and 1, leaving column 2 out. For width 1, both x0 and x1 are 0.
            const unsigned int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const unsigned int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            for (int c = 0; c < 4; ++c) {
                const unsigned int sum = rgba[4 * (size_t(y0) * width + x0) + c] +
                                         rgba[4 * (size_t(y0) * width + x1) + c] +
                                         rgba[4 * (size_t(y1) * width + x0) + c] +
                                         rgba[4 * (size_t(y1) * width + x1) + c];
                // Adding 2 rounds the average of four to the nearest value: 255, 0, 0, 0 gives 257
                // / 4 = 64.
                out[4 * (size_t(y) * w + x) + c] = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
    return out;
}

namespace {

// The header of a file of levels mip levels of width x height pixels, one face or a cube's six.
std::vector<unsigned char> header(DdsWriter::Format format, unsigned int width, unsigned int height,
                                  unsigned int levels, bool cube)
{
    // DXT1 uses 4 bits per pixel and DXT5 uses 8, both in 4 x 4 blocks; RGBA uses 32 bits per
    // pixel, one pixel at a time.
    const bool compressed = format != DdsWriter::Rgba32;
    const unsigned int bitsPerPixel = format == DdsWriter::Rgba32 ? 32 : format == DdsWriter::Dxt5 ? 8 : 4;
    const unsigned int blockEdge = compressed ? 4 : 1;

    // The header starts zero-filled, so any field not set below stays 0.
    std::vector<unsigned char> out(DdsDecoder::HeaderSize, 0);
    std::memcpy(out.data(), "DDS ", 4);
    putWord(out, 4, 124);
    unsigned int flags = 0x1 | 0x2 | 0x4 | 0x1000; // caps, height, width, pixel format
    flags |= compressed ? 0x80000 : 0x8;           // linear size or pitch
    if (levels > 1)
        flags |= 0x20000; // mip-map count
    putWord(out, 8, flags);
    putWord(out, 12, height);
    putWord(out, 16, width);
    // Compressed files store the byte size of level 0, taken from DdsDecoder::LevelSize.
    // Uncompressed files store the row pitch, for example 8 for width 2.
    putWord(out, 20,
            static_cast<unsigned int>(compressed ? DdsDecoder::LevelSize(width, height, bitsPerPixel, blockEdge)
                                                 : width * 4));
    // The level count is written even when there is only one level; only the flag that marks it
    // depends on levels > 1.
    putWord(out, 28, levels);
    putWord(out, 76, 32);
    if (compressed) {
        putWord(out, 80, 0x4);
        std::memcpy(&out[84], format == DdsWriter::Dxt5 ? "DXT5" : "DXT1", 4);
    } else {
        // With the masks below, the four bytes of each texel are read as R, G, B, A in memory
        // order, matching the RGBA rows that appendLevel copies.
        putWord(out, 80, 0x40 | 0x1); // RGB with alpha
        putWord(out, 88, 32);
        putWord(out, 92, 0x000000FF);
        putWord(out, 96, 0x0000FF00);
        putWord(out, 100, 0x00FF0000);
        putWord(out, 104, 0xFF000000);
    }
    unsigned int caps = 0x1000; // texture
    if (levels > 1 || cube)
        caps |= 0x8; // complex
    if (levels > 1)
        caps |= 0x400000; // mip map
    putWord(out, 108, caps);
    // Cube files are marked as holding all six faces, matching the six chains that Encode appends.
    if (cube)
        putWord(out, 112, 0x200 | 0xFC00); // cube map with all six faces
    return out;
}

// Refinement is on for every level with Refined, only on level 0 with RefinedTop, and never with
// Quick or RangeFit.
void appendChain(std::vector<unsigned char>& out, DdsWriter::Format format, const std::vector<DdsWriter::Level>& chain,
                 DdsWriter::Effort effort)
{
    for (std::size_t i = 0; i < chain.size(); ++i)
        appendLevel(out, format, chain[i].rgba, chain[i].width, chain[i].height,
                    effort == DdsWriter::Effort::Refined || (effort == DdsWriter::Effort::RefinedTop && i == 0),
                    effort == DdsWriter::Effort::RangeFit);
}

} // namespace

// rgba is taken by value and moved into level 0. levels is clamped like in Encode, and each
// further level is downsampled from the one just added.
std::vector<DdsWriter::Level> DdsWriter::MipChain(std::vector<unsigned char> rgba, unsigned int width,
                                                  unsigned int height, unsigned int levels)
{
    if (width == 0 || height == 0 || rgba.size() < size_t(width) * height * 4)
        return {};
    const unsigned int length = chainLength(width, height);
    if (levels == 0 || levels > length)
        levels = length;
    std::vector<Level> chain;
    chain.reserve(levels);
    chain.push_back(Level{width, height, std::move(rgba)});
    while (chain.size() < levels) {
        // last is read only while next is built, before push_back can move the vector's elements.
        const Level& last = chain.back();
        Level next{std::max(last.width / 2, 1u), std::max(last.height / 2, 1u),
                   Downsample(last.rgba, last.width, last.height)};
        chain.push_back(std::move(next));
    }
    return chain;
}

std::vector<unsigned char> DdsWriter::EncodeChain(Format format, const std::vector<Level>& chain, Effort effort)
{
    // Rejects an empty chain, a zero or oversized level 0, or more levels than the chain down to 1
    // x 1 can have.
    if (chain.empty() || chain[0].width == 0 || chain[0].height == 0 || chain[0].width > DdsDecoder::MaxEdge ||
        chain[0].height > DdsDecoder::MaxEdge || chain.size() > chainLength(chain[0].width, chain[0].height))
        return {};
    unsigned int w = chain[0].width, h = chain[0].height;
    // Each level must have exactly the halved size (rounded down, at least 1) and exactly w x h x
    // 4 bytes, as MipChain makes them.
    for (const Level& level : chain) {
        if (level.width != w || level.height != h || level.rgba.size() != size_t(w) * h * 4)
            return {};
        w = std::max(w / 2, 1u);
        h = std::max(h / 2, 1u);
    }
    std::vector<unsigned char> out = header(format, chain[0].width, chain[0].height,
                                            static_cast<unsigned int>(chain.size()), false);
    appendChain(out, format, chain, effort);
    return out;
}

std::vector<unsigned char> DdsWriter::Encode(Format format, unsigned int width, unsigned int height,
                                             const std::vector<std::vector<unsigned char>>& faces, unsigned int levels,
                                             Effort effort)
{
    // Six faces make a cube and must be square; any count other than 1 or 6 is refused.
    const bool cube = faces.size() == 6;
    if ((faces.size() != 1 && !cube) || width == 0 || height == 0 || width > DdsDecoder::MaxEdge ||
        height > DdsDecoder::MaxEdge || (cube && width != height))
        return {};
    for (const auto& face : faces)
        if (face.size() != size_t(width) * height * 4)
            return {};
    const unsigned int chain = chainLength(width, height);
    if (levels == 0 || levels > chain)
        levels = chain;
    std::vector<unsigned char> out = header(format, width, height, levels, cube);
    // face is copied into MipChain's by-value parameter, so the caller's faces stay unchanged.
    for (const auto& face : faces)
        appendChain(out, format, MipChain(face, width, height, levels), effort);
    return out;
}

bool DdsWriter::WriteFile(const char* path, const std::vector<unsigned char>& bytes)
{
    if (!path)
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs before the written test, so the file is closed even after a short write. A
    // failed close also counts as failure.
    return std::fclose(file) == 0 && written;
}

} // namespace tamov
