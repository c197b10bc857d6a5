#include "Overview.h"

#include <algorithm>
#include <cmath>

namespace tamov::import {

namespace {

// A pixel of one axis of a mip level and its share of an overview pixel.
struct Weight {
    unsigned int pixel;
    double weight;
};

// The pixels of a level of count pixels, each factor pixels of level 0 wide, that the interval
// [lo, hi] (in pixels of level 0, whose centres lie on whole numbers) overlaps, weighted by the
// overlap. An interval beside the level takes its nearest edge pixel.
std::vector<Weight> weights(double lo, double hi, double factor, unsigned int count)
{
    std::vector<Weight> out;
    const double first = std::floor((lo + 0.5) / factor), last = std::floor((hi + 0.5) / factor);
    const auto clampPixel = [&](double p) {
        return static_cast<unsigned int>(std::clamp(p, 0.0, static_cast<double>(count - 1)));
    };
    for (unsigned int p = clampPixel(first); p <= clampPixel(last); ++p) {
        const double start = p * factor - 0.5, end = (p + 1) * factor - 0.5;
        const double overlap = std::min(hi, end) - std::max(lo, start);
        if (overlap > 0)
            out.push_back(Weight{p, overlap});
    }
    if (out.empty())
        out.push_back(Weight{clampPixel(first), 1.0});
    return out;
}

} // namespace

unsigned int OverviewEdge(const ScenarioFrame& frame)
{
    const double wanted = 64.0 * std::max(frame.rows, frame.cols);
    unsigned int edge = 512;
    while (edge < MaxOverviewEdge && edge < wanted)
        edge *= 2;
    return edge;
}

OverviewPatch TileOverview(const std::vector<DdsWriter::Level>& chain, const ScenarioFrame& frame, int row, int col,
                           double extentX, double extentY, unsigned int edge)
{
    OverviewPatch patch;
    if (chain.empty() || chain[0].width == 0 || chain[0].height == 0 || edge == 0 || !(frame.tileSize > 0))
        return patch;
    const double pixelX = extentX / edge, pixelY = extentY / edge;
    std::vector<unsigned int> columns, rows;
    for (unsigned int p = 0; p < edge; ++p) {
        if (frame.columnAt((p + 0.5) * pixelX) == col)
            columns.push_back(p);
        if (frame.rowAt(extentY - (p + 0.5) * pixelY) == row)
            rows.push_back(p);
    }
    if (columns.empty() || rows.empty())
        return patch;

    // Pixels of level 0 a metre: the first and last pixel centres lie on the tile's borders. The
    // level is chosen by the pixels' nominal size (the tile over their count), so that an overview
    // pixel as large as two of level 0 takes level 1.
    const DdsWriter::Level& top = chain[0];
    const double scaleX = (top.width - 1) / frame.tileSize, scaleY = (top.height - 1) / frame.tileSize;
    std::size_t k = 0;
    while (k + 1 < chain.size() && frame.tileSize / chain[k + 1].width <= pixelX &&
           frame.tileSize / chain[k + 1].height <= pixelY)
        ++k;
    const DdsWriter::Level& level = chain[k];
    const double factorX = static_cast<double>(top.width) / level.width;
    const double factorY = static_cast<double>(top.height) / level.height;

    std::vector<std::vector<Weight>> across, down;
    for (unsigned int px : columns) {
        const double west = px * pixelX - col * frame.tileSize;
        across.push_back(weights(west * scaleX, (west + pixelX) * scaleX, factorX, level.width));
    }
    for (unsigned int py : rows) {
        // Rows of the texture run from the tile's north border down.
        const double fromNorth = (row + 1) * frame.tileSize - (extentY - py * pixelY);
        down.push_back(weights(fromNorth * scaleY, (fromNorth + pixelY) * scaleY, factorY, level.height));
    }

    patch.rect[0] = columns.front();
    patch.rect[1] = rows.front();
    patch.rect[2] = static_cast<std::uint32_t>(columns.size());
    patch.rect[3] = static_cast<std::uint32_t>(rows.size());
    patch.colours.reserve(columns.size() * rows.size());
    for (const auto& ys : down)
        for (const auto& xs : across) {
            double sum[3] = {0, 0, 0}, total = 0;
            for (const Weight& y : ys)
                for (const Weight& x : xs) {
                    const unsigned char* c =
                        &level.rgba[4 * (static_cast<std::size_t>(y.pixel) * level.width + x.pixel)];
                    const double w = y.weight * x.weight;
                    for (int i = 0; i < 3; ++i)
                        sum[i] += w * c[i];
                    total += w;
                }
            std::uint32_t colour = 0xff000000u;
            for (int i = 0; i < 3; ++i)
                colour |= static_cast<std::uint32_t>(std::lround(std::clamp(sum[i] / total, 0.0, 255.0))) << (8 * i);
            patch.colours.push_back(colour);
        }
    return patch;
}

void PutOverviewPatch(Image& overview, const std::uint32_t rect[4], const std::vector<std::uint32_t>& colours)
{
    if (rect[2] == 0)
        return;
    for (std::size_t k = 0; k < colours.size() && k / rect[2] < rect[3]; ++k) {
        const std::uint32_t c = colours[k];
        overview.setBytes(static_cast<int>(rect[0] + k % rect[2]), static_cast<int>(rect[1] + k / rect[2]),
                          static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                          static_cast<unsigned char>(c >> 16));
    }
}

} // namespace tamov::import
