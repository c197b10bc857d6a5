#pragma once

#include <glm/vec4.hpp>

#include <vector>

namespace tamov {

/// An RGBA image with 8 bits a channel, rows top first, as the DDS writer takes it. Colours are
/// handled as floats from 0 to 1. A plain value; one thread at a time.
class Image {
public:
    Image() = default;
    Image(unsigned int width, unsigned int height, const glm::vec4& fill = glm::vec4(0, 0, 0, 1));

    unsigned int width() const { return m_width; }
    unsigned int height() const { return m_height; }
    const std::vector<unsigned char>& rgba() const { return m_rgba; }

    /// Pixels outside the image are ignored.
    void set(int x, int y, const glm::vec4& color);
    /// The same from bytes, without conversions (imagery read as bytes).
    void setBytes(int x, int y, unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255);
    /// Blends color over the pixel with the given coverage (0 to 1) and color's own alpha.
    void blend(int x, int y, const glm::vec4& color, float coverage = 1.0f);
    /// The pixel, with coordinates wrapped around (the image repeats).
    glm::vec4 at(int x, int y) const;
    /// Bilinear sample at texture coordinates (u right, v down, one unit per image), repeating.
    glm::vec4 sample(float u, float v) const;

    /// The image halved in both directions, averaged in boxes of 2 x 2.
    Image half() const;

    /// The RGB part as a 24-bit BMP file (previews for the page).
    std::vector<unsigned char> bmp() const;

private:
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    std::vector<unsigned char> m_rgba;
};

} // namespace tamov
