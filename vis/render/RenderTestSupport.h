#pragma once
// Shared by the render tests: meshes in normalised device coordinates, textures from pixels, and a
// logger that keeps what it is told.

#include "core/base/Logger.h"
#include "core/testing/CaptureLogger.h"
#include "vis/mesh/Mesh.h"
#include "vis/testing/GlTestContext.h"
#include "vis/texture/DdsWriter.h"
#include "vis/texture/Texture.h"

#include <glm/vec4.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tamov::testing {

/// A texture whose DDS bytes the test hands over directly (file textures otherwise come through a
/// cache); a name with ".rgb.dds" has no alpha, any other ".dds" name has.
class TestTexture : public Texture {
public:
    explicit TestTexture(const char* name, Logger& log = Logger::Standard()) : Texture(name, nullptr, log) {}
    using Texture::setupRaw;

    /// width x height RGBA pixels, rows top first, one mip level.
    static std::unique_ptr<TestTexture> FromPixels(const char* name, unsigned int width, unsigned int height,
                                                   const std::vector<unsigned char>& pixels)
    {
        std::unique_ptr<TestTexture> t(new TestTexture(name));
        const std::vector<unsigned char> dds = DdsWriter::Encode(DdsWriter::Rgba32, width, height, {pixels}, 1);
        t->setupRaw(dds.data(), static_cast<unsigned int>(dds.size()));
        return t;
    }
    /// Six faces (+X, -X, +Y, -Y, +Z, -Z) of edge x edge texels, each of one colour.
    static std::unique_ptr<TestTexture> Cube(const char* name, unsigned int edge, const Rgba (&colours)[6])
    {
        std::vector<std::vector<unsigned char>> faces;
        for (const Rgba& c : colours)
            faces.push_back(Solid(edge, edge, c));
        std::unique_ptr<TestTexture> t(new TestTexture(name));
        const std::vector<unsigned char> dds = DdsWriter::Encode(DdsWriter::Rgba32, edge, edge, faces, 1);
        t->setupRaw(dds.data(), static_cast<unsigned int>(dds.size()));
        return t;
    }
    static std::vector<unsigned char> Solid(unsigned int width, unsigned int height, Rgba c)
    {
        std::vector<unsigned char> out;
        for (unsigned int i = 0; i < width * height; ++i)
            out.insert(out.end(), {c.r, c.g, c.b, c.a});
        return out;
    }
};

/// A quad from (x0, y0) to (x1, y1) at depth z, counter-clockwise (front-facing), drawn as
/// two indexed triangles; with uv, (0, 0) at the top-left corner so that the texture's first row is
/// on top.
inline std::unique_ptr<Mesh> QuadMesh(float x0, float y0, float x1, float y1, float z = 0.0f, bool uv = false)
{
    const float positions[12] = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z};
    const float uvs[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    const unsigned int indices[6] = {0, 1, 2, 0, 2, 3};
    std::unique_ptr<Mesh> m(new Mesh());
    m->setVertexData(Position, 4, positions);
    if (uv)
        m->setVertexData(Uv, 4, uvs);
    m->setIndices(2, indices);
    m->optimize(nullptr);
    m->upload();
    return m;
}

/// Quads side by side, each with its own local ID, so that optimize makes one range per quad.
/// Each entry: x0, y0, x1, y1 of the quad.
inline std::unique_ptr<Mesh> RangedMesh(const std::vector<glm::vec4>& quads, const std::vector<FeatureInfo>& features,
                                        float z = 0.0f)
{
    std::vector<float> positions;
    std::vector<unsigned int> ids;
    std::vector<unsigned int> indices;
    for (unsigned int q = 0; q < quads.size(); ++q) {
        const glm::vec4& r = quads[q];
        const float corners[12] = {r.x, r.y, z, r.z, r.y, z, r.z, r.w, z, r.x, r.w, z};
        positions.insert(positions.end(), corners, corners + 12);
        const unsigned int base = 4 * q;
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        ids.insert(ids.end(), 4, q);
    }
    std::unique_ptr<Mesh> m(new Mesh());
    const int vertices = static_cast<int>(positions.size() / 3);
    m->setVertexData(Position, vertices, positions.data());
    m->setLocalIDs(vertices, ids.data());
    m->setIndices(static_cast<int>(indices.size() / 3), indices.data());
    m->optimize(&features);
    m->upload();
    return m;
}

/// A channel value in [0, 1] as the byte GL writes for it.
inline int Byte(double v)
{
    return static_cast<int>(std::lround(v * 255.0));
}

} // namespace tamov::testing

namespace tamov::testing {

/// GL state back to the defaults a fresh context has, so that what one test leaves does not steer
/// the next.
inline void ResetGlState()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    for (GLuint i = 0; i < 4; ++i)
        glDisableVertexAttribArray(i);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDepthFunc(GL_LESS);
    glBlendFunc(GL_ONE, GL_ZERO);
}

/// A GL test that starts from default GL state.
class RenderTest : public GlTest {
protected:
    explicit RenderTest(int width = 64, int height = 64) : GlTest(width, height) {}
    void SetUp() override
    {
        GlTest::SetUp();
        ResetGlState();
        glViewport(0, 0, m_width, m_height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
};

} // namespace tamov::testing
