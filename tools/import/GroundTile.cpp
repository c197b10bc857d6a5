/*
 * Builds one ground tile's heights from elevation rasters. sample warps a single window covering
 * the tile and its ring, flips it to rows south first and hands it to assign; it then overwrites
 * every inner border point and every corner with samples from windows that depend only on that
 * border line or corner, so neighbouring tiles get identical values there. The stored grid then
 * serves heights through at, positions through point, central-difference normals, and bilinear
 * queries that fall back to the height field outside the tile. at, point, normal and inner read
 * the heights assign stored.
 */
#include "GroundTile.h"

#include "HeightSampling.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov::import {

namespace {

// The inner points of the border along grid line `line` (a row of tiles' southern edge when
// horizontal, a column's western edge when not) beside tile `along`. Only the border's own
// identity enters, so the tiles on both sides ask for the very same window.
SampleWindow borderWindow(const ScenarioFrame& frame, bool horizontal, int line, int along)
{
    // For q = 4, tileSize 100 (cell 25) and along 2, a horizontal window starts at west 225 and
    // holds points 225, 250 and 275, leaving out both corners.
    const int q = frame.groundQuads;
    const double cell = frame.groundCell();
    SampleWindow w;
    w.cellX = w.cellY = cell;
    if (horizontal) {
        w.west = along * frame.tileSize + cell;
        w.north = line * frame.tileSize;
        w.width = q - 1;
        w.height = 1;
    } else {
        w.west = line * frame.tileSize;
        // A vertical window's first row is its northernmost inner point, (q - 1) cells above the
        // corner; its rows run south.
        w.north = along * frame.tileSize + (q - 1) * cell;
        w.width = 1;
        w.height = q - 1;
    }
    return w;
}

// One point exactly on the grid corner (col, row), sampled alone so all four tiles around it
// agree.
SampleWindow cornerWindow(const ScenarioFrame& frame, int row, int col)
{
    SampleWindow w;
    w.cellX = w.cellY = frame.groundCell();
    w.west = col * frame.tileSize;
    w.north = row * frame.tileSize;
    w.width = w.height = 1;
    return w;
}

} // namespace

bool TileHeights::sample(const std::vector<Raster>& dems, const std::string& targetWkt, const ScenarioFrame& frame,
                         const HeightField& field, int row, int col, std::string& error)
{
    const int q = frame.groundQuads;
    const double cell = frame.groundCell();
    SampleWindow whole;
    whole.cellX = whole.cellY = cell;
    // One cell west and north of the tile, q + 3 points a side, covering points -1 to q + 1; for q
    // = 4 at row 0, col 0, that is -25 to 125.
    whole.west = col * frame.tileSize - cell;
    whole.north = (row + 1) * frame.tileSize + cell;
    whole.width = whole.height = q + 3;
    std::vector<float> window;
    if (!SampleGround(dems, targetWkt, frame, field, whole, window, error))
        return false;
    // Rows south first.
    std::vector<float> ringed(window.size());
    // Window row r, counted from the north, becomes row stride - 1 - r.
    const std::size_t stride = static_cast<std::size_t>(q) + 3;
    for (std::size_t r = 0; r < stride; ++r)
        std::copy_n(window.begin() + static_cast<std::ptrdiff_t>(r * stride), stride,
                    ringed.begin() + static_cast<std::ptrdiff_t>((stride - 1 - r) * stride));
    // assign must come first: set below writes into m_heights.
    assign(frame, field, row, col, std::move(ringed));

    auto set = [&](int i, int j, float v) {
        // The +1 offsets skip the ring, matching the layout at reads.
        m_heights[static_cast<std::size_t>(j + 1) * stride + static_cast<std::size_t>(i + 1)] = v;
    };
    std::vector<float> border;
    for (int side = 0; side < 2; ++side) {
        // Southern and northern borders, then western and eastern ones.
        const int edge = side * q;
        if (!SampleGround(dems, targetWkt, frame, field, borderWindow(frame, true, row + side, col), border, error))
            return false;
        // Element i - 1 is point i, since the window starts one cell in from the corner.
        for (int i = 1; i < q; ++i)
            set(i, edge, border[static_cast<std::size_t>(i - 1)]);
        if (!SampleGround(dems, targetWkt, frame, field, borderWindow(frame, false, col + side, row), border, error))
            return false;
        // The window's rows run north first.
        for (int k = 1; k < q; ++k)
            set(edge, k, border[static_cast<std::size_t>(q - 1 - k)]);
        // Corners (edge, 0) and (edge, q), on column col + side and rows row and row + 1.
        for (int other = 0; other < 2; ++other) {
            if (!SampleGround(dems, targetWkt, frame, field, cornerWindow(frame, row + other, col + side), border,
                              error))
                return false;
            set(edge, other * q, border[0]);
        }
    }
    return true;
}

void TileHeights::assign(const ScenarioFrame& frame, const HeightField& field, int row, int col,
                         std::vector<float> ringed)
{
    m_field = &field;
    m_quads = static_cast<unsigned int>(frame.groundQuads);
    m_cell = frame.groundCell();
    m_west = col * frame.tileSize;
    m_south = row * frame.tileSize;
    m_heights = std::move(ringed);
    // A ringed vector shorter than (q + 3)^2 is padded with zeros; a longer one is cut.
    m_heights.resize(static_cast<std::size_t>(m_quads + 3) * (m_quads + 3), 0.0f);
}

glm::vec3 TileHeights::point(int i, int j) const
{
    return glm::vec3(static_cast<float>(m_west + i * m_cell), static_cast<float>(m_south + j * m_cell), at(i, j));
}

glm::vec3 TileHeights::normal(int i, int j) const
{
    // Central differences over two cells; the ring lets points 0 and q use them too.
    const float dx = (at(i + 1, j) - at(i - 1, j)) / static_cast<float>(2.0 * m_cell);
    const float dy = (at(i, j + 1) - at(i, j - 1)) / static_cast<float>(2.0 * m_cell);
    // The surface z = h(x, y) has normal (-dx, -dy, 1) before normalising.
    return glm::normalize(glm::vec3(-dx, -dy, 1.0f));
}

glm::vec3 TileHeights::normalAt(float x, float y) const
{
    if (m_quads == 0)
        return glm::vec3(0.0f, 0.0f, 1.0f);
    const auto nearest = [this](double at) {
        // Rounds to the nearest point and clamps into 0..quads, so positions just outside take the
        // border's normal.
        return static_cast<int>(std::clamp(std::lround(at / m_cell), 0l, static_cast<long>(m_quads)));
    };
    return normal(nearest(x - m_west), nearest(y - m_south));
}

std::vector<float> TileHeights::inner() const
{
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(side()) * side());
    for (int j = 0; j <= static_cast<int>(m_quads); ++j)
        for (int i = 0; i <= static_cast<int>(m_quads); ++i)
            out.push_back(at(i, j));
    return out;
}

float TileHeights::query(float x, float y) const
{
    const double u = (x - m_west) / m_cell, v = (y - m_south) / m_cell;
    // The negated test also sends NaN coordinates to the fallback; with zero quads the field
    // answers, or 0 without one.
    if (m_quads == 0 || !(u >= 0.0 && v >= 0.0 && u <= m_quads && v <= m_quads))
        return m_field ? m_field->query(x, y) : 0.0f;
    // u equal to quads stays in the last cell with s = 1, reading no ring point.
    const int i = std::min(static_cast<int>(u), static_cast<int>(m_quads) - 1);
    const int j = std::min(static_cast<int>(v), static_cast<int>(m_quads) - 1);
    const float s = static_cast<float>(u - i), t = static_cast<float>(v - j);
    const float south = at(i, j) + s * (at(i + 1, j) - at(i, j));
    const float north = at(i, j + 1) + s * (at(i + 1, j + 1) - at(i, j + 1));
    return south + t * (north - south);
}

} // namespace tamov::import
