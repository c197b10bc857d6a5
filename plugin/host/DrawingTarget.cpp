/*
 * Gives the drawing target interface its out-of-line virtual destructor.
 */
#include "plugin/host/DrawingTarget.h"

namespace tamov::host {

DrawingTarget::~DrawingTarget() = default;

} // namespace tamov::host
