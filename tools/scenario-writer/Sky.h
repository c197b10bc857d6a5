#pragma once

#include "Image.h"

#include <glm/vec3.hpp>

#include <functional>

namespace tamov {

/// Paints every pixel from its centre in texture coordinates (0 to 1, v downwards).
Image PaintImage(unsigned int width, unsigned int height, const std::function<glm::vec4(float u, float v)>& painter);

/// The scene direction of the sun, for the sky and for hill shading.
glm::vec3 SunDirection();

/// One face of the sky cube (0 to 5: +X, -X, +Y, -Y, +Z, -Z of the cube map), whose y axis is the
/// scene's z: haze at the horizon, blue towards the zenith, and the sun in the south-west.
Image PaintSkyFace(int face, unsigned int size);

/// The whole sky cube as the DDS file "sky/sky.rgb.dds" holds it.
std::vector<unsigned char> SkyTexture(unsigned int edge);

} // namespace tamov
