/*
 * Owns one GL texture, made either from a DDS file or from pixels in memory. A file texture
 * creates a TextureResource and adds it to the cache's resource processor. Later texId() calls,
 * whenever the cache grants an unpack, consume the resource: either a PreparedTexture made on the
 * worker, or raw DDS bytes decoded here. The resource is released once it is ready or has failed.
 * Memory and raw paths are checked and then go through prepareAndUpload(). Every accepted image
 * reaches upload(), which sets the GL state and sends each face and level.
 */
#include "vis/texture/Texture.h"

#include "core/base/Logger.h"
#include "core/resource/UploadBudget.h"
#include "vis/render/GlCapabilities.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/resource/TextureResource.h"
#include "vis/texture/DdsDecoder.h"
#include "vis/texture/PreparedTexture.h"
#include "vis/texture/TextureCache.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tamov {

namespace {

bool endsWithDds(const char* name)
{
    // Names shorter than ".dds" cannot match; the suffix test ignores case.
    const size_t length = std::strlen(name);
    if (length < 4)
        return false;
    const char* tail = name + length - 4;
    return tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'd' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'd' &&
           std::tolower(static_cast<unsigned char>(tail[3])) == 's';
}

// Bits per pixel that glTexImage2D reads for a format and type; 0 for pairs it does not take.
unsigned int uncompressedBits(unsigned int format, unsigned int type)
{
    if (type == GL_UNSIGNED_SHORT_5_6_5)
        return format == GL_RGB ? 16 : 0;
    if (type == GL_UNSIGNED_SHORT_4_4_4_4 || type == GL_UNSIGNED_SHORT_5_5_5_1)
        return format == GL_RGBA ? 16 : 0;
    // Apart from the packed 16-bit types, only unsigned bytes are accepted.
    if (type != GL_UNSIGNED_BYTE)
        return 0;
    switch (format) {
    case GL_RGBA: return 32;
    case GL_RGB: return 24;
    case GL_LUMINANCE_ALPHA: return 16;
    case GL_LUMINANCE:
    case GL_ALPHA: return 8;
    default: return 0;
    }
}

bool isRgbOnlyName(const char* name)
{
    // Matches anywhere in the name and, unlike endsWithDds, is case-sensitive.
    return std::strstr(name, ".rgb.dds") != nullptr;
}

} // namespace

Texture::Texture(const char* name, TextureCache* cache, Logger& log) : CachedItem(name), m_cache(cache), m_log(log)
{
    // A texture without a cache gets no resource, so its texId() stays 0.
    ResourceProcessor* processor = cache ? cache->getResourceProcessor() : nullptr;
    // Without a processor nobody would ever delete the resource.
    if (processor) {
        // The resource is later given up through freeRes() in releaseResource() rather than
        // deleted here.
        m_resource = new TextureResource(id(), capabilities(), endsWithDds(id()), isRgbOnlyName(id()));
        processor->add(m_resource);
    }
}

Texture::Texture(const char* name, unsigned int width, unsigned int height, unsigned int format, bool compressed,
                 const void* data, int size, unsigned int bitsPerPixel, unsigned int blockEdge, unsigned int levels,
                 bool cube, Logger& log)
    : CachedItem(name), m_log(log)
{
    // A negative size counts as no data.
    setup(width, height, format, compressed, data, size > 0 ? static_cast<unsigned int>(size) : 0, bitsPerPixel,
          blockEdge, levels, cube);
}

bool Texture::IsWaterShaderName(const char* name)
{
    static const char Prefix[] = "BUILTIN_WATER_SHADER";
    // The length excludes the terminator, so this is a prefix match; a null name never matches.
    return name && std::strncmp(name, Prefix, sizeof Prefix - 1) == 0;
}

Texture::~Texture()
{
    if (m_texId)
        glDeleteTextures(1, &m_texId);
    releaseResource();
}

GLuint Texture::texId()
{
    if (m_resource) {
        if (m_cache && m_cache->unpack()) {
            // The budget object stays in scope for the whole unpack.
            const UploadBudget::Upload upload(m_cache->uploadBudget());
            unpackResource();
        }
        // unpackResource may have released the resource, hence the second check.
        if (m_resource)
            m_resource->incPriority();
    }
    return m_texId;
}

unsigned int Texture::size() const
{
    // While the resource is held, its bytes count towards this texture's size.
    return m_size + (m_resource ? m_resource->resSize() : 0);
}

void Texture::releaseResource()
{
    if (m_resource)
        m_resource->freeRes();
    m_resource = nullptr;
}

const GlCapabilities& Texture::capabilities() const
{
    return m_cache ? m_cache->capabilities() : GlCapabilities::Current();
}

void Texture::refuse() const
{
    char message[256];
    // snprintf truncates long names to fit the buffer.
    std::snprintf(message, sizeof message, "Skipping bad texture %s.", id());
    m_log.error(message);
}

void Texture::unpackResource()
{
    // Any other state leaves the resource in place, so a later texId() tries again.
    switch (m_resource->state()) {
    case RenderResource::Ready: {
        // Nothing would ever decode bytes of another format; holding them would also make this
        // texture take the unpack token on every frame and starve the cache's other textures.
        if (const std::unique_ptr<PreparedTexture> prepared = m_resource->takePrepared()) {
            m_rgbOnly = isRgbOnlyName(id());
            upload(*prepared);
        } else if (endsWithDds(id())) {
            unsigned int bytes = 0;
            const void* data = m_resource->getData(bytes);
            setupRaw(data, bytes);
        }
        // Released on every Ready path, so no resource stays held and the unpack is not asked for
        // again.
        releaseResource();
        break;
    }
    case RenderResource::LoadFailed:
    case RenderResource::ProcessFailed:
    case RenderResource::NotFound:
        releaseResource();
        m_log.error("Texture loading failed: ");
        m_log.error(id());
        m_log.error("\n");
        break;
    default: break;
    }
}

bool Texture::setup(const void* data, unsigned int size)
{
    // Non-DDS names never reach the decoder.
    return endsWithDds(id()) && setupRaw(data, size);
}

bool Texture::setupRaw(const void* data, unsigned int size)
{
    m_rgbOnly = isRgbOnlyName(id());
    TextureImage image;
    if (!DdsDecoder::Decode(data, size, m_rgbOnly, image)) {
        refuse();
        // A refused image still returns true: it was handled and logged.
        return true;
    }
    prepareAndUpload(image);
    return true;
}

bool Texture::setup(unsigned int width, unsigned int height, unsigned int format, bool compressed, const void* data,
                    unsigned int size, unsigned int bitsPerPixel, unsigned int blockEdge, unsigned int levels,
                    bool cube)
{
    TextureImage image;
    image.width = width;
    image.height = height;
    image.format = format;
    image.compressed = compressed;
    image.bitsPerPixel = bitsPerPixel;
    image.blockEdge = blockEdge;
    image.levels = levels;
    image.cube = cube;
    image.pixels = static_cast<const unsigned char*>(data);
    image.pixelBytes = data ? size : 0;
    // GL reads as many bytes as the format says: a pixel size that disagrees would read past the data.
    const bool pixelsMatch = compressed || uncompressedBits(format, image.pixelType) == bitsPerPixel;
    // Cube faces must be square.
    if (!pixelsMatch || (cube && width != height)) {
        refuse();
        return true;
    }
    prepareAndUpload(image);
    return true;
}

void Texture::prepareAndUpload(const TextureImage& image)
{
    PreparedTexture prepared;
    const GlCapabilities& context = capabilities();
    switch (prepared.prepare(image, context)) {
    case PreparedTexture::Status::Ready: upload(prepared); break;
    case PreparedTexture::Status::Malformed: refuse(); break;
    case PreparedTexture::Status::TooLarge: {
        char message[320];
        std::snprintf(message, sizeof message,
                      "Skipping texture %s: none of its levels fits the GPU's largest texture of %u pixels.\n", id(),
                      image.cube ? context.maxCubeMapSize : context.maxTextureSize);
        m_log.error(message);
        break;
    }
    }
}

void Texture::upload(const PreparedTexture& prepared)
{
    const TextureImage& image = prepared.image();
    // Capped at the largest 32-bit value, since size() reports 32 bits.
    m_size = static_cast<unsigned int>(std::min<unsigned long long>(prepared.uploadBytes(), 0xFFFFFFFFu));
    m_width = image.width;
    m_height = image.height;
    m_cube = image.cube;

    const GLenum target = m_cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // An existing name is reused, so uploading again replaces the image in place.
    if (!m_texId)
        glGenTextures(1, &m_texId);
    glBindTexture(target, m_texId);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Mip map filtering is set only with at least two levels; a clamped texture has one.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, image.levels >= 2 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // Where the context has no repeat for such edges, repeating would leave the texture incomplete
    // (black); clamped, it draws.
    if (prepared.clampedToEdges()) {
        glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Levels are packed without row padding.
    GLint alignment = 4;
    // The current alignment is saved and restored after the uploads; 4 stays only if the query
    // writes nothing.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const TextureLevel& u : prepared.uploads()) {
        // GL numbers the six cube faces consecutively from POSITIVE_X, so the face index is an
        // offset.
        const GLenum face = m_cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + u.face : GL_TEXTURE_2D;
        const unsigned char* pixels = image.pixels + u.offset;
        if (image.compressed)
            glCompressedTexImage2D(face, u.level, image.format, u.width, u.height, 0, u.size, pixels);
        else
            glTexImage2D(face, u.level, image.format, u.width, u.height, 0, image.format, image.pixelType, pixels);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(target, 0);
}

} // namespace tamov
