/*
 * Paints a ground tile's texture. Each imagery raster that overlaps the tile is warped into an
 * edge × edge window over the tile. The first raster in list order that gives a pixel a value
 * keeps it. Pixels that no raster covers get HillShade's colour from the tile's heights. HillShade
 * places a height on a five-colour ramp between lowest and highest and scales it by the sun's
 * angle to the surface normal.
 */
#include "Terrain.h"

#include "Sky.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov::import {

glm::vec4 HillShade(float height, const glm::vec3& normal, float lowest, float highest)
{
    // With no usable range (highest not above lowest), every height takes the fixed position 0.3;
    // otherwise, for example, lowest 100, highest 300 and height 250 give t = 0.75.
    const float t = highest > lowest ? std::clamp((height - lowest) / (highest - lowest), 0.0f, 1.0f) : 0.3f;
    static const glm::vec3 ramp[] = {{0.33f, 0.55f, 0.30f},
                                     {0.55f, 0.65f, 0.36f},
                                     {0.66f, 0.56f, 0.40f},
                                     {0.55f, 0.45f, 0.38f},
                                     {0.92f, 0.92f, 0.94f}};
    const float s = t * 4.0f;
    // s runs from 0 to 4, and capping k at 3 keeps ramp[k + 1] inside the table: at t = 1, k = 3
    // and the fraction 1 gives the last colour; at t = 0.75, s = 3 gives ramp[3] exactly.
    const int k = std::min(3, static_cast<int>(s));
    const glm::vec3 colour = glm::mix(ramp[k], ramp[k + 1], s - static_cast<float>(k));
    // light runs from 0.45 for a surface turned from the sun to 1.2 facing it; the clamp below
    // keeps the brightened channels within 0 to 1.
    const float light = 0.45f + 0.75f * std::max(0.0f, glm::dot(glm::normalize(normal), SunDirection()));
    return glm::vec4(glm::clamp(colour * light, 0.0f, 1.0f), 1.0f);
}

bool GroundImage(const std::vector<Raster>& imagery, const std::vector<int>& bands, const std::string& targetWkt,
                 const ScenarioFrame& frame, const TileHeights& ground, float lowest, float highest, int row, int col,
                 unsigned int edge, Image& image, std::string& error)
{
    // x0 is the tile's west edge and y1 its north edge in frame coordinates; image row 0 lies
    // along y1 because the image is north up.
    const double x0 = col * frame.tileSize, y1 = (row + 1) * frame.tileSize;
    // The first and last pixels' centres lie on the tile's borders, so that neighbours share their
    // edge colours (the mesh's texture coordinates point at pixel centres: no seam, no wrap).
    const double pixel = frame.tileSize / (edge - 1);
    image = Image(edge, edge);
    std::vector<bool> covered(static_cast<std::size_t>(edge) * edge, false);
    // Origin half a pixel west and north of the tile's corner, so the centres of column 0 and row
    // 0 fall on its west and north borders.
    const double geo[6] = {frame.originEast + x0 - 0.5 * pixel,  pixel, 0.0,
                           frame.originNorth + y1 + 0.5 * pixel, 0.0,   -pixel};
    std::vector<float> window;
    std::vector<unsigned char> bytes, opaque;
    const std::size_t plane = static_cast<std::size_t>(edge) * edge;
    for (const Raster& raster : imagery) {
        if (!raster.overlaps(geo, static_cast<int>(edge), static_cast<int>(edge)))
            continue;
        std::vector<int> use = bands;
        if (use.empty())
            use = raster.bands() >= 3 ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 1, 1};
        // A band marked as alpha (RGBA): transparent pixels leave the hill shade. A fourth band
        // without that mark (near infrared of an RGBI photo) is no alpha.
        const bool alpha = raster.alphaBand() > 0;
        if (alpha)
            use.push_back(raster.alphaBand());
        // Checked after the alpha band is appended, so it is checked too.
        if (*std::max_element(use.begin(), use.end()) > raster.bands()) {
            error = raster.path() + ": --bands names a band the raster does not have (it has " +
                    std::to_string(raster.bands()) + ")";
            return false;
        }
        if (raster.bytes()) {
            // Bytes stay bytes: a quarter of the memory and of the warper's work.
            if (!raster.warpBytes(targetWkt, geo, static_cast<int>(edge), static_cast<int>(edge), use, bytes, opaque,
                                  error))
                return false;
            for (std::size_t k = 0; k < plane; ++k) {
                // Pixels already taken by an earlier raster, under half coverage, or under half
                // alpha (the fourth plane) are left to later rasters or the hill shade.
                if (covered[k] || opaque[k] < 128 || (alpha && bytes[3 * plane + k] < 128))
                    continue;
                image.setBytes(static_cast<int>(k % edge), static_cast<int>(k / edge), bytes[k], bytes[plane + k],
                               bytes[2 * plane + k]);
                covered[k] = true;
            }
            continue;
        }
        if (!raster.warp(targetWkt, geo, static_cast<int>(edge), static_cast<int>(edge), use, window, error))
            return false;
        for (std::size_t k = 0; k < plane; ++k) {
            // NaN marks a pixel the warp gave no value; !(>= 128) also turns away a NaN alpha.
            if (covered[k] || std::isnan(window[k]) || std::isnan(window[plane + k]) ||
                std::isnan(window[2 * plane + k]) || (alpha && !(window[3 * plane + k] >= 128.0f)))
                continue;
            glm::vec4 c(1.0f);
            for (int b = 0; b < 3; ++b) {
                // Bands are numbered from 1; each is scaled linearly by its range, so a range of 0
                // to 4095 maps 2048 to about 0.5 and clamps values outside it.
                const auto& range = raster.range()[static_cast<std::size_t>(use[b] - 1)];
                c[b] = static_cast<float>(
                    std::clamp((window[b * plane + k] - range.first) / (range.second - range.first), 0.0, 1.0));
            }
            image.set(static_cast<int>(k % edge), static_cast<int>(k / edge), c);
            covered[k] = true;
        }
    }
    for (std::size_t k = 0; k < plane; ++k) {
        if (covered[k])
            continue;
        // The uncovered pixel's centre in frame coordinates: column k % edge east of x0 and row k
        // / edge south of y1, matching the warp's geotransform.
        const float x = static_cast<float>(x0 + static_cast<double>(k % edge) * pixel);
        const float y = static_cast<float>(y1 - static_cast<double>(k / edge) * pixel);
        image.set(static_cast<int>(k % edge), static_cast<int>(k / edge),
                  HillShade(ground.query(x, y), ground.normalAt(x, y), lowest, highest));
    }
    return true;
}

} // namespace tamov::import
