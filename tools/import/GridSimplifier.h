#pragma once

#include <cstdint>
#include <vector>

namespace tamov::import {

/// Simplifies a square grid of heights, side = 2^k + 1 points (rows first, x east, row 0 south),
/// into a right-triangulated irregular network of the grid's own points: a triangle is split
/// while any grid point under it lies more than maxError (vertically) from its plane, and a split
/// splits its neighbour across the long edge too, so the mesh has no T-junctions. Every border
/// point is kept, so that two grids sharing a border meet point for point. Linear in the points
/// per level of the hierarchy (2k levels).
class GridSimplifier {
public:
    /// False when side is not 2^k + 1 (k from 1 to 12) or heights holds fewer than side^2 values.
    static bool ValidSide(unsigned int side);

    GridSimplifier(const std::vector<float>& heights, unsigned int side);

    /// Triangles as grid point indices (y * side + x), counter-clockwise seen from above.
    std::vector<std::uint32_t> triangles(float maxError) const;

private:
    struct Triangle {
        // a and b end the long edge, c holds the right angle.
        int ax, ay, bx, by, cx, cy;
        int mx() const { return (ax + bx) / 2; }
        int my() const { return (ay + by) / 2; }
        // Legs of one cell: the grid has no point inside the long edge.
        bool leaf() const { return abs(ax - cx) + abs(ay - cy) <= 1; }
        Triangle first() const { return {cx, cy, ax, ay, mx(), my()}; }
        Triangle second() const { return {bx, by, cx, cy, mx(), my()}; }
        static int abs(int v) { return v < 0 ? -v : v; }
    };

    float height(int x, int y) const { return m_heights[static_cast<std::size_t>(y) * m_side + x]; }
    float& error(int x, int y) { return m_errors[static_cast<std::size_t>(y) * m_side + x]; }
    float error(int x, int y) const { return m_errors[static_cast<std::size_t>(y) * m_side + x]; }
    // The largest vertical distance of a grid point under t from t's plane.
    float planeError(const Triangle& t) const;
    // Visits the triangles depth levels below the roots.
    template <typename Visit>
    void atLevel(const Triangle& t, int depth, Visit& visit) const;
    void collect(const Triangle& t, float maxError, std::vector<std::uint32_t>& out) const;

    const std::vector<float>& m_heights;
    int m_side;
    // Per grid point: the largest error of the triangles whose long edge it halves, and of their
    // descendants; infinite on the border, whose points stay.
    std::vector<float> m_errors;
};

} // namespace tamov::import
