#pragma once

#include <memory>
#include <string>

namespace tamov::host {

class PluginCore;

/// What a host asks of a plug-in library: the identity it is registered under and a new plug-in
/// object for every embedded element. One instance per process. Main thread only.
class PluginFactoryBase {
public:
    PluginFactoryBase() = default;
    PluginFactoryBase(const PluginFactoryBase&) = delete;
    PluginFactoryBase& operator=(const PluginFactoryBase&) = delete;
    virtual ~PluginFactoryBase();

    /// A new plug-in object for an element of type mimeType; null when none can be made.
    virtual std::shared_ptr<PluginCore> createPlugin(const std::string& mimeType) = 0;

    /// The MIME type the plug-in is registered for.
    virtual std::string mimeType() const = 0;
    /// File extensions served with that type, comma-separated; empty for none.
    virtual std::string fileExtensions() const;
    virtual std::string pluginName() const = 0;
    virtual std::string pluginDescription() const = 0;
    /// The MIME description browsers read from a plug-in: type, extensions and description
    /// separated by colons and ended by a semicolon ("type:ext1,ext2:description;").
    std::string mimeDescription() const;
};

} // namespace tamov::host
