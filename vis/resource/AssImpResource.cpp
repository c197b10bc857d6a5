/*
 * A scene resource whose parse rejects every input, so processing fails.
 */
#include "vis/resource/AssImpResource.h"

namespace tamov {

AssImpResource::AssImpResource(const char* name) : SceneResource(name)
{
}

bool AssImpResource::parse(void*, unsigned int)
{
    return false;
}

} // namespace tamov
