/*
 * Supplies the process's one shared factory, a new viewer object for each plug-in request whatever
 * MIME type is asked, and the identity strings from the header's constants.
 */
#include "plugin/PluginFactory.h"

#include "plugin/TamoViewerWeb.h"

namespace tamov {

std::shared_ptr<PluginFactory> PluginFactory::Instance()
{
    // Made on the first call only; every later call returns this same pointer.
    static const std::shared_ptr<PluginFactory> instance = std::make_shared<PluginFactory>();
    return instance;
}

std::shared_ptr<host::PluginCore> PluginFactory::createPlugin(const std::string&)
{
    return std::make_shared<TamoViewerWeb>();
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
