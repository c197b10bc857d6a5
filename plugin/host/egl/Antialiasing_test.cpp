/*
 * Checks wantsMultisampling through parseAntialiasRequest with a table of request, renderer, probe
 * time and expected result. Null, empty and unknown requests behave as Auto: hardware renderers
 * and a null renderer multisample, while software renderer names in any case, and a probe of twice
 * SlowProbeSeconds, do not. "on" and "off" in any case override both renderer and probe. A failing
 * case prints its inputs, with "(none)" for null.
 */
#include "plugin/host/egl/Antialiasing.h"

#include <gtest/gtest.h>

namespace tamov::host {
namespace {

TEST(AntialiasingTest, SoftwareRenderersAndSlowMachinesGoWithoutMultisamplingUnlessThePageForces)
{
    struct Case {
        const char* request;
        const char* renderer;
        double probeSeconds;
        bool multisampled;
    };
    // Matched by its lowercased "swiftshader" substring, though the string is mixed case.
    const char* const chromeSoftware =
        "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)";
    const Case cases[] = {
        {nullptr, "ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0)", 0.002, true},
        {"", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", -1.0, true},
        {nullptr, chromeSoftware, -1.0, false},
        {"auto", "llvmpipe (LLVM 15.0.6, 256 bits)", -1.0, false},
        {nullptr, "Gallium 0.4 on SOFTPIPE", -1.0, false},
        {nullptr, "Mali-G52", SlowProbeSeconds * 2, false},
        {nullptr, nullptr, -1.0, true},
        {"on", chromeSoftware, -1.0, true},
        {"ON", "Mali-G52", 1.0, true},
        {"off", "ANGLE (NVIDIA, NVIDIA GeForce RTX 3060)", 0.001, false},
        {"Off", nullptr, -1.0, false},
        {"sometimes", "llvmpipe", -1.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.multisampled, wantsMultisampling(parseAntialiasRequest(c.request), c.renderer, c.probeSeconds))
            << (c.request ? c.request : "(none)") << " / " << (c.renderer ? c.renderer : "(none)") << " / "
            << c.probeSeconds;
    }
}

} // namespace
} // namespace tamov::host
