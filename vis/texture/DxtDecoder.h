#pragma once

#include <cstddef>

namespace tamov {

/// Decodes S3TC (DXT1, DXT3, DXT5) blocks on the CPU for GPUs that cannot sample them, into one of
/// the uncompressed layouts GL ES 2.0 uploads. Pure functions; any thread. Never reads or writes
/// past the sizes it is given.
class DxtDecoder {
public:
    enum class Block { Dxt1Rgb, Dxt1Rgba, Dxt3, Dxt5 };
    /// Pixel layouts out: 8-bit RGBA, or 16-bit values in the machine's byte order as GL reads
    /// GL_UNSIGNED_SHORT_5_6_5, _4_4_4_4 and _5_5_5_1.
    enum class Output { Rgba8, Rgb565, Rgba4444, Rgba5551 };

    static constexpr unsigned int BlockEdge = 4;

    /// Bytes of one compressed block (8 or 16).
    static unsigned int BlockBytes(Block block);
    /// Bytes per decoded pixel (4 or 2).
    static unsigned int PixelBytes(Output output);
    /// Bytes of a decoded level of width x height.
    static std::size_t DecodedSize(unsigned int width, unsigned int height, Output output);
    /// Bytes of the compressed level: whole blocks.
    static std::size_t EncodedSize(unsigned int width, unsigned int height, Block block);

    /// One 4 x 4 block into 16 RGBA pixels, rows first.
    static void DecodeBlock(Block block, const unsigned char* in, unsigned char rgba[64]);

    /// A level of width x height pixels from encodedBytes at in into decodedBytes at out, rows first,
    /// without padding; pixels of partial edge blocks are dropped. False, with out untouched, when
    /// either size is short.
    static bool DecodeLevel(Block block, const unsigned char* in, std::size_t encodedBytes, unsigned int width,
                            unsigned int height, Output output, unsigned char* out, std::size_t decodedBytes);
};

} // namespace tamov
