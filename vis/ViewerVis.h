#pragma once
// Everything the visualisation library offers: include this and link ViewerVis.

#include "ViewerCore.h"

namespace tamov {

/// Version of the visualisation library, "major.minor.patch".
const char* ViewerVisVersion();

} // namespace tamov
