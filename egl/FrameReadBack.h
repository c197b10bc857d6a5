#pragma once

#include <cstddef>
#include <cstdint>

namespace tamov::egl {

// Reading a finished frame back into memory as the page's bitmap wants it: BGRA, top row first.
// Every function here: the thread whose GL context is current.

/// Which steps GL may do itself; what GL cannot or may not do is done in code afterwards.
struct ReadBackMethod {
    bool bgra = true;        // GL_BGRA_EXT reads (GL_EXT_read_format_bgra)
    bool reverseRows = true; // top row first from GL (GL_ANGLE_pack_reverse_row_order)
};

/// Whether the current context offers a GL extension (the exact name, not a prefix of another).
bool hasGlExtension(const char* name);

/// Reads width x height pixels from the origin of the framebuffer bound now into out, as BGRA with
/// the top row first: width * height * 4 bytes, without padding. A multisampled framebuffer reads
/// back resolved (the average of its samples) where the context has ES 3.0's blit. Bindings, pack
/// and other state are left as they were. Returns false for an empty size, a buffer smaller than
/// that, or a GL error in the read; GL errors pending before the call are dropped.
bool readFrameBgraTopFirst(int width, int height, std::uint8_t* out, std::size_t outBytes,
                           ReadBackMethod method = ReadBackMethod());

} // namespace tamov::egl
