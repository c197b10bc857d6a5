#include "vis/resource/SffResource.h"

#include "vis/sff/SffReadCallback.h"
#include "vis/sff/sff_buff_is.h"
#include "vis/sff/sff_reader.h"

namespace tamov {

SffResource::SffResource(const char* name) : SceneResource(name) {}

bool SffResource::parse(void* data, unsigned int size)
{
    if (!m_sceneData)
        return false;
    SffReadCallback builder(m_sceneData.get());
    sff_buff_is stream(data, size);
    sff_reader reader(&stream);
    const bool ok = reader.parse(builder);
    builder.finish();
    return ok;
}

} // namespace tamov
