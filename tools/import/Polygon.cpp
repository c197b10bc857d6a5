/*
 * Triangulates a polygon with holes. It first flattens every ring's points into one index space.
 * It then splices each hole into the outer ring through a bridge, and finally clips ears from the
 * resulting single ring. Holes are spliced in order of their rightmost x, largest first, and each
 * bridge is checked against the ring as grown so far. A bridge doubles two vertices; the ear test
 * tolerates this by ignoring vertices that sit at a corner's position. Triangles come out as index
 * triples into the flattened points, and whatever ear clipping leaves is closed with a fan.
 */
#include "Polygon.h"

#include <algorithm>
#include <numeric>

namespace tamov::import {

namespace {

// Twice the signed area of triangle abc: positive when c lies left of the line from a to b, zero
// when the three are collinear.
double cross(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool properlyCross(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c, const glm::dvec2& d)
{
    const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    // Strict signs on both sides: segments that merely touch, share an endpoint or lie collinear
    // do not count as crossing, so a bridge ending at a ring vertex is not rejected by that
    // vertex's own edges.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool inTriangle(const glm::dvec2& p, const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c)
{
    // Inclusive test for a counter-clockwise triangle: points on an edge count as inside.
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

} // namespace

std::vector<std::uint32_t> Triangulate(const std::vector<std::vector<glm::vec2>>& rings)
{
    std::vector<glm::dvec2> points;
    std::vector<std::vector<std::uint32_t>> ringIndices;
    for (const auto& ring : rings) {
        ringIndices.emplace_back();
        for (const glm::vec2& p : ring) {
            // Indices run through all rings in order, e.g. rings of 4 and 3 points give 0 to 3 for
            // the outer ring and 4 to 6 for the hole.
            ringIndices.back().push_back(static_cast<std::uint32_t>(points.size()));
            points.emplace_back(p);
        }
    }
    // Fewer than three outer points yield no triangles, whatever holes are given.
    if (ringIndices.empty() || ringIndices[0].size() < 3)
        return {};
    std::vector<std::uint32_t> polygon = ringIndices[0];

    // Holes, rightmost first, each bridged from its rightmost point to the nearest polygon point
    // that the bridge reaches without crossing an edge.
    std::vector<std::size_t> holes(ringIndices.size() - 1);
    std::iota(holes.begin(), holes.end(), 1);
    auto rightmost = [&](std::size_t h) {
        return *std::max_element(ringIndices[h].begin(), ringIndices[h].end(),
                                 [&](std::uint32_t a, std::uint32_t b) { return points[a].x < points[b].x; });
    };
    // Each comparison recomputes rightmost by a linear scan of both holes.
    std::sort(holes.begin(), holes.end(),
              [&](std::size_t a, std::size_t b) { return points[rightmost(a)].x > points[rightmost(b)].x; });
    for (std::size_t h : holes) {
        const std::vector<std::uint32_t>& hole = ringIndices[h];
        if (hole.size() < 3)
            continue;
        const std::uint32_t from = rightmost(h);
        const glm::dvec2 p = points[from];
        std::size_t best = polygon.size();
        double bestDistance = 1e300;
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            const glm::dvec2 q = points[polygon[k]];
            const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
            // Only points nearer than the best clear one so far are tested for crossings.
            if (d >= bestDistance)
                continue;
            bool clear = true;
            auto check = [&](const std::vector<std::uint32_t>& ring) {
                for (std::size_t i = 0; clear && i < ring.size(); ++i)
                    clear = !properlyCross(p, q, points[ring[i]], points[ring[(i + 1) % ring.size()]]);
            };
            check(polygon);
            // Every hole ring is checked, including the current one and those not yet spliced;
            // edges meeting at p share an endpoint with the bridge and so never count.
            for (std::size_t other = 1; clear && other < ringIndices.size(); ++other)
                check(ringIndices[other]);
            if (clear) {
                best = k;
                bestDistance = d;
            }
        }
        // A hole with no clear bridge is left out of the triangulation.
        if (best == polygon.size())
            continue;
        // polygon[best] -> hole from its rightmost point round to it again -> back to polygon[best].
        std::vector<std::uint32_t> joined(polygon.begin(), polygon.begin() + static_cast<long>(best) + 1);
        // Example: polygon 0,1,2,3 with best = 2 and hole 4,5,6 starting at 5 gives 0,1,2,
        // 5,6,4,5, 2,3. The hole's start and polygon[best] each appear twice, forming a slit of
        // zero width.
        const std::size_t start = static_cast<std::size_t>(std::find(hole.begin(), hole.end(), from) - hole.begin());
        for (std::size_t i = 0; i <= hole.size(); ++i)
            joined.push_back(hole[(start + i) % hole.size()]);
        joined.insert(joined.end(), polygon.begin() + static_cast<long>(best), polygon.end());
        polygon = std::move(joined);
    }

    std::vector<std::uint32_t> triangles;
    std::vector<std::uint32_t> left = polygon;
    // stall counts consecutive vertices tried without finding an ear; when it reaches the ring's
    // size, a whole pass has failed and clipping stops.
    std::size_t stall = 0, i = 0;
    while (left.size() > 3 && stall < left.size()) {
        const std::size_t n = left.size();
        const std::uint32_t a = left[(i + n - 1) % n], b = left[i % n], c = left[(i + 1) % n];
        // Only convex corners (a counter-clockwise turn at b) can be ears; reflex or collinear
        // ones are passed over.
        bool ear = cross(points[a], points[b], points[c]) > 0;
        for (std::size_t k = 0; ear && k < n; ++k) {
            const std::uint32_t v = left[k];
            // Vertices at the same position as a corner are skipped, since the bridge duplicates
            // points and those copies would otherwise block the ears beside a slit.
            if (v != a && v != b && v != c && points[v] != points[a] && points[v] != points[b] &&
                points[v] != points[c] && inTriangle(points[v], points[a], points[b], points[c]))
                ear = false;
        }
        if (ear) {
            triangles.insert(triangles.end(), {a, b, c});
            // Removing b leaves index i on c, the next candidate, so i is not advanced.
            left.erase(left.begin() + static_cast<long>(i % n));
            stall = 0;
        } else {
            ++i;
            ++stall;
        }
        if (!left.empty())
            i %= left.size();
    }
    // What no ear could take (a self-intersecting ring): a fan, so that the roof stays closed.
    for (std::size_t k = 1; k + 1 < left.size(); ++k)
        triangles.insert(triangles.end(), {left[0], left[k], left[k + 1]});
    return triangles;
}

} // namespace tamov::import
