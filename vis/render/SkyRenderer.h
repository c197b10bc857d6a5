#pragma once

#include "core/base/GuardedPtr.h"

#include <glm/mat4x4.hpp>

#include <memory>
#include <vector>

namespace tamov {

class Mesh;
class ShaderFactory;
class Texture;

/// Draws the sky behind everything: a cube for a cube-map texture, a sphere for a 2D one, with the
/// camera's rotation-only matrix; until a texture is ready the clear colour stands in. Main (GL)
/// thread only.
class SkyRenderer {
public:
    /// Vertices of the sphere: rings and columns (the first and last column coincide).
    static constexpr int SphereRings = 33;

    SkyRenderer();
    ~SkyRenderer();
    /// Copies the texture and the matrix; the copy builds meshes of its own when it first draws
    /// (sharing them would delete them twice).
    SkyRenderer(const SkyRenderer& other);
    SkyRenderer& operator=(const SkyRenderer& other);

    /// Not owned; null for a scenario without sky.
    void setTexture(const Texture* texture);
    const Texture* getTexture() const { return m_texture.get(); }
    void setViewMatrix(const glm::mat4& m) { m_viewMatrix = m; }
    /// A texture is set and has a GL name (asking may upload it).
    bool isTextureReady() const;
    /// The colour shown while no sky texture is ready.
    void clearColor() const;
    /// With a ready texture: the sky with the matrix; otherwise only sets the clear colour.
    void draw(ShaderFactory* factory);
    /// Forgets the texture and deletes the meshes (rebuilt on the next draw).
    void clear();

    /// The cube's 36 vertices as (position, uvw) in six floats each. The uvw component along each
    /// face's axis is pushed out by half a texel of a textureWidth-texel face, so that a direction
    /// through an edge samples the edge texel's centre and no seam shows.
    static std::vector<float> CubeVertices(unsigned int textureWidth);
    /// The sphere's vertex positions (x, y, z), texture coordinates (u, v) and indices (both windings
    /// of every quad).
    static void SphereGeometry(std::vector<float>& positions, std::vector<float>& uvs,
                               std::vector<unsigned int>& indices);

private:
    void createGeometry();

    /// Not drawn once its cache has let it go.
    GuardedPtr<const Texture> m_texture;
    std::unique_ptr<Mesh> m_cubeMesh;
    std::unique_ptr<Mesh> m_sphereMesh;
    glm::mat4 m_viewMatrix{1.0f};
};

} // namespace tamov
