/*
 * Holds an 8-bit RGBA pixel buffer, rows top first, and converts between it and float colours
 * clamped to 0..1. The writers (set, setBytes, blend) drop pixels outside the image, while the
 * readers (at, sample) wrap coordinates so the image tiles. half hands the buffer to the DDS
 * writer's downsampler, and bmp serialises the RGB channels as an uncompressed 24-bit bitmap.
 */
#include "Image.h"

#include "vis/texture/DdsWriter.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>

namespace tamov {

namespace {

// Clamps to 0..1 and rounds to nearest, so 0.5 becomes 128 and 1.2 becomes 255.
unsigned char toByte(float v)
{
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// A modulo that stays non-negative: wrap(-1, 4) gives -1 % 4 = -1, then 3. n must not be zero.
int wrap(int i, unsigned int n)
{
    const int m = static_cast<int>(n);
    const int r = i % m;
    return r < 0 ? r + m : r;
}

// Appends the low bytes of value, least significant first.
void putLittleEndian(std::vector<unsigned char>& out, unsigned int value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

} // namespace

// Every pixel starts as the fill colour; the default fill is opaque black.
Image::Image(unsigned int width, unsigned int height, const glm::vec4& fill)
    : m_width(width), m_height(height), m_rgba(static_cast<size_t>(width) * height * 4)
{
    const unsigned char c[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
    for (size_t i = 0; i < m_rgba.size(); i += 4)
        std::copy(c, c + 4, m_rgba.begin() + static_cast<std::ptrdiff_t>(i));
}

void Image::set(int x, int y, const glm::vec4& color)
{
    if (x < 0 || y < 0 || x >= static_cast<int>(m_width) || y >= static_cast<int>(m_height))
        return;
    unsigned char* p = &m_rgba[4 * (static_cast<size_t>(y) * m_width + static_cast<size_t>(x))];
    p[0] = toByte(color.r);
    p[1] = toByte(color.g);
    p[2] = toByte(color.b);
    p[3] = toByte(color.a);
}

void Image::setBytes(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    if (x < 0 || y < 0 || x >= static_cast<int>(m_width) || y >= static_cast<int>(m_height))
        return;
    unsigned char* p = &m_rgba[4 * (static_cast<size_t>(y) * m_width + static_cast<size_t>(x))];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// Source-over compositing on straight (non-premultiplied) colour: a = color.a * coverage, out
// alpha = a + under.a * (1 - a), and the colour mix is divided back by out alpha. Opaque red at
// coverage 0.5 over opaque blue gives alpha 1 and colour (0.5, 0, 0.5).
void Image::blend(int x, int y, const glm::vec4& color, float coverage)
{
    if (x < 0 || y < 0 || x >= static_cast<int>(m_width) || y >= static_cast<int>(m_height))
        return;
    const float a = std::clamp(color.a * coverage, 0.0f, 1.0f);
    const glm::vec4 under = at(x, y);
    const float outAlpha = a + under.a * (1.0f - a);
    glm::vec4 out(glm::vec3(color) * a + glm::vec3(under) * under.a * (1.0f - a), outAlpha);
    // When both layers are fully transparent the division is skipped, leaving zero colour rather
    // than NaN.
    if (outAlpha > 0.0f)
        out = glm::vec4(glm::vec3(out) / outAlpha, outAlpha);
    set(x, y, out);
}

glm::vec4 Image::at(int x, int y) const
{
    // Both coordinates wrap, so at(-1, 0) reads the last pixel of the first row.
    const unsigned char* p = &m_rgba[4 * (static_cast<size_t>(wrap(y, m_height)) * m_width + wrap(x, m_width))];
    return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

glm::vec4 Image::sample(float u, float v) const
{
    // The half-pixel shift puts pixel centres at (i + 0.5) / size, so u = 0 falls halfway between
    // the last and first columns and is blended across the wrap.
    const float x = u * static_cast<float>(m_width) - 0.5f, y = v * static_cast<float>(m_height) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const glm::vec4 top = at(ix, iy) * (1.0f - tx) + at(ix + 1, iy) * tx;
    const glm::vec4 bottom = at(ix, iy + 1) * (1.0f - tx) + at(ix + 1, iy + 1) * tx;
    return top * (1.0f - ty) + bottom * ty;
}

// Odd sizes round down but never below 1, so a 5 x 1 image becomes 2 x 1.
Image Image::half() const
{
    Image out;
    out.m_rgba = DdsWriter::Downsample(m_rgba, m_width, m_height);
    out.m_width = std::max(m_width / 2, 1u);
    out.m_height = std::max(m_height / 2, 1u);
    return out;
}

std::vector<unsigned char> Image::bmp() const
{
    // BMP rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    const unsigned int stride = (m_width * 3 + 3) & ~3u;
    const unsigned int pixels = stride * m_height;
    std::vector<unsigned char> out;
    // 54 is the 14-byte file header plus the 40-byte info header.
    out.reserve(54 + pixels);
    out.push_back('B');
    out.push_back('M');
    putLittleEndian(out, 54 + pixels, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 54, 4);
    putLittleEndian(out, 40, 4); // header size
    putLittleEndian(out, m_width, 4);
    putLittleEndian(out, m_height, 4); // positive: rows bottom first
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 24, 2);
    putLittleEndian(out, 0, 4); // no compression
    putLittleEndian(out, pixels, 4);
    putLittleEndian(out, 2835, 4); // 72 dots per inch
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    // Rows go out last first, and each pixel as B, G, R; alpha is dropped.
    for (unsigned int row = m_height; row-- > 0;) {
        const unsigned char* p = &m_rgba[4 * static_cast<size_t>(row) * m_width];
        for (unsigned int x = 0; x < m_width; ++x, p += 4) {
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        // Pads the row with zero bytes up to the stride.
        out.resize(out.size() + (stride - m_width * 3), 0);
    }
    return out;
}

} // namespace tamov
