/*
 * Paints the scenario's sky cube and encodes it as a DDS texture. SkyTexture asks PaintSkyFace for
 * each of the six faces and encodes them together as DXT1. PaintSkyFace paints through PaintImage.
 * For each pixel it turns the face coordinates into a scene direction, then shades it from its
 * elevation and its angle to the fixed sun that SunDirection gives.
 */
#include "Sky.h"

#include "vis/texture/DdsWriter.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov {

Image PaintImage(unsigned int width, unsigned int height, const std::function<glm::vec4(float u, float v)>& painter)
{
    Image image(width, height);
    // Samples pixel centres: with width 4, x = 0 gives u = 0.125, so no pixel samples exactly 0 or
    // 1.
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
            image.set(static_cast<int>(x), static_cast<int>(y),
                      painter((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                              (static_cast<float>(y) + 0.5f) / static_cast<float>(height)));
    return image;
}

glm::vec3 SunDirection()
{
    // South-south-west, 32 degrees above the horizon.
    const float azimuth = glm::radians(200.0f), elevation = glm::radians(32.0f);
    // Azimuth turns from +y towards +x: sin 200° ≈ -0.34 and cos 200° ≈ -0.94, each scaled by cos
    // 32° ≈ 0.85, with z = sin 32° ≈ 0.53, giving a unit vector.
    return glm::vec3(std::cos(elevation) * std::sin(azimuth), std::cos(elevation) * std::cos(azimuth),
                     std::sin(elevation));
}

Image PaintSkyFace(int face, unsigned int size)
{
    const glm::vec3 sun = SunDirection();
    return PaintImage(size, size, [&](float s, float t) {
        // Maps the 0 to 1 pixel coordinates onto -1 to 1 across the face.
        const float sc = 2.0f * s - 1.0f, tc = 2.0f * t - 1.0f;
        glm::vec3 r;
        switch (face) {
        case 0: r = glm::vec3(1.0f, -tc, -sc); break;
        case 1: r = glm::vec3(-1.0f, -tc, sc); break;
        case 2: r = glm::vec3(sc, 1.0f, tc); break;
        case 3: r = glm::vec3(sc, -1.0f, -tc); break;
        case 4: r = glm::vec3(sc, -tc, 1.0f); break;
        default: r = glm::vec3(-sc, -tc, -1.0f); break;
        }
        // The cube map's y axis is the scene's z axis.
        const glm::vec3 d = glm::normalize(glm::vec3(r.x, r.z, r.y));
        // After normalising, d.z is the sine of the elevation: 0 at the horizon, 1 at the zenith.
        const float e = d.z;
        glm::vec3 c;
        // Above the horizon the exponent 0.45 turns blue quickly (e = 0.1 already weighs about
        // 0.36). Below it, the ground colour is reached fully at e = -0.25.
        if (e >= 0.0f)
            c = glm::mix(glm::vec3(0.82f, 0.87f, 0.92f), glm::vec3(0.20f, 0.42f, 0.80f), std::pow(e, 0.45f));
        else
            c = glm::mix(glm::vec3(0.78f, 0.80f, 0.80f), glm::vec3(0.42f, 0.45f, 0.40f),
                         glm::smoothstep(0.0f, 0.25f, -e));
        const float angle = std::acos(std::clamp(glm::dot(d, sun), -1.0f, 1.0f));
        // Adds two glows around the sun, a tight one falling by e per 0.08 rad and a wide one per
        // 0.35 rad.
        c += glm::vec3(1.0f, 0.85f, 0.6f) * (0.35f * std::exp(-angle / 0.08f) + 0.15f * std::exp(-angle / 0.35f));
        c += glm::vec3(0.12f, 0.08f, 0.02f) * std::pow(std::max(0.0f, glm::dot(d, sun)), 4.0f) *
             std::exp(-5.0f * std::fabs(e));
        // The disc is solid within 0.9° of the sun and fades out by 1.3°.
        const float disc = 1.0f - glm::smoothstep(glm::radians(0.9f), glm::radians(1.3f), angle);
        c = glm::mix(c, glm::vec3(1.0f, 0.98f, 0.92f), disc);
        // The glow terms can push channels above 1, so the colour is clamped.
        return glm::vec4(glm::clamp(c, 0.0f, 1.0f), 1.0f);
    });
}

std::vector<unsigned char> SkyTexture(unsigned int edge)
{
    std::vector<std::vector<unsigned char>> faces;
    for (int face = 0; face < 6; ++face)
        faces.push_back(PaintSkyFace(face, edge).rgba());
    // Faces go in the order 0 to 5, the cube map's face order.
    return DdsWriter::Encode(DdsWriter::Dxt1, edge, edge, faces);
}

} // namespace tamov
