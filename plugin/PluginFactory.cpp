#include "plugin/PluginFactory.h"

#include "plugin/host/PluginCore.h"

namespace tamov {

std::shared_ptr<PluginFactory> PluginFactory::Instance()
{
    static const std::shared_ptr<PluginFactory> instance = std::make_shared<PluginFactory>();
    return instance;
}

std::shared_ptr<host::PluginCore> PluginFactory::createPlugin(const std::string&)
{
    // The viewer's plug-in object is not part of the library yet: no element gets one.
    return nullptr;
}

std::string PluginFactory::mimeType() const
{
    return MimeType;
}

std::string PluginFactory::pluginName() const
{
    return Name;
}

std::string PluginFactory::pluginDescription() const
{
    return Description;
}

} // namespace tamov
