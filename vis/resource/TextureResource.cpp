#include "vis/resource/TextureResource.h"

#include "core/resource/Resource.h"

namespace tamov {

TextureResource::TextureResource(const char* name) : RenderResource(name)
{
}

void TextureResource::process()
{
    if (state() == Loaded)
        setState(Ready);
}

void* TextureResource::getData(unsigned int& size)
{
    size = 0;
    if (state() != Ready)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_res)
        return nullptr;
    void* data = m_res->getData(size);
    if (!data)
        size = 0;
    return data;
}

} // namespace tamov
