#include "vis/render/VpFadingRenderer.h"

#include "vis/render/RenderTestSupport.h"
#include "vis/render/SceneManager.h"

#include <gtest/gtest.h>

namespace tamov {
namespace {

using testing::Byte;
using testing::GlTestContext;
using testing::Rgba;

using VpFadingRendererTest = testing::RenderTest;

TEST_F(VpFadingRendererTest, CoversTheWholeViewWithItsColour)
{
    SceneManager scene(Logger::Standard());
    VpFadingRenderer* fading = scene.getVpFadingRenderer();
    EXPECT_EQ(0x01000000u, fading->fadingColor()) << "black with alpha 1/255 by default";
    // Over the sky's clear colour (51, 128, 204, 255):
    // 0x80FF0000 is red with alpha a = 128/255: each channel becomes a x red + (1 - a) x sky;
    // the default colour takes at most one step off each channel.
    const double a = 128.0 / 255.0;
    const Rgba halfRed = {static_cast<std::uint8_t>(Byte(a * 1.0 + (1 - a) * 0.2)),
                          static_cast<std::uint8_t>(Byte((1 - a) * 128 / 255.0)),
                          static_cast<std::uint8_t>(Byte((1 - a) * 204 / 255.0)), 255};
    struct Case {
        const char* what;
        bool set;
        unsigned int argb;
        Rgba expected;
        int tolerance;
    };
    const Case cases[] = {
        {"the default is practically invisible", false, 0, {51, 128, 204, 255}, 1},
        {"half-transparent red", true, 0x80FF0000, halfRed, 1},
        {"opaque green hides everything", true, 0xFF00FF00, {0, 255, 0, 255}, 0},
        {"reset goes back to the default", false, 0, {51, 128, 204, 255}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.set)
            fading->setFadingColor(c.argb);
        else
            fading->resetColor();
        scene.drawMainPass();
        const std::vector<Rgba> pixels = GlTestContext::readPixels();
        for (int i : {0, 63, 64 * 32 + 32, 64 * 64 - 64, 64 * 64 - 1}) // corners and centre
            EXPECT_PRED3(testing::near, c.expected, pixels[i], c.tolerance) << i << ": " << pixels[i];
    }
}

} // namespace
} // namespace tamov
