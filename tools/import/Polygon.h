#pragma once

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace tamov::import {

/// Triangles covering a polygon with holes: rings[0] the outer ring counter-clockwise, the others
/// holes clockwise. Indices count through the rings' points in order; triangles are
/// counter-clockwise. Holes are joined to the outer ring by bridges, then ears are clipped; a
/// ring that self-intersects still gets covered (by a fan over what no ear could take).
std::vector<std::uint32_t> Triangulate(const std::vector<std::vector<glm::vec2>>& rings);

} // namespace tamov::import
