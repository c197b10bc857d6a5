#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tamov {

class SffWriter;

/// A triangle mesh as a scene file stores it: per-vertex arrays and 32-bit indices, with the
/// attributes chosen at construction. Front faces are counter-clockwise, as the viewer culls.
/// A plain value; one thread at a time.
class MeshData {
public:
    enum Attribute : unsigned { Normals = 1, Uvs = 2, Colors = 4, LocalIds = 8 };

    explicit MeshData(unsigned attributes);

    unsigned attributes() const { return m_attributes; }
    std::uint32_t vertexCount() const { return static_cast<std::uint32_t>(m_positions.size() / 3); }
    std::size_t triangleCount() const { return m_indices.size() / 3; }
    bool empty() const { return m_indices.empty(); }

    /// The local feature ID and colour given to the vertices added from now on.
    void setLocalId(std::uint32_t id) { m_localId = id; }
    void setColor(const glm::vec4& rgba);

    std::uint32_t vertex(const glm::vec3& p, const glm::vec3& normal, const glm::vec2& uv);
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    /// A flat convex polygon, counter-clockwise seen from its front, with its own vertices. Texture
    /// coordinates run along the first edge (u) and up the face (v, downwards in the image), one
    /// unit per texSize metres from the first corner, so that images stand upright on walls.
    void polygon(const glm::vec3* corners, int count, float texSize);
    /// A wall from a to b (the footprint run counter-clockwise seen from above) between two heights.
    void wall(const glm::vec2& a, const glm::vec2& b, float z0, float z1, float texSize);
    /// The four walls of a box, and its top when top is set.
    void box(const glm::vec2& min, const glm::vec2& max, float z0, float z1, float texSize, bool top);
    /// A roof with a ridge along the longer side and hips at both ends, over a rectangle.
    void hipRoof(const glm::vec2& min, const glm::vec2& max, float eaves, float ridge, float texSize);
    /// A (possibly tapering) tube around the vertical axis through centre, with smooth normals, and
    /// optional flat caps. r1 of 0 makes a cone.
    void tube(const glm::vec2& centre, float r0, float r1, float z0, float z1, int segments, float texSize,
              bool capBottom, bool capTop);
    /// A double pyramid (eight triangles) around centre.
    void diamond(const glm::vec3& centre, float radius, float halfHeight);

    /// Lowest and highest corner of the vertices; both zero for an empty mesh.
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;
    /// The corners transformed by m.
    void transformedBounds(const glm::mat4& m, glm::vec3& min, glm::vec3& max) const;

    /// Writes a material group and this mesh's group. A mesh without triangles writes nothing: an
    /// empty mesh group would declare a feature instead.
    void write(SffWriter& out, const std::string& texture, const glm::vec4& color,
               const std::string& shader = {}) const;

private:
    unsigned m_attributes;
    std::uint32_t m_localId = 0;
    std::uint8_t m_color[4] = {255, 255, 255, 255};
    std::vector<float> m_positions;
    std::vector<float> m_normals;
    std::vector<float> m_uvs;
    std::vector<std::uint8_t> m_colors;
    std::vector<std::uint32_t> m_localIds;
    std::vector<std::uint32_t> m_indices;
};

/// Declares the feature list of a scene file: one empty mesh group per feature, all of one class.
/// Local IDs of the meshes that follow index into it in this order.
void DeclareFeatures(SffWriter& out, std::uint16_t classID, const std::vector<std::uint64_t>& featureIDs);

} // namespace tamov
