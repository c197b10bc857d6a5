#pragma once
// Helpers of the headless frame's tests: those of the pixel-buffer tests (egl/EglTestSupport.h), PNG
// decoding and temporary paths.

#include "egl/EglTestSupport.h"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tamov::host::testing {

using namespace egl::testing;

/// A decoded PNG as RGBA, top row first; empty when the file does not decode.
struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

inline DecodedPng decodePng(const std::string& path)
{
    DecodedPng out;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    if (!data)
        return DecodedPng();
    out.rgba.assign(data, data + static_cast<std::size_t>(out.width) * out.height * 4);
    stbi_image_free(data);
    return out;
}


/// A fresh path in the test's temporary folder.
inline std::string temporaryPath(const std::string& name)
{
    return ::testing::TempDir() + "tamo_native_host_" + name;
}

} // namespace tamov::host::testing
