#pragma once

#include "vis/render/GlCapabilities.h"
#include "vis/resource/RenderResource.h"

#include <memory>

namespace tamov {

class PreparedTexture;

/// The bytes of a texture file. When the GPU has no S3TC, a DDS file's DXT levels are decoded on
/// the worker (or in the render thread's processing slices), and the raw bytes are let go;
/// otherwise nothing is decoded here and the texture decodes the bytes on the render thread once
/// Ready. process() runs on the worker, getData and takePrepared on the render thread once Ready.
class TextureResource : public RenderResource {
public:
    /// capabilities: the context's the texture is for; decodeDds: the bytes are a DDS file;
    /// rgbOnly: its DXT1 levels have no alpha.
    TextureResource(const char* name, const GlCapabilities& capabilities = {}, bool decodeDds = false,
                    bool rgbOnly = false);
    ~TextureResource() override;

    void process() override;
    /// The raw bytes and their count; null and 0 unless the raw resource is held and Ready.
    virtual void* getData(unsigned int& size);
    /// The levels decoded by process(), handed over once; null when process() decoded nothing (the
    /// raw bytes are then held).
    std::unique_ptr<PreparedTexture> takePrepared();
    /// Raw bytes held plus decoded bytes held.
    unsigned int resSize() const override;

private:
    const GlCapabilities m_capabilities;
    const bool m_decodeDds;
    const bool m_rgbOnly;
    std::unique_ptr<PreparedTexture> m_prepared; // guarded by m_lock
};

} // namespace tamov
