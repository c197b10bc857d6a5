/*
 * Lets a plug-in window identify itself through asPluginWindow, so event dispatch accepts it.
 */
#include "plugin/host/PluginWindow.h"

namespace tamov::host {

PluginWindow::~PluginWindow() = default;

PluginWindow* PluginWindow::asPluginWindow()
{
    return this;
}

} // namespace tamov::host
