#include "vis/texture/DdsWriter.h"

#include "vis/texture/DdsDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace tamov {

namespace {

void putWord(std::vector<unsigned char>& out, unsigned int offset, unsigned int value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

unsigned int chainLength(unsigned int width, unsigned int height)
{
    unsigned int n = 0;
    for (; width || height; width /= 2, height /= 2)
        ++n;
    return n;
}

// Appends one level: RGBA as stored, or 4 x 4 blocks with the edge pixels repeated into the padding.
void appendLevel(std::vector<unsigned char>& out, DdsWriter::Format format, const std::vector<unsigned char>& rgba,
                 unsigned int w, unsigned int h)
{
    if (format == DdsWriter::Rgba32) {
        out.insert(out.end(), rgba.begin(), rgba.end());
        return;
    }
    const bool alpha = format == DdsWriter::Dxt5;
    unsigned char block[16 * 4];
    unsigned char encoded[16];
    for (unsigned int by = 0; by < h; by += 4) {
        for (unsigned int bx = 0; bx < w; bx += 4) {
            for (unsigned int y = 0; y < 4; ++y) {
                for (unsigned int x = 0; x < 4; ++x) {
                    const unsigned int sx = std::min(bx + x, w - 1);
                    const unsigned int sy = std::min(by + y, h - 1);
                    std::memcpy(block + 4 * (4 * y + x), &rgba[4 * (size_t(sy) * w + sx)], 4);
                }
            }
            stb_compress_dxt_block(encoded, block, alpha ? 1 : 0, STB_DXT_HIGHQUAL);
            out.insert(out.end(), encoded, encoded + (alpha ? 16 : 8));
        }
    }
}

} // namespace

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
            const unsigned int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const unsigned int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
            for (int c = 0; c < 4; ++c) {
                const unsigned int sum = rgba[4 * (size_t(y0) * width + x0) + c] +
                                         rgba[4 * (size_t(y0) * width + x1) + c] +
                                         rgba[4 * (size_t(y1) * width + x0) + c] +
                                         rgba[4 * (size_t(y1) * width + x1) + c];
                out[4 * (size_t(y) * w + x) + c] = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
    return out;
}

std::vector<unsigned char> DdsWriter::Encode(Format format, unsigned int width, unsigned int height,
                                             const std::vector<std::vector<unsigned char>>& faces, unsigned int levels)
{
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

    const bool compressed = format != Rgba32;
    const unsigned int bitsPerPixel = format == Rgba32 ? 32 : format == Dxt5 ? 8 : 4;
    const unsigned int blockEdge = compressed ? 4 : 1;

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
    putWord(out, 20,
            static_cast<unsigned int>(compressed ? DdsDecoder::LevelSize(width, height, bitsPerPixel, blockEdge)
                                                 : width * 4));
    putWord(out, 28, levels);
    putWord(out, 76, 32);
    if (compressed) {
        putWord(out, 80, 0x4);
        std::memcpy(&out[84], format == Dxt5 ? "DXT5" : "DXT1", 4);
    } else {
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
    if (cube)
        putWord(out, 112, 0x200 | 0xFC00); // cube map with all six faces

    for (const auto& face : faces) {
        std::vector<unsigned char> level = face;
        unsigned int w = width, h = height;
        for (unsigned int i = 0; i < levels; ++i) {
            appendLevel(out, format, level, w, h);
            if (i + 1 < levels) {
                level = Downsample(level, w, h);
                w = std::max(w / 2, 1u);
                h = std::max(h / 2, 1u);
            }
        }
    }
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
    return std::fclose(file) == 0 && written;
}

} // namespace tamov
