/*
 * Gives the browser host interface its out-of-line virtual destructor.
 */
#include "plugin/host/BrowserHost.h"

namespace tamov::host {

BrowserHost::~BrowserHost() = default;

} // namespace tamov::host
