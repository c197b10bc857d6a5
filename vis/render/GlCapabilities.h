#pragma once

namespace tamov {

class Logger;

/// What one GL ES 2.0 context offers beyond the minimum the viewer relies on, asked once when the
/// context is new (Query) and then handed to what uploads or compiles for that context. The
/// defaults describe a full desktop-class context, the one the viewer assumed before it asked; tests
/// change fields to play a phone GPU on Mesa. A plain record: any thread may read a copy.
struct GlCapabilities {
    /// DXT1, DXT3 and DXT5 uploads (glCompressedTexImage2D); without it they are decoded on the CPU.
    bool s3tc = true;
    /// GL_UNSIGNED_INT indices; without it meshes of more than 65535 vertices draw in pieces.
    bool elementIndexUint = true;
    /// Largest edge of a 2D texture and of a cube map face; larger top levels are dropped.
    unsigned int maxTextureSize = 65536;
    unsigned int maxCubeMapSize = 65536;
    /// Mip maps and repeat wrapping of textures whose edges are no powers of two (GL_OES_texture_npot;
    /// never in WebGL 1); without it such textures keep level 0 only and clamp to their edges.
    bool npotMipmaps = true;
    /// Whether fragment shaders have highp floats; without it they fall back to mediump.
    bool fragmentHighp = true;
    /// Texture image units of the fragment stage (the viewer samples one at a time).
    unsigned int textureUnits = 8;

    /// Asks the context current on this thread. Render thread only.
    static GlCapabilities Query();
    /// Tells log (at Info) what the viewer does differently for this context: one line when DXT
    /// textures are decoded on the CPU, nothing for a full context. Hosts call it once per context.
    void reportTo(Logger& log) const;
    /// Whether the space-separated extension list names exactly name. list may be null.
    static bool HasExtension(const char* list, const char* name);

    /// The record in force on this thread: the innermost GlCapabilitiesScope's, or a default record
    /// outside any.
    static const GlCapabilities& Current();
};

} // namespace tamov
