/*
 * Builds an indexed triangle mesh in parallel per-vertex arrays, whose presence is fixed by the
 * attribute bit mask given at construction, and writes it to a scene file through SffWriter.
 * vertex appends to every enabled array, stamping the colour and local ID set beforehand, and
 * triangle appends three indices; the shape helpers all reduce to these two calls, with polygon
 * doing the texture mapping for the flat faces. Bounds come from positions alone. DeclareFeatures
 * writes the empty feature groups that the local IDs index into.
 */
#include "MeshData.h"

#include "vis/sff/SffWriter.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov {

MeshData::MeshData(unsigned attributes) : m_attributes(attributes)
{
}

// Stored as clamped, rounded bytes; each later vertex copies these four bytes when Colors is
// enabled.
void MeshData::setColor(const glm::vec4& rgba)
{
    for (int i = 0; i < 4; ++i)
        m_color[i] = static_cast<std::uint8_t>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f));
}

// The returned index is the count before appending, so indices are zero-based and contiguous.
// Arrays for disabled attributes stay empty and the matching arguments are ignored.
std::uint32_t MeshData::vertex(const glm::vec3& p, const glm::vec3& normal, const glm::vec2& uv)
{
    const std::uint32_t index = vertexCount();
    m_positions.insert(m_positions.end(), {p.x, p.y, p.z});
    if (m_attributes & Normals)
        m_normals.insert(m_normals.end(), {normal.x, normal.y, normal.z});
    if (m_attributes & Uvs)
        m_uvs.insert(m_uvs.end(), {uv.x, uv.y});
    if (m_attributes & Colors)
        m_colors.insert(m_colors.end(), m_color, m_color + 4);
    if (m_attributes & LocalIds)
        m_localIds.push_back(m_localId);
    return index;
}

void MeshData::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    m_indices.insert(m_indices.end(), {a, b, c});
}

// Fewer than three corners add nothing. The normal comes from the first two edges out of corner 0,
// so those three corners must not be collinear.
void MeshData::polygon(const glm::vec3* corners, int count, float texSize)
{
    if (count < 3)
        return;
    const glm::vec3 edge = corners[1] - corners[0];
    const glm::vec3 normal = glm::normalize(glm::cross(edge, corners[2] - corners[0]));
    const glm::vec3 across = glm::normalize(edge);
    // across and up form an orthonormal frame in the face's plane; v is negated so that moving up
    // the face moves down the image.
    const glm::vec3 up = glm::cross(normal, across);
    const std::uint32_t first = vertexCount();
    // A 4 x 3 wall with texSize 2 maps its far top corner to (4 / 2, -3 / 2) = (2, -1.5).
    for (int i = 0; i < count; ++i) {
        const glm::vec3 d = corners[i] - corners[0];
        vertex(corners[i], normal, glm::vec2(glm::dot(d, across), -glm::dot(d, up)) / texSize);
    }
    // A fan from the first corner: count corners give count - 2 triangles, which needs the polygon
    // to be convex.
    for (int i = 1; i + 1 < count; ++i)
        triangle(first, first + static_cast<std::uint32_t>(i), first + static_cast<std::uint32_t>(i) + 1);
}

void MeshData::wall(const glm::vec2& a, const glm::vec2& b, float z0, float z1, float texSize)
{
    // With z1 above z0 the normal points to the right of a-to-b seen from above, which is outward
    // for a counter-clockwise footprint.
    const glm::vec3 corners[4] = {{a, z0}, {b, z0}, {b, z1}, {a, z1}};
    polygon(corners, 4, texSize);
}

void MeshData::box(const glm::vec2& min, const glm::vec2& max, float z0, float z1, float texSize, bool top)
{
    // Corners run counter-clockwise from min, so each wall faces outward; the top is the same ring
    // at z1 with an upward normal, and no bottom is added.
    const glm::vec2 c[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    for (int i = 0; i < 4; ++i)
        wall(c[i], c[(i + 1) % 4], z0, z1, texSize);
    if (top) {
        const glm::vec3 t[4] = {{c[0], z1}, {c[1], z1}, {c[2], z1}, {c[3], z1}};
        polygon(t, 4, texSize);
    }
}

void MeshData::hipRoof(const glm::vec2& min, const glm::vec2& max, float eaves, float ridge, float texSize)
{
    // Eave corners counter-clockwise from the south-west; each face starts with its eave edge.
    const glm::vec3 sw(min, eaves), se(max.x, min.y, eaves), ne(max, eaves), nw(min.x, max.y, eaves);
    const float w = max.x - min.x, d = max.y - min.y;
    // The ridge runs along the longer axis, inset by half the shorter side at each end so the hips
    // slope like the sides; a 10 x 6 rectangle gets a ridge from min.x + 3 to max.x - 3.
    if (w >= d) {
        const float cy = 0.5f * (min.y + max.y);
        const glm::vec3 r0(min.x + 0.5f * d, cy, ridge), r1(max.x - 0.5f * d, cy, ridge);
        // Each face lists its eave edge first, so polygon's u runs along the eave and v up the
        // slope.
        const glm::vec3 south[4] = {sw, se, r1, r0}, north[4] = {ne, nw, r0, r1};
        const glm::vec3 east[3] = {se, ne, r1}, west[3] = {nw, sw, r0};
        polygon(south, 4, texSize);
        polygon(east, 3, texSize);
        polygon(north, 4, texSize);
        polygon(west, 3, texSize);
    } else {
        const float cx = 0.5f * (min.x + max.x);
        const glm::vec3 r0(cx, min.y + 0.5f * w, ridge), r1(cx, max.y - 0.5f * w, ridge);
        const glm::vec3 east[4] = {se, ne, r1, r0}, west[4] = {nw, sw, r0, r1};
        const glm::vec3 south[3] = {sw, se, r0}, north[3] = {ne, nw, r1};
        polygon(south, 3, texSize);
        polygon(east, 4, texSize);
        polygon(north, 3, texSize);
        polygon(west, 4, texSize);
    }
}

void MeshData::tube(const glm::vec2& centre, float r0, float r1, float z0, float z1, int segments, float texSize,
                    bool capBottom, bool capTop)
{
    const float twoPi = 6.28318530717958647692f;
    // The radius lost per unit of height, used as the normal's z so the sides of a narrowing tube
    // tilt upward; r0 = 2, r1 = 0 over height 2 gives slope 1, a 45 degree normal. z1 must differ
    // from z0.
    const float slope = (r0 - r1) / (z1 - z0); // outward lean of the normal
    const std::uint32_t first = vertexCount();
    // segments + 1 bottom/top pairs are emitted so the seam at 2 pi gets its own vertices with the
    // full u, letting the texture run on without jumping back to 0.
    for (int i = 0; i <= segments; ++i) {
        const float a = twoPi * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec2 dir(std::cos(a), std::sin(a));
        const glm::vec3 normal = glm::normalize(glm::vec3(dir, slope));
        // u is the arc length at the mean radius, in texSize units.
        const float u = a * 0.5f * (r0 + r1) / texSize;
        vertex(glm::vec3(centre + r0 * dir, z0), normal, glm::vec2(u, 0.0f));
        vertex(glm::vec3(centre + r1 * dir, z1), normal, glm::vec2(u, -(z1 - z0) / texSize));
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t a = first + 2 * static_cast<std::uint32_t>(i);
        // Two triangles per segment over bottom i, bottom i + 1, top i + 1, top i; when r1 is 0
        // the tops all sit at the apex and the second triangle would have no area, so it is left
        // out.
        triangle(a, a + 2, a + 3);
        if (r1 > 0.0f)
            triangle(a, a + 3, a + 1);
    }
    // Each cap gets its own centre and ring vertices with a flat normal, keeping the rim edge
    // sharp, and maps the disc onto the unit square of texture space; the bottom cap reverses the
    // winding so it faces down.
    auto cap = [&](float r, float z, bool up) {
        const std::uint32_t middle = vertex(glm::vec3(centre, z), glm::vec3(0, 0, up ? 1 : -1), glm::vec2(0.5f));
        const std::uint32_t ring = vertexCount();
        for (int i = 0; i < segments; ++i) {
            const float a = twoPi * static_cast<float>(i) / static_cast<float>(segments);
            const glm::vec2 dir(std::cos(a), std::sin(a));
            vertex(glm::vec3(centre + r * dir, z), glm::vec3(0, 0, up ? 1 : -1), 0.5f * (dir + glm::vec2(1.0f)));
        }
        for (int i = 0; i < segments; ++i) {
            const std::uint32_t a = ring + static_cast<std::uint32_t>(i);
            const std::uint32_t b = ring + static_cast<std::uint32_t>((i + 1) % segments);
            if (up)
                triangle(middle, a, b);
            else
                triangle(middle, b, a);
        }
    };
    // A cap at zero radius would have no area and is skipped.
    if (capBottom && r0 > 0.0f)
        cap(r0, z0, false);
    if (capTop && r1 > 0.0f)
        cap(r1, z1, true);
}

void MeshData::diamond(const glm::vec3& centre, float radius, float halfHeight)
{
    const glm::vec3 top = centre + glm::vec3(0, 0, halfHeight), bottom = centre - glm::vec3(0, 0, halfHeight);
    const glm::vec3 ring[4] = {centre + glm::vec3(radius, 0, 0), centre + glm::vec3(0, radius, 0),
                               centre + glm::vec3(-radius, 0, 0), centre + glm::vec3(0, -radius, 0)};
    // Each ring edge gets an upper face with the top apex and a lower face with the edge reversed
    // so it faces out below, both textured at one unit per diameter.
    for (int i = 0; i < 4; ++i) {
        const glm::vec3& a = ring[i];
        const glm::vec3& b = ring[(i + 1) % 4];
        const glm::vec3 upper[3] = {a, b, top};
        const glm::vec3 lower[3] = {b, a, bottom};
        polygon(upper, 3, 2.0f * radius);
        polygon(lower, 3, 2.0f * radius);
    }
}

glm::vec3 MeshData::boundsMin() const
{
    if (m_positions.empty())
        return glm::vec3(0.0f);
    // Seeded with the first vertex rather than a large value, so a non-empty mesh always returns a
    // real vertex coordinate.
    glm::vec3 m(m_positions[0], m_positions[1], m_positions[2]);
    for (size_t i = 0; i < m_positions.size(); i += 3)
        m = glm::min(m, glm::vec3(m_positions[i], m_positions[i + 1], m_positions[i + 2]));
    return m;
}

glm::vec3 MeshData::boundsMax() const
{
    if (m_positions.empty())
        return glm::vec3(0.0f);
    glm::vec3 m(m_positions[0], m_positions[1], m_positions[2]);
    for (size_t i = 0; i < m_positions.size(); i += 3)
        m = glm::max(m, glm::vec3(m_positions[i], m_positions[i + 1], m_positions[i + 2]));
    return m;
}

// Transforms every vertex rather than the eight box corners, so the result is tight; with no
// vertices min stays at 1e30 and max at -1e30.
void MeshData::transformedBounds(const glm::mat4& m, glm::vec3& min, glm::vec3& max) const
{
    min = glm::vec3(1e30f);
    max = glm::vec3(-1e30f);
    for (size_t i = 0; i < m_positions.size(); i += 3) {
        const glm::vec3 p(m * glm::vec4(m_positions[i], m_positions[i + 1], m_positions[i + 2], 1.0f));
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

void MeshData::write(SffWriter& out, const std::string& texture, const glm::vec4& color,
                     const std::string& shader) const
{
    // With no indices nothing is written, not even the material.
    if (empty())
        return;
    out.beginMaterial().materialColor(color.r, color.g, color.b, color.a);
    if (!texture.empty())
        out.textureName(texture);
    if (!shader.empty())
        out.shaderName(shader);
    out.endGroup();

    // Every attribute array is written with the same count n, which holds because vertex fills
    // each enabled array once per call.
    const size_t n = vertexCount();
    out.beginMesh().positions(m_positions.data(), n);
    if (m_attributes & Normals)
        out.normals(m_normals.data(), n);
    // Readers take texture coordinates only for a textured material.
    if ((m_attributes & Uvs) && !texture.empty())
        out.texcoords(m_uvs.data(), n);
    if (m_attributes & Colors)
        out.colors(m_colors.data(), n);
    if (m_attributes & LocalIds)
        out.localIDs(m_localIds.data(), n);
    out.indices(m_indices.data(), m_indices.size()).endGroup();
}

// A class group wraps one group per feature ID, each holding only an empty mesh group; IDs follow
// vector order, which is what local IDs 0, 1, ... refer to. An empty list writes nothing.
void DeclareFeatures(SffWriter& out, std::uint16_t classID, const std::vector<std::uint64_t>& featureIDs)
{
    if (featureIDs.empty())
        return;
    out.beginFeature(classID);
    for (std::uint64_t id : featureIDs)
        out.beginFeature(id).beginMesh().endGroup().endGroup();
    out.endGroup();
}

} // namespace tamov
