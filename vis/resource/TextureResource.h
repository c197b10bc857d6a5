#pragma once

#include "vis/resource/RenderResource.h"

namespace tamov {

/// The bytes of a texture file. Nothing is decoded on the worker: the texture decodes them on the
/// render thread once Ready. process() runs on the worker, getData on the render thread.
class TextureResource : public RenderResource {
public:
    explicit TextureResource(const char* name);

    void process() override;
    /// The raw bytes and their count; null and 0 unless the raw resource is held and Ready.
    virtual void* getData(unsigned int& size);
};

} // namespace tamov
