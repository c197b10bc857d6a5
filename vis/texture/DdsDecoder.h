#pragma once

#include <vector>

namespace tamov {

/// Shape and format of a texture's pixel data, and where the data lies. A plain record; any thread.
struct TextureImage {
    unsigned int width = 0; // of level 0
    unsigned int height = 0;
    unsigned int format = 0;         // GL internal format
    unsigned int pixelType = 0x1401; // GL type of uncompressed pixels, GL_UNSIGNED_BYTE unless packed
    bool compressed = false;
    unsigned int bitsPerPixel = 0;
    unsigned int blockEdge = 1;
    unsigned int levels = 1; // stored mip levels per face
    bool cube = false;
    const unsigned char* pixels = nullptr; // level 0 of the first face; faces follow each other
    unsigned int pixelBytes = 0;
};

/// One GL upload: a mip level of a face and the bytes it takes. A plain record; any thread.
struct TextureLevel {
    unsigned int face = 0; // 0 for 2D, 0 to 5 (+X, -X, +Y, -Y, +Z, -Z) for a cube map
    unsigned int level = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int offset = 0; // into TextureImage::pixels
    unsigned int size = 0;
};

/// Reads the DDS subset the viewer draws: DXT1, DXT3, DXT5 and 32-bit RGBA, 2D or cube, with stored mip
/// levels. Never reads outside the bytes it is given. Pure functions; any thread.
class DdsDecoder {
public:
    static constexpr unsigned int HeaderSize = 128; // magic and header
    /// Larger edges are refused: GL could not take them, and sizes stay far from overflowing.
    static constexpr unsigned int MaxEdge = 65536;

    /// Fills image from the header of size bytes at data; the pixel data follows the header.
    /// rgbOnly selects DXT1 without alpha. False for data shorter than the header, a pixel format
    /// outside the subset, an empty or oversized edge and a cube map with unequal edges.
    static bool Decode(const void* data, unsigned int size, bool rgbOnly, TextureImage& image);

    /// The uploads in order: per face the stored levels, then, when more than one level is stored,
    /// the smaller levels down to 1 x 1, each from the start of the last stored level's data. False,
    /// with uploads left empty, when the pixel data is shorter than the stored levels need or the
    /// image is malformed.
    static bool PlanLevels(const TextureImage& image, std::vector<TextureLevel>& uploads);

    /// Bytes of one level of w x h pixels, whole blocks for compressed formats.
    static unsigned long long LevelSize(unsigned int w, unsigned int h, unsigned int bitsPerPixel,
                                        unsigned int blockEdge);
};

} // namespace tamov
