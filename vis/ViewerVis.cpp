/*
 * Reports the visualisation library's version as a fixed string.
 */
#include "ViewerVis.h"

namespace tamov {

const char* ViewerVisVersion()
{
    return "1.0.0";
}

} // namespace tamov
