#include "plugin/host/native/NativeGraphicsContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

namespace tamov::host {
namespace {

// Mesa's llvmpipe offers 4 samples, but a software renderer draws a multisampled frame at about half
// the speed: the preference gives way to the plain configuration there.
TEST(NativeGraphicsContextTest, SoftwareRendererGetsNoMultisamplingEvenWhenPreferred)
{
    for (Multisampling asked : {Multisampling::Preferred, Multisampling::Off}) {
        NativeGraphicsContext context;
        ASSERT_TRUE(context.create(asked));
        ASSERT_TRUE(context.resize(16, 16));
        const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        ASSERT_NE(renderer.find("llvmpipe"), std::string::npos) << renderer << ": the tests run on llvmpipe";
        EXPECT_EQ(0, context.samples());
        GLint samples = -1;
        glGetIntegerv(GL_SAMPLES, &samples);
        EXPECT_EQ(0, samples);
    }
}

} // namespace
} // namespace tamov::host
