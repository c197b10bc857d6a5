#include "GridSimplifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamov::import {

bool GridSimplifier::ValidSide(unsigned int side)
{
    const unsigned int quads = side - 1;
    return side >= 3 && quads <= 4096 && (quads & (quads - 1)) == 0;
}

GridSimplifier::GridSimplifier(const std::vector<float>& heights, unsigned int side)
    : m_heights(heights), m_side(ValidSide(side) && heights.size() >= std::size_t(side) * side ? int(side) : 0)
{
    if (m_side == 0)
        return;
    const int n = m_side - 1;
    m_errors.assign(std::size_t(m_side) * m_side, 0.0f);
    for (int k = 0; k <= n; ++k)
        error(k, 0) = error(k, n) = error(0, k) = error(n, k) = std::numeric_limits<float>::infinity();
    const Triangle roots[2] = {{0, 0, n, n, n, 0}, {n, n, 0, 0, 0, n}};
    // The leaves lie 2k levels below the roots; every level is done before the one above reads it,
    // since a point halves the long edges of two triangles that may lie under different roots.
    int leafDepth = 0;
    for (int q = n; q > 1; q /= 2)
        leafDepth += 2;
    auto visit = [this](const Triangle& t) {
        float e = planeError(t);
        const Triangle a = t.first(), b = t.second();
        if (!a.leaf())
            e = std::max({e, error(a.mx(), a.my()), error(b.mx(), b.my())});
        float& stored = error(t.mx(), t.my());
        stored = std::max(stored, e);
    };
    for (int depth = leafDepth - 1; depth >= 0; --depth)
        for (const Triangle& root : roots)
            atLevel(root, depth, visit);
}

template <typename Visit>
void GridSimplifier::atLevel(const Triangle& t, int depth, Visit& visit) const
{
    if (depth == 0) {
        visit(t);
        return;
    }
    atLevel(t.first(), depth - 1, visit);
    atLevel(t.second(), depth - 1, visit);
}

float GridSimplifier::planeError(const Triangle& t) const
{
    // The smallest triangles, most of them, hold grid points on their edges only (Pick's theorem:
    // legs of one diagonal step, or of two cells), so their error is that of the edges' midpoints.
    const int leg = std::abs(t.ax - t.cx) + std::abs(t.ay - t.cy);
    if (leg <= 2) {
        auto midError = [this](int x0, int y0, int x1, int y1) {
            return std::fabs(height((x0 + x1) / 2, (y0 + y1) / 2) - 0.5f * (height(x0, y0) + height(x1, y1)));
        };
        float e = midError(t.ax, t.ay, t.bx, t.by);
        if (t.ax != t.cx && t.ay != t.cy)
            return e; // legs of one diagonal step: the long edge's midpoint alone
        return std::max({e, midError(t.ax, t.ay, t.cx, t.cy), midError(t.bx, t.by, t.cx, t.cy)});
    }
    // The plane h = ha + gx (x - ax) + gy (y - ay) through the corners.
    const float ha = height(t.ax, t.ay);
    const float ux = float(t.bx - t.ax), uy = float(t.by - t.ay), uh = height(t.bx, t.by) - ha;
    const float vx = float(t.cx - t.ax), vy = float(t.cy - t.ay), vh = height(t.cx, t.cy) - ha;
    const float det = ux * vy - uy * vx;
    const float gx = (uh * vy - uy * vh) / det, gy = (ux * vh - uh * vx) / det;
    // Row by row: the edges run along the grid or diagonally, so they cross rows at whole x.
    const int edges[3][4] = {{t.ax, t.ay, t.bx, t.by}, {t.bx, t.by, t.cx, t.cy}, {t.cx, t.cy, t.ax, t.ay}};
    const int y0 = std::min({t.ay, t.by, t.cy}), y1 = std::max({t.ay, t.by, t.cy});
    float worst = 0.0f;
    for (int y = y0; y <= y1; ++y) {
        int x0 = std::numeric_limits<int>::max(), x1 = std::numeric_limits<int>::min();
        for (const auto& e : edges) {
            if (y < std::min(e[1], e[3]) || y > std::max(e[1], e[3]))
                continue;
            if (e[1] == e[3]) {
                x0 = std::min({x0, e[0], e[2]});
                x1 = std::max({x1, e[0], e[2]});
                continue;
            }
            const int x = e[0] + (e[2] - e[0]) * (y - e[1]) / (e[3] - e[1]);
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
        }
        const float* row = &m_heights[std::size_t(y) * m_side];
        const float base = ha + gy * float(y - t.ay) - gx * float(t.ax);
        float low = 0.0f, high = 0.0f;
        for (int x = x0; x <= x1; ++x) {
            const float d = row[x] - (base + gx * float(x));
            low = std::min(low, d);
            high = std::max(high, d);
        }
        worst = std::max({worst, high, -low});
    }
    return worst;
}

void GridSimplifier::collect(const Triangle& t, float maxError, std::vector<std::uint32_t>& out) const
{
    if (!t.leaf() && error(t.mx(), t.my()) > maxError) {
        collect(t.first(), maxError, out);
        collect(t.second(), maxError, out);
        return;
    }
    auto index = [this](int x, int y) { return std::uint32_t(y) * std::uint32_t(m_side) + std::uint32_t(x); };
    const bool counterClockwise = (t.bx - t.ax) * (t.cy - t.ay) - (t.by - t.ay) * (t.cx - t.ax) > 0;
    out.push_back(index(t.ax, t.ay));
    out.push_back(counterClockwise ? index(t.bx, t.by) : index(t.cx, t.cy));
    out.push_back(counterClockwise ? index(t.cx, t.cy) : index(t.bx, t.by));
}

std::vector<std::uint32_t> GridSimplifier::triangles(float maxError) const
{
    std::vector<std::uint32_t> out;
    if (m_side == 0)
        return out;
    const int n = m_side - 1;
    collect({0, 0, n, n, n, 0}, maxError, out);
    collect({n, n, 0, 0, 0, n}, maxError, out);
    return out;
}

} // namespace tamov::import
