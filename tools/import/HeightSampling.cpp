/*
 * Fills a sample window with heights from elevation rasters, warped into the target system by a
 * geotransform built from the frame's origin and the window. Rasters are tried in the order given;
 * each point keeps the first plausible value, and points no raster covers stay NaN. SampleGround
 * then fills those points from the height field.
 */
#include "HeightSampling.h"

#include <cmath>
#include <limits>

namespace tamov::import {

bool SampleHeights(const std::vector<Raster>& dems, const std::string& targetWkt, const ScenarioFrame& frame,
                   const SampleWindow& window, std::vector<float>& out, std::string& error)
{
    const std::size_t points = static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height);
    // NaN marks points still without a value; missing counts them so the loop can stop early.
    out.assign(points, std::numeric_limits<float>::quiet_NaN());
    // Cells centred on the points.
    const double geo[6] = {frame.originEast + window.west - 0.5 * window.cellX,   window.cellX, 0.0,
                           frame.originNorth + window.north + 0.5 * window.cellY, 0.0,          -window.cellY};
    std::vector<float> values;
    std::size_t missing = points;
    for (const Raster& dem : dems) {
        if (missing == 0)
            break;
        // A raster that misses the window costs no warp.
        if (!dem.overlaps(geo, window.width, window.height))
            continue;
        if (!dem.warp(targetWkt, geo, window.width, window.height, {1}, values, error))
            return false;
        for (std::size_t k = 0; k < points; ++k) {
            // Earlier rasters take priority; later ones only fill their gaps.
            if (!std::isnan(out[k]))
                continue;
            const float v = static_cast<float>(values[k] * dem.heightScale() + dem.heightOffset());
            // Beyond the deepest trench and the highest peak: a no-data value without its tag.
            if (std::isfinite(v) && std::fabs(v) < 20000.0f) {
                out[k] = v;
                --missing;
            }
        }
    }
    return true;
}

bool SampleGround(const std::vector<Raster>& dems, const std::string& targetWkt, const ScenarioFrame& frame,
                  const HeightField& field, const SampleWindow& window, std::vector<float>& out, std::string& error)
{
    if (!SampleHeights(dems, targetWkt, frame, window, out, error))
        return false;
    for (int r = 0; r < window.height; ++r)
        for (int c = 0; c < window.width; ++c) {
            float& v =
                out[static_cast<std::size_t>(r) * static_cast<std::size_t>(window.width) + static_cast<std::size_t>(c)];
            if (std::isnan(v))
                v = field.query(static_cast<float>(window.x(c)), static_cast<float>(window.y(r)));
        }
    return true;
}

} // namespace tamov::import
