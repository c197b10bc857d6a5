#pragma once

#include "Geo.h"
#include "Raster.h"

#include "core/camera/HeightField.h"

#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace tamov::import {

/// A ground tile's heights at the ground's own resolution: (groundQuads + 1)^2 points from the
/// tile's south-western corner, and a ring of one point more around them for the normals. The
/// border points come from samples of each border alone (and each corner alone), which the
/// neighbour on the other side makes alike: neighbouring tiles agree on them bit for bit, even
/// though each warps its own window.
class TileHeights {
public:
    /// Flat: every point at the height field's height (or 0 without one).
    TileHeights() = default;

    /// Samples the elevation models over tile (row, col); the height field where none has a value.
    /// False with a message when a raster cannot be read.
    bool sample(const std::vector<Raster>& dems, const std::string& targetWkt, const ScenarioFrame& frame,
                const HeightField& field, int row, int col, std::string& error);
    /// The tile's heights given, rows south first, (quads + 3)^2 values with the ring: for tests.
    void assign(const ScenarioFrame& frame, const HeightField& field, int row, int col, std::vector<float> ringed);

    /// Points a side, without the ring.
    unsigned int side() const { return m_quads + 1; }
    /// The height of point (i, j) from the tile's south-western corner; -1 and side() are the ring.
    float at(int i, int j) const
    {
        return m_heights[static_cast<std::size_t>(j + 1) * (m_quads + 3) + static_cast<std::size_t>(i + 1)];
    }
    /// The scene position of point (i, j).
    glm::vec3 point(int i, int j) const;
    glm::vec3 normal(int i, int j) const;
    /// The normal of the point nearest to scene position (x, y), within the tile.
    glm::vec3 normalAt(float x, float y) const;
    /// The heights without the ring, rows south first.
    std::vector<float> inner() const;
    /// The ground's height at scene position (x, y): bilinear inside the tile, the height field's
    /// outside it.
    float query(float x, float y) const;

private:
    const HeightField* m_field = nullptr;
    unsigned int m_quads = 0;
    double m_cell = 0;
    double m_west = 0;
    double m_south = 0;
    std::vector<float> m_heights;
};

} // namespace tamov::import
