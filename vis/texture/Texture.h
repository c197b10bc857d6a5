#pragma once

#include "core/resource/CachedItem.h"

#include <GLES2/gl2.h>

namespace tamov {

class Logger;
class TextureCache;
class TextureResource;

/// One GL texture: from a DDS file whose bytes arrive through a TextureResource and are uploaded the
/// first time texId() is asked after they are ready (one texture per cache and frame step), or built
/// from memory at once. Render thread only (GL context current).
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
    /// Pixel bytes uploaded plus raw bytes still held.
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
