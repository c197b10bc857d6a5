#pragma once
// Included by every test program that makes and destroys EGL contexts of its own.

#include "egl/EglPbufferContext.h"

#include <gtest/gtest.h>

namespace tamov::testing {

/// Keeps one context, hence the display and Mesa's driver, for the whole process. Once the last
/// context of a test went the driver would be unloaded, and the blocks its shader compiler keeps
/// could then no longer be told apart from leaks of ours by the leak checker's suppressions.
class DriverKeeper : public ::testing::Environment {
public:
    void SetUp() override
    {
        static const egl::EglPbufferContext* const context = new egl::EglPbufferContext(1, 1);
        (void)context;
    }
};

inline ::testing::Environment* const KeepDriverLoaded = ::testing::AddGlobalTestEnvironment(new DriverKeeper);

} // namespace tamov::testing
