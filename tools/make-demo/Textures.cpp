/*
 * Paints the demo's procedural textures and maps facade types and land uses to texture names and
 * repeat sizes. Each painter is a function of texture coordinates u, v returning an RGBA colour,
 * and paint hands it to PaintImage at a fixed size. Repeating patterns such as bays, floors,
 * stones and tiles come from within(), which gives the fraction through the current repeat. Grain
 * comes from noise(), which offsets a per-painter seed by DemoWorld::Seed. The watermark images
 * instead start from a blank Image and blend anti-aliased shapes and 5 x 7 glyph text into it, in
 * order.
 */
#include "Textures.h"

#include "DemoRandom.h"

#include "Sky.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace tamov::demo {

namespace {

// Edge in pixels of the facade, stone, roof and ground images; the leaves and marker images use
// 128 and 64.
constexpr unsigned int TextureEdge = 256;

using Painter = std::function<glm::vec4(float u, float v)>;

Image paint(unsigned int w, unsigned int h, const Painter& painter)
{
    return PaintImage(w, h, painter);
}

// XORing the painter's own seed with DemoWorld::Seed gives each painter its own noise for a given
// world seed; callers that subtract 0.5 use the result as grain around zero.
float noise(std::uint64_t seed, float u, float v, int period, int octaves = 3)
{
    return static_cast<float>(TileableFbm(DemoWorld::Seed ^ seed, u, v, period, octaves));
}

glm::vec4 rgb(float r, float g, float b)
{
    return glm::vec4(r, g, b, 1.0f);
}

// Shades a colour by a factor, keeping alpha.
glm::vec4 shade(const glm::vec4& c, float f)
{
    return glm::vec4(glm::vec3(c) * f, c.a);
}

// Position inside a repeating cell: fraction of the way through it.
float within(float t, float cells)
{
    // For example, within(0.3, 4) gives 1.2 - 1 = 0.2, so u = 0.3 lies a fifth of the way through
    // the second of four bays.
    const float x = t * cells;
    return x - std::floor(x);
}

// v outside 0..1 is clamped, so t = 0 gives (0.42, 0.52, 0.62) and t = 1 gives (0.24, 0.34, 0.48),
// each plus the same variation on all channels.
glm::vec4 glass(float v, float variation)
{
    // Sky reflected at the top of a pane, darker below.
    const float t = std::clamp(v, 0.0f, 1.0f);
    return rgb(0.42f - 0.18f * t + variation, 0.52f - 0.18f * t + variation, 0.62f - 0.14f * t + variation);
}

// One image holds four bays by four floors. The tests run from the outermost feature inward: the
// floor band wins over everything, and the pane is tested before the frame because the pane lies
// inside it.
glm::vec4 facadeHouse(float u, float v)
{
    const float grain = noise(11, u, v, 16) - 0.5f;
    const glm::vec4 plaster = rgb(0.88f + 0.06f * grain, 0.82f + 0.06f * grain, 0.70f + 0.05f * grain);
    const float bx = within(u, 4.0f), fy = within(v, 4.0f);
    if (fy > 0.93f)
        return shade(plaster, 0.82f); // floor band
    const bool frame = bx > 0.26f && bx < 0.74f && fy > 0.16f && fy < 0.74f;
    const bool pane = bx > 0.30f && bx < 0.70f && fy > 0.20f && fy < 0.70f;
    if (pane)
        return std::fabs(bx - 0.5f) < 0.02f ? rgb(0.95f, 0.95f, 0.93f) : glass((fy - 0.2f) / 0.5f, 0.03f * grain);
    if (frame)
        return rgb(0.96f, 0.96f, 0.94f);
    // The band from fy 0.74 to 0.78 sits just outside the frame's fy limit of 0.74 and is slightly
    // wider than it.
    if (bx > 0.24f && bx < 0.76f && fy >= 0.74f && fy < 0.78f)
        return shade(plaster, 0.7f); // sill
    return plaster;
}

// Four floors and eight mullion columns per image; the glass runs from fy 0.25 to 0.78 with a dark
// mullion in the first 6% of each column.
glm::vec4 facadeOffice(float u, float v)
{
    const float grain = noise(12, u, v, 16) - 0.5f;
    const glm::vec4 concrete = rgb(0.70f + 0.05f * grain, 0.70f + 0.05f * grain, 0.68f + 0.05f * grain);
    const float fy = within(v, 4.0f), mx = within(u, 8.0f);
    if (fy > 0.25f && fy < 0.78f) {
        if (mx < 0.06f)
            return rgb(0.25f, 0.26f, 0.28f); // mullion
        return glass((fy - 0.25f) / 0.53f, 0.04f * grain);
    }
    if (fy >= 0.78f && fy < 0.82f)
        return shade(concrete, 0.75f);
    return concrete;
}

glm::vec4 facadeTower(float u, float v)
{
    // px and py pick one of 8 x 8 panels; px * 8 + py numbers them 0 to 63, and Mix of that number
    // (offset by 77), taken modulo 100, gives each panel a fixed brightness offset of 0 to 0.99.
    const float px = std::floor(u * 8.0f), py = std::floor(v * 8.0f);
    const float panel = static_cast<float>(Mix(static_cast<std::uint64_t>(px * 8 + py) + 77) % 100) / 100.0f;
    const float mx = within(u, 8.0f), my = within(v, 8.0f);
    // Frame lines are tested before the slab, so they stay dark even inside the slab band.
    if (mx < 0.06f || my < 0.06f)
        return rgb(0.22f, 0.24f, 0.27f);
    if (within(v, 4.0f) > 0.94f)
        return rgb(0.16f, 0.17f, 0.19f); // slab
    // Brightness falls across each panel from 0.25 at my = 0 to nearly 0 at its far edge, plus up
    // to 0.08 from the panel offset.
    const float reflection = 0.25f * (1.0f - my) + 0.08f * panel;
    return rgb(0.22f + reflection, 0.34f + reflection, 0.48f + reflection);
}

// 32 courses of 16 stones. Odd rows shift by 0.5 / 16 in u, which is half of a stone's width of
// 1/16, giving the running bond; joints are the first 5% of a stone across and 8% of a course up,
// darkened to 78%.
glm::vec4 masonry(float u, float v)
{
    const float grain = noise(13, u, v, 32) - 0.5f;
    const float row = std::floor(v * 32.0f);
    const float stagger = std::fmod(row, 2.0f) * 0.5f;
    const float sx = within(u + stagger / 16.0f, 16.0f), sy = within(v, 32.0f);
    const glm::vec4 stone = rgb(0.80f + 0.08f * grain, 0.72f + 0.08f * grain, 0.55f + 0.06f * grain);
    return sx < 0.05f || sy < 0.08f ? shade(stone, 0.78f) : stone;
}

glm::vec4 facadeStone(float u, float v)
{
    const float grain = noise(13, u, v, 32) - 0.5f;
    const glm::vec4 stone = masonry(u, v);
    // Tall windows with round heads, two floors of them.
    const float bx = within(u, 4.0f), fy = within(v, 2.0f);
    // dx is scaled so that |dx| < 1 means within 0.16 of the bay centre, making the opening 0.32
    // of a bay wide.
    const float dx = (bx - 0.5f) / 0.16f;
    const float headY = 0.30f;
    // Between headY and 0.85 the opening is rectangular; below headY it narrows along an ellipse,
    // reaching fy just above 0.22 at the bay centre and closing at |dx| = 1 when fy = headY.
    const bool inWindow = std::fabs(dx) < 1.0f && fy < 0.85f &&
                          (fy > headY || (fy - headY) * (fy - headY) / (0.16f * 0.16f) + dx * dx * 0.25f < 0.25f);
    if (inWindow)
        return glass((fy - 0.15f) / 0.7f, 0.02f * grain);
    return stone;
}

// 16 rows of 16 tiles; odd rows shift by 1/32, half a tile.
glm::vec4 roofTiles(float u, float v)
{
    const float grain = noise(14, u, v, 16) - 0.5f;
    const float row = std::floor(v * 16.0f);
    const float tx = within(u + std::fmod(row, 2.0f) / 32.0f, 16.0f), ty = within(v, 16.0f);
    glm::vec4 tile = rgb(0.66f + 0.10f * grain, 0.31f + 0.05f * grain, 0.20f + 0.04f * grain);
    // The factor runs from 0.8 at ty = 0 to 1.05 at the end of the row.
    tile = shade(tile, 0.8f + 0.25f * ty); // each row overlaps the one below
    if (tx < 0.06f)
        tile = shade(tile, 0.7f);
    return tile;
}

// A broad layer (period 8, four octaves) sets the patches and a fine one (period 64, seed + 1) the
// blades; the seed parameter lets meadow, road verges and courtyards each get different patches.
glm::vec4 grassColour(float u, float v, std::uint64_t seed)
{
    const float n = noise(seed, u, v, 8, 4);
    const float fine = noise(seed + 1, u, v, 64, 2);
    return rgb(0.28f + 0.18f * n + 0.06f * fine, 0.46f + 0.16f * n + 0.06f * fine, 0.20f + 0.08f * n);
}

// The image spans one block, so x and y are metres inside it and edge is the distance to the
// nearest block border; the bands are street, then sidewalk, then courtyard.
glm::vec4 streetBlock(float u, float v)
{
    // One block of the street grid: half a street on each edge, then sidewalk, then courtyards.
    const float metres = DemoWorld::BlockSize;
    const float x = u * metres, y = v * metres;
    const float edge = std::min(std::min(x, metres - x), std::min(y, metres - y));
    const float grain = noise(15, u, v, 32) - 0.5f;
    if (edge < DemoWorld::StreetHalfWidth) {
        const glm::vec4 asphalt = rgb(0.27f + 0.05f * grain, 0.27f + 0.05f * grain, 0.29f + 0.05f * grain);
        // Dashed centre lines on the block boundaries, zebra crossings at the corners.
        const bool alongX = std::min(y, metres - y) < DemoWorld::StreetHalfWidth;
        const float along = alongX ? x : y;
        const float across = alongX ? std::min(y, metres - y) : std::min(x, metres - x);
        const float other = alongX ? std::min(x, metres - x) : std::min(y, metres - y);
        // other is the distance along the street to the crossing street; below the half width the
        // point is in the corner square where both streets meet.
        if (other < DemoWorld::StreetHalfWidth)
            return asphalt; // the crossing itself
        // Within 4 m beyond the corner square, stripes alternate every 0.6 m across the street.
        if (other < DemoWorld::StreetHalfWidth + 4.0f && std::fmod(across, 1.2f) < 0.6f)
            return rgb(0.9f, 0.9f, 0.88f);
        // The block border is the street's centre, so the line is the 0.25 m nearest the border,
        // dashed 3 m on and 3 m off.
        if (across < 0.25f && std::fmod(along, 6.0f) < 3.0f)
            return rgb(0.92f, 0.92f, 0.9f);
        return asphalt;
    }
    if (edge < DemoWorld::StreetHalfWidth + DemoWorld::SidewalkWidth)
        return rgb(0.72f + 0.05f * grain, 0.71f + 0.05f * grain, 0.68f + 0.05f * grain);
    const float green = noise(16, u, v, 6);
    if (green > 0.58f)
        return grassColour(u, v, 17);
    return rgb(0.60f + 0.06f * grain, 0.57f + 0.06f * grain, 0.50f + 0.05f * grain);
}

// v spans two cells across the road, so across runs from 0 to 2 * CellSize metres and d is the
// distance from the centre line. Beyond 7.5 m is verge, the edge lines lie from 6.8 to 7.2 m, and
// the centre dashes fill the first half of each of four repeats along u.
glm::vec4 road(float u, float v)
{
    // Two cells across (31.25 m): verges, edge lines and a 15 m carriageway with a dashed centre line.
    const float across = v * 2.0f * DemoWorld::CellSize;
    const float middle = DemoWorld::CellSize;
    const float d = std::fabs(across - middle);
    if (d > 7.5f)
        return grassColour(u, v, 18);
    const float grain = noise(19, u, v, 32) - 0.5f;
    if (d > 6.8f && d < 7.2f)
        return rgb(0.9f, 0.9f, 0.88f);
    if (d < 0.15f && within(u, 4.0f) < 0.5f)
        return rgb(0.92f, 0.92f, 0.86f);
    return rgb(0.30f + 0.05f * grain, 0.30f + 0.05f * grain, 0.32f + 0.05f * grain);
}

// The sine gives 40 furrows across u; each stripe moves the colour up to 55% of the way from base
// to furrow, and 0.10 times centred noise shifts all three channels alike.
glm::vec4 field(float u, float v, const glm::vec3& base, const glm::vec3& furrow, std::uint64_t seed)
{
    const float n = noise(seed, u, v, 8) - 0.5f;
    const float stripe = 0.5f + 0.5f * std::sin(u * 6.28318530718f * 40.0f);
    const glm::vec3 c = glm::mix(base, furrow, 0.55f * stripe) + glm::vec3(0.10f * n);
    return glm::vec4(c, 1.0f);
}

glm::vec4 forestFloor(float u, float v)
{
    const float n = noise(20, u, v, 16, 4);
    // The coarse moss layer (period 4) brightens only the red channel.
    const float moss = noise(21, u, v, 4);
    return rgb(0.13f + 0.10f * n + 0.05f * moss, 0.24f + 0.12f * n, 0.10f + 0.05f * n);
}

glm::vec4 leaves(float u, float v)
{
    const float n = noise(22, u, v, 16, 3);
    const float detail = noise(23, u, v, 64, 2);
    const glm::vec3 c(0.16f + 0.20f * n, 0.36f + 0.25f * n + 0.08f * detail, 0.10f + 0.08f * n);
    // Gaps between the leaves: fully transparent; soft edges for the translucent pass.
    const float a = std::clamp((detail - 0.30f) / 0.06f, 0.0f, 1.0f);
    return glm::vec4(c, a);
}

// u is ignored, so the marker is made of horizontal bands: white for v from 0.38 to 0.62, and red
// darkening toward the edges, to 0.76 at v = 0 or 1.
glm::vec4 marker(float, float v)
{
    const float band = std::fabs(v - 0.5f);
    if (band < 0.12f)
        return rgb(0.97f, 0.97f, 0.97f);
    return rgb(0.86f - 0.2f * band, 0.10f, 0.10f);
}

// Glyphs of a 5 x 7 font for the watermark texts.
const char* glyph(char c)
{
    switch (c) {
    case 'A': return " ### #   ##   #######   ##   ##   #";
    case 'D': return "#### #   ##   ##   ##   ##   ##### ";
    case 'E': return "######    #    #### #    #    #####";
    case 'F': return "######    #    #### #    #    #    ";
    case 'M': return "#   ### ### # ## # ##   ##   ##   #";
    case 'O': return " ### #   ##   ##   ##   ##   # ### ";
    case 'R': return "#### #   ##   ##### # #  #  # #   #";
    case 'T': return "#####  #    #    #    #    #    #  ";
    default: return nullptr;
    }
}

void text(Image& image, const char* s, int x, int y, int scale, const glm::vec4& colour)
{
    // Each character advances six glyph columns, five for the glyph and one for spacing; each set
    // pixel becomes a scale-by-scale block with the glyph's top-left corner at x, y.
    for (; *s; ++s, x += 6 * scale) {
        const char* g = glyph(*s);
        if (!g)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g[row * 5 + col] == '#')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            image.blend(x + col * scale + dx, y + row * scale + dy, colour);
    }
}

int textWidth(const char* s, int scale)
{
    // The last character's spacing column is not counted. For example, "DEMO DATA" at scale 3 is 9
    // * 18 - 3 = 159 pixels wide, so the banner starts it at (256 - 159) / 2 = 48.
    return static_cast<int>(std::strlen(s)) * 6 * scale - scale;
}

// Blends a shape given by an inside test, anti-aliased with 4 x 4 samples per pixel.
void fill(Image& image, const std::function<bool(float, float)>& inside, const glm::vec4& colour)
{
    for (unsigned int y = 0; y < image.height(); ++y) {
        for (unsigned int x = 0; x < image.width(); ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                                   static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f);
            if (hits)
                image.blend(static_cast<int>(x), static_cast<int>(y), colour, static_cast<float>(hits) / 16.0f);
        }
    }
}

// The point is clamped into the rectangle shrunk by r on every side, and it is inside if it lies
// within r of that clamped point and within the outer box. std::clamp needs x0 + r <= x1 - r and
// y0 + r <= y1 - r, so r may be at most half the width and half the height.
std::function<bool(float, float)> roundedRect(float x0, float y0, float x1, float y1, float r)
{
    return [=](float x, float y) {
        const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && x >= x0 && x <= x1 && y >= y0 && y <= y1;
    };
}

std::function<bool(float, float)> disc(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

} // namespace

// Facade::Stone and any other value share the stone texture, in step with PaintFacade.
const char* FacadeTexture(Facade facade)
{
    switch (facade) {
    case Facade::House: return "textures/facade_house.rgb";
    case Facade::Office: return "textures/facade_office.rgb";
    case Facade::Tower: return "textures/facade_tower.rgb";
    default: return "textures/facade_stone.rgb";
    }
}

// The stone image repeats every 16 m of facade, every other facade every 12 m.
float FacadeTextureSize(Facade facade)
{
    return facade == Facade::Stone ? 16.0f : 12.0f;
}

// Forest and any use not listed share the forest floor, in step with PaintGround.
const char* GroundTexture(LandUse use)
{
    switch (use) {
    case LandUse::Street: return "textures/street_block.rgb";
    case LandUse::Road: return "textures/road.rgb";
    case LandUse::Meadow: return "textures/meadow.rgb";
    case LandUse::FieldA: return "textures/field_wheat.rgb";
    case LandUse::FieldB: return "textures/field_green.rgb";
    case LandUse::FieldC: return "textures/field_ploughed.rgb";
    default: return "textures/forest_floor.rgb";
    }
}

float GroundTextureSize(LandUse use)
{
    switch (use) {
    case LandUse::Street: return DemoWorld::BlockSize;
    case LandUse::Road: return 2.0f * DemoWorld::CellSize;
    // Meadow, the three field kinds and forest repeat every 62.5 m.
    default: return 62.5f;
    }
}

// The match is anywhere in the name: "textures/road.rgb" becomes "textures/road.rgb.dds", while
// "textures/leaves.dds" stays as it is.
std::string TextureFile(const std::string& name)
{
    return name.find(".rgb") != std::string::npos ? name + ".dds" : name;
}

// The cases match FacadeTexture, so each name gets the image painted for it.
Image PaintFacade(Facade facade)
{
    switch (facade) {
    case Facade::House: return paint(TextureEdge, TextureEdge, facadeHouse);
    case Facade::Office: return paint(TextureEdge, TextureEdge, facadeOffice);
    case Facade::Tower: return paint(TextureEdge, TextureEdge, facadeTower);
    default: return paint(TextureEdge, TextureEdge, facadeStone);
    }
}

Image PaintStone()
{
    return paint(TextureEdge, TextureEdge, masonry);
}

Image PaintRoofTiles()
{
    return paint(TextureEdge, TextureEdge, roofTiles);
}

// The cases match GroundTexture; meadow and the three fields take seeds 24 to 27, so none of them
// shares its noise with another painter.
Image PaintGround(LandUse use)
{
    switch (use) {
    case LandUse::Street: return paint(TextureEdge, TextureEdge, streetBlock);
    case LandUse::Road: return paint(TextureEdge, TextureEdge, road);
    case LandUse::Meadow:
        return paint(TextureEdge, TextureEdge, [](float u, float v) { return grassColour(u, v, 24); });
    case LandUse::FieldA:
        return paint(TextureEdge, TextureEdge, [](float u, float v) {
            return field(u, v, glm::vec3(0.80f, 0.70f, 0.36f), glm::vec3(0.66f, 0.55f, 0.27f), 25);
        });
    case LandUse::FieldB:
        return paint(TextureEdge, TextureEdge, [](float u, float v) {
            return field(u, v, glm::vec3(0.44f, 0.60f, 0.24f), glm::vec3(0.34f, 0.48f, 0.20f), 26);
        });
    case LandUse::FieldC:
        return paint(TextureEdge, TextureEdge, [](float u, float v) {
            return field(u, v, glm::vec3(0.47f, 0.35f, 0.23f), glm::vec3(0.36f, 0.26f, 0.17f), 27);
        });
    default: return paint(TextureEdge, TextureEdge, forestFloor);
    }
}

Image PaintLeaves()
{
    return paint(128, 128, leaves);
}

Image PaintMarker()
{
    return paint(64, 64, marker);
}

// Each image starts from a fully transparent colour, and the fills run in order, so later shapes
// blend over earlier ones.
Image PaintWatermark(WatermarkImage which)
{
    switch (which) {
    case WatermarkImage::Logo: {
        // A translucent white rounded panel holds a blue disc at (64, 64) with radius 46, a green
        // area of the disc below a sine edge, a white bar and a small white disc. "TAMO" at scale
        // 5 is 4 * 30 - 5 = 115 pixels wide, so from x = 126 it ends at 241.
        Image image(256, 128, glm::vec4(1, 1, 1, 0));
        fill(image, roundedRect(2, 2, 254, 126, 20), glm::vec4(1, 1, 1, 0.65f));
        fill(image, disc(64, 64, 46), glm::vec4(0.15f, 0.35f, 0.70f, 1.0f));
        fill(
            image,
            [](float x, float y) {
                return (x - 64) * (x - 64) + (y - 64) * (y - 64) <= 46 * 46 &&
                       y > 78.0f + 8.0f * std::sin((x - 18.0f) / 14.0f);
            },
            glm::vec4(0.30f, 0.62f, 0.30f, 1.0f));
        fill(
            image, [](float x, float y) { return x > 61 && x < 67 && y > 26 && y < 86; }, glm::vec4(1, 1, 1, 1));
        fill(image, disc(64, 42, 8), glm::vec4(1, 1, 1, 1));
        text(image, "TAMO", 126, 46, 5, glm::vec4(0.10f, 0.20f, 0.45f, 1.0f));
        return image;
    }
    case WatermarkImage::DemoBanner: {
        Image image(256, 64, glm::vec4(0, 0, 0, 0));
        fill(image, roundedRect(1, 1, 255, 63, 14), glm::vec4(0.05f, 0.05f, 0.10f, 0.55f));
        const char* label = "DEMO DATA";
        // The text is 7 * 3 = 21 pixels high, so (64 - 21) / 2 = 21 centres it vertically.
        text(image, label, (256 - textWidth(label, 3)) / 2, (64 - 21) / 2, 3, glm::vec4(1, 1, 1, 1));
        return image;
    }
    default: {
        // The background is red with zero alpha; only the 5-pixel border and the text are visible.
        Image image(256, 128, glm::vec4(0.8f, 0.1f, 0.1f, 0));
        fill(
            image, [](float x, float y) { return x < 5 || y < 5 || x > 251 || y > 123; },
            glm::vec4(0.8f, 0.1f, 0.1f, 0.8f));
        const char* label = "DRAFT";
        // At scale 7, "DRAFT" is 5 * 42 - 7 = 203 by 49 pixels, which places it at (26, 39).
        text(image, label, (256 - textWidth(label, 7)) / 2, (128 - 49) / 2, 7, glm::vec4(0.8f, 0.1f, 0.1f, 0.8f));
        return image;
    }
    }
}

} // namespace tamov::demo
