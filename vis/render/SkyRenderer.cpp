/*
 * Draws the sky as a cube for cube-map textures and as a sphere for other textures. When no
 * texture is ready or no factory is given, it only sets the clear colour. createGeometry builds
 * both meshes on the first draw and keeps them until clear or copy assignment drops them. Copies
 * share the texture and view matrix and rebuild their own meshes when next drawn. Each draw calls
 * setup, bind with the stored view matrix, setMaterial, draw and unbind, in that order.
 */
#include "vis/render/SkyRenderer.h"

#include "vis/mesh/Mesh.h"
#include "vis/render/Shader.h"
#include "vis/render/ShaderFactory.h"
#include "vis/render/SkyShader.h"
#include "vis/texture/Texture.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace tamov {

namespace {

// 6 faces × 2 triangles × 3 vertices.
constexpr int kCubeVertices = 36;
constexpr unsigned char kCubePattern = 3; // position and, in the normal slot, the direction
// Each row holds SphereRings vertices, which span one interval fewer.
constexpr int kSphereSegments = SkyRenderer::SphereRings - 1;
constexpr double kPi = 3.14159265358979323846;

struct Face {
    int axis;   // 0 x, 1 y, 2 z
    float sign; // which side of the cube
    // Triangles 0-1-2 and 3-4-5, where corner 3 repeats corner 0 and corner 4 repeats corner 2, so
    // the six corners cover one square face.
    signed char corners[6][3];
};

// Faces y+, y-, x-, x+, z+, z-; corners by the signs of their coordinates.
const Face kFaces[6] = {
    {1, +1, {{+1, +1, -1}, {+1, +1, +1}, {-1, +1, +1}, {+1, +1, -1}, {-1, +1, +1}, {-1, +1, -1}}},
    {1, -1, {{+1, -1, +1}, {+1, -1, -1}, {-1, -1, -1}, {+1, -1, +1}, {-1, -1, -1}, {-1, -1, +1}}},
    {0, -1, {{-1, -1, -1}, {-1, +1, -1}, {-1, +1, +1}, {-1, -1, -1}, {-1, +1, +1}, {-1, -1, +1}}},
    {0, +1, {{+1, -1, +1}, {+1, +1, +1}, {+1, +1, -1}, {+1, -1, +1}, {+1, +1, -1}, {+1, -1, -1}}},
    {2, +1, {{-1, -1, +1}, {-1, +1, +1}, {+1, +1, +1}, {-1, -1, +1}, {+1, +1, +1}, {+1, -1, +1}}},
    {2, -1, {{+1, -1, -1}, {+1, +1, -1}, {-1, +1, -1}, {+1, -1, -1}, {-1, +1, -1}, {-1, -1, -1}}},
};

} // namespace

SkyRenderer::SkyRenderer() = default;

SkyRenderer::~SkyRenderer() = default;

SkyRenderer::SkyRenderer(const SkyRenderer& other) : m_texture(other.m_texture), m_viewMatrix(other.m_viewMatrix)
{
}

SkyRenderer& SkyRenderer::operator=(const SkyRenderer& other)
{
    if (this != &other) {
        m_texture = other.m_texture;
        m_viewMatrix = other.m_viewMatrix;
        m_cubeMesh.reset();
        m_sphereMesh.reset();
    }
    return *this;
}

void SkyRenderer::setTexture(const Texture* t)
{
    m_texture = t;
}

bool SkyRenderer::isTextureReady() const
{
    return Shader::TextureName(m_texture.get()) != 0;
}

void SkyRenderer::clearColor() const
{
    // Fallback colour used while no sky can be drawn.
    glClearColor(0.2f, 0.5f, 0.8f, 1.0f);
}

void SkyRenderer::clear()
{
    m_texture = nullptr;
    m_cubeMesh.reset();
    m_sphereMesh.reset();
}

std::vector<float> SkyRenderer::CubeVertices(unsigned int textureWidth)
{
    // With s half a texel (in [0, 1] face units), e moves the face plane out so that the direction
    // through a cube edge meets it s inside the face border: e = s * 0.5 / (0.5 - s).
    const double s = textureWidth > 0 ? 0.5 / textureWidth : 0.0;
    // A one-texel face has no inside; leave its directions as they are.
    const float e = s < 0.5 ? static_cast<float>(s * 0.5 / (0.5 - s)) : 0.0f;
    std::vector<float> data;
    data.reserve(kCubeVertices * 6);
    for (const Face& face : kFaces) {
        for (const auto& corner : face.corners) {
            const float position[3] = {0.5f * corner[0], 0.5f * corner[1], 0.5f * corner[2]};
            float uvw[3] = {position[0], position[1], position[2]};
            // Only the face's own axis moves out to 0.5 + e. The other two coordinates stay at the
            // corner, so directions still sweep the whole face.
            uvw[face.axis] = face.sign * (0.5f + e);
            data.insert(data.end(), position, position + 3);
            data.insert(data.end(), uvw, uvw + 3);
        }
    }
    return data;
}

void SkyRenderer::SphereGeometry(std::vector<float>& positions, std::vector<float>& uvs,
                                 std::vector<unsigned int>& indices)
{
    const float halfPi = static_cast<float>(kPi / 2);
    const float pi = static_cast<float>(kPi);
    const float twoPi = static_cast<float>(2 * kPi);
    positions.clear();
    uvs.clear();
    indices.clear();
    // Rows from the nadir (ring 32) up to the zenith (ring 0); v = 0 at the zenith puts the top of
    // the image up.
    for (int r = kSphereSegments; r >= 0; --r) {
        // For example, r = kSphereSegments gives latitude −π/2 (the first row pushed, with v = 1),
        // and r = 0 gives +π/2 (v = 0).
        const float latitude = halfPi - (static_cast<float>(r) / kSphereSegments) * pi;
        for (int j = 0; j <= kSphereSegments; ++j) {
            // j runs through kSphereSegments inclusive, so the last column repeats longitude 0 as
            // 2π with u = 1. The seam therefore gets its own vertices instead of wrapping u back
            // to 0.
            const float longitude = (static_cast<float>(j) / kSphereSegments) * twoPi;
            positions.push_back(std::cos(longitude) * std::cos(latitude));
            // z is up: sin(latitude) puts the zenith at +z.
            positions.push_back(std::sin(longitude) * std::cos(latitude));
            positions.push_back(std::sin(latitude));
            uvs.push_back(static_cast<float>(j) / kSphereSegments);
            uvs.push_back(static_cast<float>(r) / kSphereSegments);
        }
    }
    // Both windings of every quad: the sphere shows from inside whatever the face culling.
    const unsigned int columns = SphereRings;
    for (unsigned int row = 0; row < static_cast<unsigned int>(kSphereSegments); ++row) {
        for (unsigned int column = 0; column < static_cast<unsigned int>(kSphereSegments); ++column) {
            // k is a vertex of the current row and k + columns is the same column one row up. Each
            // quad adds 12 indices, which make 4 triangles: two per winding.
            const unsigned int k = row * columns + column;
            const unsigned int quad[12] = {k, k + 1,       k + columns, k + columns, k + 1,       k + columns + 1,
                                           k, k + columns, k + 1,       k + 1,       k + columns, k + columns + 1};
            indices.insert(indices.end(), quad, quad + 12);
        }
    }
}

void SkyRenderer::createGeometry()
{
    if (!m_cubeMesh) {
        // The cube inset depends on the width of the texture held when the mesh is first built;
        // setTexture alone does not rebuild the mesh.
        const std::vector<float> vertices = CubeVertices(m_texture ? m_texture->width() : 0);
        m_cubeMesh.reset(new Mesh());
        // Pattern 3 reads 6 floats per vertex, position then direction, matching the order
        // CubeVertices writes.
        m_cubeMesh->setInterleavedVertexData(kCubePattern, kCubeVertices, vertices.data());
        m_cubeMesh->upload();
    }
    if (!m_sphereMesh) {
        std::vector<float> positions;
        std::vector<float> uvs;
        std::vector<unsigned int> indices;
        SphereGeometry(positions, uvs, indices);
        // Matches the generation loops: (kSphereSegments + 1) rows of SphereRings vertices each.
        const int vertices = SphereRings * SphereRings;
        m_sphereMesh.reset(new Mesh());
        m_sphereMesh->setVertexData(Position, vertices, positions.data());
        m_sphereMesh->setVertexData(Uv, vertices, uvs.data());
        // setIndices takes a triangle count, three indices each.
        m_sphereMesh->setIndices(static_cast<int>(indices.size() / 3), indices.data());
        m_sphereMesh->optimize(nullptr);
        m_sphereMesh->upload();
    }
}

void SkyRenderer::draw(ShaderFactory* factory)
{
    // A null texture also counts as not ready, and asking TextureName may upload the texture.
    if (!isTextureReady() || !factory) {
        clearColor();
        return;
    }
    createGeometry();
    const bool cube = m_texture->isCube();
    const Mesh* mesh = cube ? m_cubeMesh.get() : m_sphereMesh.get();
    SkyShader* shader = cube ? factory->getCubeMapShader() : factory->getSphereMapShader();
    // The mesh must be set up before the shader draws it; a mesh that is not on the GPU draws
    // nothing.
    mesh->setup();
    shader->bind(m_viewMatrix);
    shader->setMaterial(m_texture.get());
    shader->draw(mesh);
    shader->unbind();
}

} // namespace tamov
