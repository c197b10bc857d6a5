#pragma once

#include "core/resource/CachedItem.h"

#include <GLES2/gl2.h>

namespace tamov {

class Logger;
class PreparedTexture;
class TextureCache;
class TextureResource;
struct GlCapabilities;
struct TextureImage;

/// One GL texture: from a DDS file whose bytes arrive through a TextureResource and are uploaded the
/// first time texId() is asked after they are ready (one texture per cache and frame step), or built
/// from memory at once. Made fit for its context first (see PreparedTexture): the cache's
/// capabilities, or for a texture without a cache those in force on the thread. Render thread only
/// (GL context current).
class Texture : public CachedItem {
public:
    /// A file texture: queues the loading of name on the cache's resource processor. Both kinds
    /// report a bad image to log, the viewer's.
    Texture(const char* name, TextureCache* cache, Logger& log);
    /// A texture from memory, uploaded at once. size: bytes at data for all faces and stored levels.
    Texture(const char* name, unsigned int width, unsigned int height, unsigned int format, bool compressed,
            const void* data, int size, unsigned int bitsPerPixel, unsigned int blockEdge, unsigned int levels,
            bool cube, Logger& log);
    ~Texture() override;

    /// Whether a material's texture name stands for the animated water shader (it begins with
    /// "BUILTIN_WATER_SHADER") rather than for a file.
    static bool IsWaterShaderName(const char* name);

    // Owns a GL name.
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// The GL name to draw with, 0 while there is no image. Uploads arrived bytes when the cache's
    /// unpack token is free.
    GLuint texId();
    unsigned int width() const { return m_width; }
    unsigned int height() const { return m_height; }
    bool isCube() const { return m_cube; }
    bool hasAlpha() const { return !m_rgbOnly; }
    /// Bytes the GL texture holds (decoded bytes when DXT was decoded) plus bytes still held.
    unsigned int size() const override;

protected:
    /// Decodes DDS bytes when the name ends with ".dds"; false otherwise.
    bool setup(const void* data, unsigned int size);
    /// Decodes DDS bytes and uploads them; true also when the texture was refused (and logged).
    bool setupRaw(const void* data, unsigned int size);
    /// Uploads every face and level; true also when the data was refused (and logged).
    bool setup(unsigned int width, unsigned int height, unsigned int format, bool compressed, const void* data,
               unsigned int size, unsigned int bitsPerPixel, unsigned int blockEdge, unsigned int levels, bool cube);
    void unpackResource();

private:
    const GlCapabilities& capabilities() const;
    /// Fits image to the context and uploads it; logs and uploads nothing when it does not fit.
    void prepareAndUpload(const TextureImage& image);
    void upload(const PreparedTexture& prepared);
    void releaseResource();
    void refuse() const;

    GLuint m_texId = 0;
    TextureCache* m_cache = nullptr;
    Logger& m_log;
    TextureResource* m_resource = nullptr;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    bool m_rgbOnly = true;
    bool m_cube = false;
};

} // namespace tamov
