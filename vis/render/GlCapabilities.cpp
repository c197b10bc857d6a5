/*
 * Reads the extension string, size limits, texture units and fragment highp precision of the
 * context current on the calling thread into a GlCapabilities record. Each limit falls back to the
 * GL ES 2.0 minimum when the driver answers nothing. HasExtension matches only whole
 * space-separated names, so a longer extension that starts with the wanted name does not count.
 * reportTo turns a missing S3TC into one Info line.
 */
#include "vis/render/GlCapabilities.h"

#include "core/base/Logger.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace tamov {

namespace {

unsigned int queryUnsigned(GLenum name, unsigned int fallback)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    // A failed query leaves value at 0, so a 0 or negative answer gives the fallback; for example,
    // GL_MAX_TEXTURE_SIZE answered as 0 yields 64.
    return value > 0 ? static_cast<unsigned int>(value) : fallback;
}

} // namespace

bool GlCapabilities::HasExtension(const char* list, const char* name)
{
    // A null list, a null name or an empty name are all "not found".
    if (!list || !name || !*name)
        return false;
    const std::size_t length = std::strlen(name);
    // Restarting at at + 1 finds later copies after an embedded one. In
    // "GL_WEBGL_compressed_texture_s3tc_srgb GL_WEBGL_compressed_texture_s3tc" the first hit ends
    // at '_', so it is rejected, and the second hit is accepted.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        // at[-1] is only read when at is past the start, because the comparison short-circuits.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

void GlCapabilities::reportTo(Logger& log) const
{
    if (!s3tc)
        log.notify(Logger::Info, "Textures are decoded on the CPU: the GPU has no S3TC texture compression.\n");
}

GlCapabilities GlCapabilities::Query()
{
    GlCapabilities c;
    // glGetString may return null, which HasExtension treats as an empty list.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Native drivers name the desktop extension; WebGL names its own, with or without the "GL_"
    // prefix Emscripten adds.
    c.s3tc = HasExtension(extensions, "GL_EXT_texture_compression_s3tc") ||
             HasExtension(extensions, "GL_WEBGL_compressed_texture_s3tc") ||
             HasExtension(extensions, "WEBGL_compressed_texture_s3tc");
    c.elementIndexUint = HasExtension(extensions, "GL_OES_element_index_uint") ||
                         HasExtension(extensions, "OES_element_index_uint");
    // Only the GL_-prefixed name is checked here.
    c.npotMipmaps = HasExtension(extensions, "GL_OES_texture_npot");
    // GL ES 2.0 guarantees 64 and 16 at least.
    c.maxTextureSize = queryUnsigned(GL_MAX_TEXTURE_SIZE, 64);
    c.maxCubeMapSize = queryUnsigned(GL_MAX_CUBE_MAP_TEXTURE_SIZE, 16);
    c.textureUnits = queryUnsigned(GL_MAX_TEXTURE_IMAGE_UNITS, 8);
    GLint range[2] = {0, 0};
    GLint precision = 0;
    // Only the precision output is used; the range values are ignored.
    glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    // A driver without highp in fragment shaders answers 0 for both.
    c.fragmentHighp = precision > 0;
    return c;
}

} // namespace tamov
