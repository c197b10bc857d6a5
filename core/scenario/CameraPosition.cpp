#include "core/scenario/CameraPosition.h"

namespace tamov {

// GLM vectors are left uninitialised by their default constructor.
CameraPosition::CameraPosition() : eye(0.0f), up(0.0f), lookAt(0.0f), fadingColor(0)
{
}

} // namespace tamov
