#include "vis/texture/Bc1RangeFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tamov {

namespace {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

std::uint16_t to565(const Rgb& c)
{
    // Rounding by truncation is exact for these non-negative values; lround's library call made
    // the whole encoder a third slower.
    auto q = [](float v, int levels) {
        // NOLINTNEXTLINE(bugprone-incorrect-roundings)
        return static_cast<std::uint16_t>(std::clamp(v, 0.0f, 255.0f) * (float(levels) / 255.0f) + 0.5f);
    };
    return static_cast<std::uint16_t>(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
}

// The colour a decoder makes of a 565 endpoint.
Rgb from565(std::uint16_t c)
{
    const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
    return {float(r << 3 | r >> 2), float(g << 2 | g >> 4), float(b << 3 | b >> 2)};
}

// Each pixel's position along the line from c0 to c1 in thirds (0 to 3), as BC1 indices (0 is c0,
// 1 is c1, 2 and 3 the thirds between). Four-colour mode: c0 > c1.
std::uint32_t indicesAlong(const Rgb* pixels, std::uint16_t c0, std::uint16_t c1, int* steps)
{
    static const std::uint32_t IndexOfStep[4] = {0, 2, 3, 1};
    const Rgb p0 = from565(c0), p1 = from565(c1);
    const float dr = p1.r - p0.r, dg = p1.g - p0.g, db = p1.b - p0.b;
    const float length = dr * dr + dg * dg + db * db;
    const float scale = length > 0.0f ? 3.0f / length : 0.0f;
    std::uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        const Rgb& p = pixels[i];
        const float t = ((p.r - p0.r) * dr + (p.g - p0.g) * dg + (p.b - p0.b) * db) * scale;
        // Nearest of the four (truncation towards zero still clamps below 0 to 0).
        const int step = std::clamp(static_cast<int>(t + 0.5f), 0, 3); // NOLINT(bugprone-incorrect-roundings)
        steps[i] = step;
        bits |= IndexOfStep[step] << (2 * i);
    }
    return bits;
}

void put(unsigned char* block, std::uint16_t c0, std::uint16_t c1, std::uint32_t bits)
{
    block[0] = static_cast<unsigned char>(c0);
    block[1] = static_cast<unsigned char>(c0 >> 8);
    block[2] = static_cast<unsigned char>(c1);
    block[3] = static_cast<unsigned char>(c1 >> 8);
    for (int k = 0; k < 4; ++k)
        block[4 + k] = static_cast<unsigned char>(bits >> (8 * k));
}

// One colour: per channel the two endpoints whose third of the way between comes nearest to it,
// which a 565 endpoint alone is often not (index 2, or 3 once the endpoints are swapped).
void encodeOneColour(const Rgb& colour, unsigned char* block)
{
    auto expand = [](int q, int bits) { return bits == 5 ? (q << 3 | q >> 2) : (q << 2 | q >> 4); };
    int ends[3][2];
    const float values[3] = {colour.r, colour.g, colour.b};
    for (int k = 0; k < 3; ++k) {
        const int bits = k == 1 ? 6 : 5, top = (1 << bits) - 1;
        const int near = static_cast<int>(std::lround(values[k] * float(top) / 255.0f));
        float best = 1e9f;
        for (int a = std::max(0, near - 2); a <= std::min(top, near + 2); ++a)
            for (int b = std::max(0, near - 2); b <= std::min(top, near + 2); ++b) {
                const float error = std::fabs(float(2 * expand(a, bits) + expand(b, bits)) / 3.0f - values[k]);
                if (error < best) {
                    best = error;
                    ends[k][0] = a;
                    ends[k][1] = b;
                }
            }
    }
    auto pack = [&](int e) { return static_cast<std::uint16_t>(ends[0][e] << 11 | ends[1][e] << 5 | ends[2][e]); };
    std::uint16_t c0 = pack(0), c1 = pack(1);
    std::uint32_t index = 2;
    if (c0 == c1)
        index = 0;
    else if (c0 < c1) {
        std::swap(c0, c1);
        index = 3;
    }
    put(block, c0, c1, index * 0x55555555u);
}

// Endpoints in four-colour order (c0 > c1); false when both quantize alike.
bool order(std::uint16_t& c0, std::uint16_t& c1)
{
    if (c0 == c1)
        return false;
    if (c0 < c1)
        std::swap(c0, c1);
    return true;
}

} // namespace

void EncodeBc1RangeFit(const unsigned char* rgba, unsigned char* block)
{
    Rgb pixels[16];
    Rgb lo{255, 255, 255}, hi{0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        Rgb& p = pixels[i];
        p = {float(rgba[4 * i]), float(rgba[4 * i + 1]), float(rgba[4 * i + 2])};
        lo = {std::min(lo.r, p.r), std::min(lo.g, p.g), std::min(lo.b, p.b)};
        hi = {std::max(hi.r, p.r), std::max(hi.g, p.g), std::max(hi.b, p.b)};
    }
    if (lo.r == hi.r && lo.g == hi.g && lo.b == hi.b) {
        encodeOneColour(lo, block);
        return;
    }
    // The box's diagonal that the colours follow: red and blue against green (or against red when
    // green is flat), from the signs of their covariances about the box's centre.
    const Rgb mid{(lo.r + hi.r) / 2, (lo.g + hi.g) / 2, (lo.b + hi.b) / 2};
    float rg = 0, bg = 0, br = 0;
    for (const Rgb& p : pixels) {
        rg += (p.r - mid.r) * (p.g - mid.g);
        bg += (p.b - mid.b) * (p.g - mid.g);
        br += (p.b - mid.b) * (p.r - mid.r);
    }
    if (hi.g > lo.g ? rg < 0 : false)
        std::swap(lo.r, hi.r);
    if (hi.g > lo.g ? bg < 0 : br < 0)
        std::swap(lo.b, hi.b);
    // Inset: the extremes are single pixels, the palette serves them all.
    const Rgb inset{(hi.r - lo.r) / 16, (hi.g - lo.g) / 16, (hi.b - lo.b) / 16};
    std::uint16_t c0 = to565({hi.r - inset.r, hi.g - inset.g, hi.b - inset.b});
    std::uint16_t c1 = to565({lo.r + inset.r, lo.g + inset.g, lo.b + inset.b});
    if (!order(c0, c1)) {
        put(block, c0, c1, 0);
        return;
    }
    int steps[16];
    std::uint32_t bits = indicesAlong(pixels, c0, c1, steps);

    // Least squares for the endpoints a (step 0) and b (step 3) given the steps: pixel i is
    // ((3 - s) a + s b) / 3.
    float aa = 0, ab = 0, bb = 0;
    Rgb ax, bx;
    for (int i = 0; i < 16; ++i) {
        const float wb = float(steps[i]) / 3.0f, wa = 1.0f - wb;
        aa += wa * wa;
        ab += wa * wb;
        bb += wb * wb;
        ax = {ax.r + wa * pixels[i].r, ax.g + wa * pixels[i].g, ax.b + wa * pixels[i].b};
        bx = {bx.r + wb * pixels[i].r, bx.g + wb * pixels[i].g, bx.b + wb * pixels[i].b};
    }
    const float det = aa * bb - ab * ab;
    if (std::fabs(det) > 1e-3f) {
        const float f = 1.0f / det;
        const Rgb a{(ax.r * bb - bx.r * ab) * f, (ax.g * bb - bx.g * ab) * f, (ax.b * bb - bx.b * ab) * f};
        const Rgb b{(bx.r * aa - ax.r * ab) * f, (bx.g * aa - ax.g * ab) * f, (bx.b * aa - ax.b * ab) * f};
        std::uint16_t r0 = to565(a), r1 = to565(b);
        if (order(r0, r1)) {
            c0 = r0;
            c1 = r1;
            bits = indicesAlong(pixels, c0, c1, steps);
        }
    }
    put(block, c0, c1, bits);
}

} // namespace tamov
