#include "plugin/PluginFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace tamov {
namespace {

TEST(PluginFactoryTest, RegistersUnderTheViewersIdentity)
{
    // Pages select the viewer by this MIME type and browsers list it by these strings: a change
    // breaks every page that embeds the viewer.
    const std::shared_ptr<PluginFactory> factory = PluginFactory::Instance();
    EXPECT_EQ(factory->mimeType(), "application/x-tamoviewerweb");
    EXPECT_EQ(factory->pluginName(), "Tamo Web Viewer");
    EXPECT_EQ(factory->pluginDescription(), "Tamo Web Viewer");
    EXPECT_EQ(factory->fileExtensions(), "");
    // Type, empty extension list, description; the format browsers parse.
    EXPECT_EQ(factory->mimeDescription(), "application/x-tamoviewerweb::Tamo Web Viewer;");
}

TEST(PluginFactoryTest, IsOnePerProcess)
{
    EXPECT_EQ(PluginFactory::Instance(), PluginFactory::Instance());
}

} // namespace
} // namespace tamov
