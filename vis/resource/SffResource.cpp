/*
 * Connects the SFF reader to SceneResource parsing; a parse succeeds only when the reader reports
 * a complete read.
 */
#include "vis/resource/SffResource.h"

#include "vis/sff/SffSceneReader.h"

namespace tamov {

SffResource::SffResource(const char* name) : SceneResource(name)
{
}

bool SffResource::parse(void* data, unsigned int size)
{
    if (!m_sceneData)
        return false;
    return readSceneFile(data, size, *m_sceneData) == SffReadResult::Read;
}

} // namespace tamov
