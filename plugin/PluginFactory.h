#pragma once

#include "plugin/host/PluginFactoryBase.h"

#include <memory>
#include <string>

namespace tamov {

/// The viewer's plug-in factory: its identity ("application/x-tamoviewerweb", "Tamo Web Viewer")
/// and the making of its plug-in objects. One per process. Main thread only.
class PluginFactory : public host::PluginFactoryBase {
public:
    static constexpr const char* MimeType = "application/x-tamoviewerweb";
    static constexpr const char* Name = "Tamo Web Viewer";
    static constexpr const char* Description = "Tamo Web Viewer";

    /// The process's factory, made on first use and kept until the library is unloaded.
    static std::shared_ptr<PluginFactory> Instance();

    /// A new viewer plug-in object; mimeType is not examined.
    std::shared_ptr<host::PluginCore> createPlugin(const std::string& mimeType) override;

    std::string mimeType() const override;
    std::string pluginName() const override;
    std::string pluginDescription() const override;
};

} // namespace tamov
