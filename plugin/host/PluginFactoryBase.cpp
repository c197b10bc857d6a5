/*
 * Gives factories no file extensions by default and assembles their MIME description.
 */
#include "plugin/host/PluginFactoryBase.h"

namespace tamov::host {

PluginFactoryBase::~PluginFactoryBase() = default;

std::string PluginFactoryBase::fileExtensions() const
{
    return std::string();
}

std::string PluginFactoryBase::mimeDescription() const
{
    // For example, type a/b with no extensions and description D gives "a/b::D;".
    return mimeType() + ":" + fileExtensions() + ":" + pluginDescription() + ";";
}

} // namespace tamov::host
