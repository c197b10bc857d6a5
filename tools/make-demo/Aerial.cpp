/*
 * Paints a top-down picture of the demo world and crops views from it. PaintAerial fills each
 * pixel from its cell's land-use ground texture, which is first halved to about the aerial
 * resolution. It tints water below the water level and shades by the sun with slopes exaggerated.
 * A Painter sharing the same Mapping then overlays the bridge, trees, roofs and landmarks in that
 * order, so later shapes cover earlier ones. AerialView samples the finished image through the
 * same span, with y flipped so that larger scene y is nearer the top.
 */
#include "Aerial.h"

#include "Textures.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov::demo {

namespace {

// Scene metres to aerial pixels and back. The terrain mesh maps its texture over n cells (n the
// height field's side), one cell more than the grid spans.
struct Mapping {
    // Scene metres across the mapped area, on both axes.
    float span;
    // Pixels across the image, on both axes.
    float pixels;

    // y is flipped so rows run southwards. For example, with span 1000 and 500 pixels, scene point
    // (100, 900) becomes pixel (50, 50).
    glm::vec2 toPixel(float x, float y) const { return glm::vec2(x, span - y) * (pixels / span); }
    // The exact inverse of toPixel.
    glm::vec2 toScene(float px, float py) const { return glm::vec2(px * span / pixels, span - py * span / pixels); }
};

class Painter {
public:
    Painter(Image& image, const Mapping& map) : m_image(image), m_map(map) {}

    // Pixels whose centres lie in the rectangle (scene coordinates).
    void rect(glm::vec2 min, glm::vec2 max, const glm::vec4& colour)
    {
        // Because y flips, (min.x, max.y) lands on the top-left corner a and (max.x, min.y) on the
        // bottom-right corner b, so a is at most b on both axes.
        const glm::vec2 a = m_map.toPixel(min.x, max.y), b = m_map.toPixel(max.x, min.y);
        // Floor and ceil take in every pixel whose centre might fall inside; the test below keeps
        // only centres within a to b.
        const int x0 = static_cast<int>(std::floor(a.x)), x1 = static_cast<int>(std::ceil(b.x));
        const int y0 = static_cast<int>(std::floor(a.y)), y1 = static_cast<int>(std::ceil(b.y));
        bool any = false;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (x + 0.5f >= a.x && x + 0.5f <= b.x && y + 0.5f >= a.y && y + 0.5f <= b.y) {
                    m_image.blend(x, y, colour);
                    any = true;
                }
        // For example, a 0.4 x 0.5 pixel rectangle contains no centre, so the pixel under its
        // middle gets opacity 0.2, its area in pixels.
        if (!any) // smaller than a pixel: blend by area
            blendSmall(0.5f * (a + b), (b.x - a.x) * (b.y - a.y), colour);
    }

    void disc(glm::vec2 centre, float radius, const glm::vec4& colour)
    {
        const glm::vec2 c = m_map.toPixel(centre.x, centre.y);
        // The radius is converted from metres to pixels.
        const float r = radius * m_map.pixels / m_map.span;
        // Below 0.7 px the disc covers at most one pixel or so; its area pi r squared (0.79 for r
        // = 0.5) becomes the opacity.
        if (r < 0.7f) {
            blendSmall(c, 3.14159265f * r * r, colour);
            return;
        }
        for (int y = static_cast<int>(std::floor(c.y - r)); y <= static_cast<int>(std::ceil(c.y + r)); ++y)
            for (int x = static_cast<int>(std::floor(c.x - r)); x <= static_cast<int>(std::ceil(c.x + r)); ++x) {
                const float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - c);
                // Coverage r + 0.5 - d gives an antialiased rim about a pixel wide: a centre at
                // distance r gets 0.5, and one at r + 0.5 or beyond gets nothing.
                if (d < r + 0.5f)
                    m_image.blend(x, y, colour, std::clamp(r + 0.5f - d, 0.0f, 1.0f));
            }
    }

private:
    // Blends the single pixel containing c, with the area clamped to 0..1 used as opacity.
    void blendSmall(glm::vec2 c, float area, const glm::vec4& colour)
    {
        m_image.blend(static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)), colour,
                      std::clamp(area, 0.0f, 1.0f));
    }

    // These are held by reference, so the Painter must not outlive the image or the mapping.
    Image& m_image;
    const Mapping& m_map;
};

} // namespace

Image PaintAerial(const DemoWorld& world, unsigned int size, const std::vector<Building>& buildings,
                  const std::vector<Tree>& trees)
{
    const HeightField& field = world.heightField();
    // The side of the height field times its cell size, the span the terrain mesh maps its texture
    // over.
    const Mapping map{static_cast<float>(field.size()) * field.cellSizeX(), static_cast<float>(size)};
    const float metresPerPixel = map.span / map.pixels;

    // The ground images at about the aerial image's resolution.
    std::vector<Image> ground;
    for (int u = 0; u < static_cast<int>(LandUse::Count); ++u) {
        Image image = PaintGround(static_cast<LandUse>(u));
        const float metres = GroundTextureSize(static_cast<LandUse>(u));
        // This halves each ground texture while a texel is finer than 0.75 aerial pixels and the
        // texture is over 4 px wide. For example, a 256 px texture over 16 m, at 1 m per pixel,
        // goes 128, 64, 32, 16 and stops at 1 m per texel.
        while (image.width() > 4 && metres / static_cast<float>(image.width()) < 0.75f * metresPerPixel)
            image = image.half();
        ground.push_back(std::move(image));
    }

    const glm::vec3 sun = SunDirection();
    // The light a level surface gets (its dot with the sun is sun.z); dividing by it below leaves
    // flat ground at its texture's own colour.
    const float flat = 0.55f + 0.45f * sun.z;
    Image image(size, size);
    for (unsigned int py = 0; py < size; ++py) {
        for (unsigned int px = 0; px < size; ++px) {
            const glm::vec2 p = map.toScene(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f);
            // The cell indices are clamped, so pixels in the extra mapped cell beyond the grid
            // reuse the edge cells.
            const int cx = std::clamp(static_cast<int>(p.x / DemoWorld::CellSize), 0, world.cells() - 1);
            const int cy = std::clamp(static_cast<int>(p.y / DemoWorld::CellSize), 0, world.cells() - 1);
            const LandUse use = world.landUse(cx, cy);
            const float texSize = GroundTextureSize(use);
            glm::vec2 uv = glm::vec2(p.x, -p.y) / texSize;
            if (use == LandUse::Road)
                uv = glm::vec2(p.x / texSize, (world.roadY() + DemoWorld::CellSize - p.y) / texSize);
            glm::vec4 c = ground[static_cast<int>(use)].sample(uv.x, uv.y);
            const float height = world.ground(p.x, p.y), water = world.waterLevel(p.y);
            // Water goes from shallow to deep colour over 3 m of depth; for example, 1.5 m deep
            // gives the halfway colour.
            if (height < water)
                c = glm::mix(glm::vec4(0.27f, 0.44f, 0.46f, 1.0f), glm::vec4(0.12f, 0.28f, 0.38f, 1.0f),
                             std::clamp((water - height) / 3.0f, 0.0f, 1.0f));
            // Slopes shaded three times as steep as they are, so that gentle hills show from above.
            glm::vec3 normal = world.groundNormal(p.x, p.y);
            normal = glm::normalize(glm::vec3(3.0f * normal.x, 3.0f * normal.y, normal.z));
            // The light is 0.55 ambient plus 0.45 direct, relative to flat ground, so slopes
            // facing the sun come out above 1 and those facing away below.
            const float light = (0.55f + 0.45f * std::max(0.0f, glm::dot(normal, sun))) / flat;
            image.set(static_cast<int>(px), static_cast<int>(py), glm::vec4(glm::vec3(c) * light, 1.0f));
        }
    }

    Painter paint(image, map);
    const Bridge& bridge = world.bridge();
    const glm::vec2 bridgeCentre(bridge.position);
    // The bridge deck is span x width, centred on the bridge position.
    paint.rect(bridgeCentre - glm::vec2(0.5f * bridge.span, 0.5f * bridge.width),
               bridgeCentre + glm::vec2(0.5f * bridge.span, 0.5f * bridge.width), glm::vec4(0.72f, 0.66f, 0.55f, 1.0f));
    // A darker band 13 m wide (plus or minus 6.5 m) is drawn along the middle of the deck.
    paint.rect(bridgeCentre - glm::vec2(0.5f * bridge.span, 6.5f), bridgeCentre + glm::vec2(0.5f * bridge.span, 6.5f),
               glm::vec4(0.32f, 0.32f, 0.34f, 1.0f));

    for (const Tree& t : trees) {
        const glm::vec2 at(t.position);
        // A dark crown is drawn, then a smaller, lighter disc shifted 0.8 m towards the sun's
        // horizontal direction as a highlight.
        paint.disc(at, TreeShape::CrownRadius * t.scale, glm::vec4(0.10f, 0.25f, 0.09f, 0.95f));
        paint.disc(at + glm::vec2(sun) * 0.8f, 1.4f * t.scale, glm::vec4(0.20f, 0.38f, 0.14f, 0.8f));
    }

    for (const Building& b : buildings) {
        const glm::vec2 c = 0.5f * (b.min + b.max);
        switch (b.roof) {
        case Roof::Hip: {
            const glm::vec4 tiles(0.66f, 0.33f, 0.22f, 1.0f);
            // The split line runs along the longer side through the centre; rect(b.min, splitMax)
            // is the half on the lower-coordinate side.
            const bool alongX = b.max.x - b.min.x >= b.max.y - b.min.y;
            // The half turned towards the sun is lighter.
            const glm::vec2 splitMin = alongX ? glm::vec2(b.min.x, c.y) : glm::vec2(c.x, b.min.y);
            const glm::vec2 splitMax = alongX ? glm::vec2(b.max.x, c.y) : glm::vec2(c.x, b.max.y);
            // The lower half gets 1.1 when the sun's component across the split is negative, else
            // 0.8, and the other half the opposite.
            const bool lowSideLit = alongX ? sun.y < 0.0f : sun.x < 0.0f;
            paint.rect(b.min, splitMax, glm::vec4(glm::vec3(tiles) * (lowSideLit ? 1.1f : 0.8f), 1.0f));
            paint.rect(splitMin, b.max, glm::vec4(glm::vec3(tiles) * (lowSideLit ? 0.8f : 1.1f), 1.0f));
            break;
        }
        case Roof::Flat:
            paint.rect(b.min, b.max,
                       b.facade == Facade::Tower ? glm::vec4(0.32f, 0.36f, 0.42f, 1.0f)
                                                 : glm::vec4(0.38f, 0.39f, 0.42f, 1.0f));
            // A lighter inset 1 m in leaves a darker 1 m border round the flat roof.
            paint.rect(b.min + glm::vec2(1.0f), b.max - glm::vec2(1.0f), glm::vec4(0.47f, 0.48f, 0.51f, 0.8f));
            break;
        }
        // A bluish inset 1.5 m in from the edges.
        if (b.crown > 0.0f)
            paint.rect(b.min + glm::vec2(1.5f), b.max - glm::vec2(1.5f), glm::vec4(0.50f, 0.65f, 0.80f, 0.9f));
        // A 10 m square is drawn at the building's centre.
        if (b.clockTower)
            paint.rect(c - glm::vec2(5.0f), c + glm::vec2(5.0f), glm::vec4(0.62f, 0.30f, 0.20f, 1.0f));
    }

    for (const Landmark& l : world.landmarks()) {
        const glm::vec2 c(l.base);
        switch (l.kind) {
        case LandmarkKind::TvTower:
            paint.disc(c, 12.0f, glm::vec4(0.80f, 0.80f, 0.78f, 1.0f));
            paint.disc(c, 3.0f, glm::vec4(0.60f, 0.60f, 0.60f, 1.0f));
            break;
        case LandmarkKind::Cathedral:
            paint.rect(c + glm::vec2(-22.0f, -11.0f), c + glm::vec2(34.0f, 11.0f),
                       glm::vec4(0.60f, 0.32f, 0.22f, 1.0f));
            paint.rect(c + glm::vec2(-36.0f, -7.0f), c + glm::vec2(-22.0f, 7.0f), glm::vec4(0.45f, 0.40f, 0.36f, 1.0f));
            break;
        case LandmarkKind::Rivertower:
            paint.disc(c, 18.0f, glm::vec4(0.30f, 0.35f, 0.42f, 1.0f));
            // The inner disc leaves a 2.5 m darker ring.
            paint.disc(c, 15.5f, glm::vec4(0.50f, 0.65f, 0.80f, 1.0f));
            break;
        }
    }
    return image;
}

Image AerialView(const Image& aerial, const DemoWorld& world, glm::vec2 centre, float metresWide, unsigned int width,
                 unsigned int height)
{
    const HeightField& field = world.heightField();
    const float span = static_cast<float>(field.size()) * field.cellSizeX();
    // Metres per output pixel, the same on both axes, so the view covers metresWide x height /
    // width in y.
    const float scale = metresWide / static_cast<float>(width);
    Image view(width, height);
    for (unsigned int y = 0; y < height; ++y) {
        for (unsigned int x = 0; x < width; ++x) {
            const float sx = centre.x + (static_cast<float>(x) + 0.5f - 0.5f * static_cast<float>(width)) * scale;
            // The y offset is subtracted because rows run southwards, matching Mapping.
            const float sy = centre.y - (static_cast<float>(y) + 0.5f - 0.5f * static_cast<float>(height)) * scale;
            // u and v are normalised over the same span as PaintAerial, with v flipped; points
            // outside the span clamp to the edge.
            const float u = std::clamp(sx / span, 0.0f, 1.0f), v = std::clamp(1.0f - sy / span, 0.0f, 1.0f);
            view.set(static_cast<int>(x), static_cast<int>(y), aerial.sample(u, v));
        }
    }
    return view;
}

} // namespace tamov::demo
