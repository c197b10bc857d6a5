/*
 * Tests PreparedTexture against DDS files that DdsWriter builds with every pixel set to 0x80. Each
 * case decodes its file with DdsDecoder, prepares it for a limited context, and then checks the
 * status, the dropped levels and the total upload bytes. Cases that succeed also check the format,
 * pixel type, clamping and first upload, and that every upload lies inside the image's pixels. A
 * second test truncates a DXT5 file step by step and expects Malformed with nothing decoded.
 */
#include "vis/texture/PreparedTexture.h"

#include "vis/render/GlCapabilities.h"
#include "vis/texture/DdsWriter.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <vector>

namespace tamov {
namespace {

using Bytes = std::vector<unsigned char>;
using Status = PreparedTexture::Status;

Bytes file(DdsWriter::Format format, unsigned int edge, unsigned int levels, bool cube = false)
{
    // Each face is edge x edge RGBA bytes; a cube map gets six identical faces.
    const Bytes face(size_t(edge) * edge * 4, 0x80);
    return DdsWriter::Encode(format, edge, edge, std::vector<Bytes>(cube ? 6 : 1, face), levels);
}

struct PrepareCase {
    const char* what;
    Bytes dds;
    bool rgbOnly;
    GlCapabilities context;
    Status status;
    // The expected fields follow, compared with what the prepared texture reports.
    unsigned int dropped;      // top levels left out
    unsigned int edge;         // of the first upload
    unsigned int format, type; // uploaded
    unsigned long long bytes;  // uploaded in all
    bool clamped = false;      // to its edges, one level
};

GlCapabilities limited(bool s3tc, unsigned int maxEdge, bool npotMipmaps = true)
{
    GlCapabilities c;
    c.s3tc = s3tc;
    // Both largest sizes are set to the same edge, so 2D and cube cases drop alike.
    c.maxTextureSize = c.maxCubeMapSize = maxEdge;
    c.npotMipmaps = npotMipmaps;
    return c;
}

TEST(PreparedTexture, FitsTheContextOrSaysWhyNot)
{
    const unsigned int rgba = GL_RGBA, rgb = GL_RGB, ubyte = GL_UNSIGNED_BYTE;
    // Byte totals count 8 bytes per 4 x 4 DXT1 block and 16 per DXT5 block, with levels below 4 x
    // 4 still taking a whole block. So DXT5 at 32 with 2 dropped gives 64 + 16 + 16 + 16, and 12 x
    // 12 gives 3 x 3 blocks of 16. Decoded totals are bytes per pixel times pixels, for example 2
    // x (256 + 64 + 16 + 4 + 1) for a 16 x 16 chain in 5:6:5. In the last case, 16 and 8 both
    // exceed 4, so both stored levels are dropped.
    const PrepareCase cases[] = {
        {"a full context takes DXT as it is", file(DdsWriter::Dxt1, 16, 0), true, GlCapabilities{}, Status::Ready, 0,
         16, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, ubyte, 128 + 32 + 8 + 8 + 8},
        {"no S3TC: DXT1 without alpha in 5:6:5", file(DdsWriter::Dxt1, 16, 0), true, limited(false, 4096),
         Status::Ready, 0, 16, rgb, GL_UNSIGNED_SHORT_5_6_5, 2 * (256 + 64 + 16 + 4 + 1)},
        {"no S3TC: DXT1 with alpha in 5:5:5:1", file(DdsWriter::Dxt1, 4, 1), false, limited(false, 4096), Status::Ready,
         0, 4, rgba, GL_UNSIGNED_SHORT_5_5_5_1, 2 * 16},
        {"no S3TC: DXT5 in bytes", file(DdsWriter::Dxt5, 4, 1), false, limited(false, 4096), Status::Ready, 0, 4, rgba,
         ubyte, 4 * 16},
        {"largest 8: two top levels dropped, still compressed", file(DdsWriter::Dxt5, 32, 0), false, limited(true, 8),
         Status::Ready, 2, 8, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, ubyte, 64 + 16 + 16 + 16},
        {"largest 8 and no S3TC: only the levels kept are decoded", file(DdsWriter::Dxt5, 32, 0), false,
         limited(false, 8), Status::Ready, 2, 8, rgba, ubyte, 4 * (64 + 16 + 4 + 1)},
        {"a cube map drops the same levels of every face", file(DdsWriter::Rgba32, 16, 0, true), false,
         limited(true, 8), Status::Ready, 1, 8, rgba, ubyte, 6 * 4 * (64 + 16 + 4 + 1)},
        {"one stored level larger than the context takes", file(DdsWriter::Dxt1, 16, 1), false, limited(true, 8),
         Status::TooLarge, 1, 0, 0, 0, 0},
        {"no mip maps for 12 x 12 (WebGL 1): level 0 alone, clamped", file(DdsWriter::Dxt5, 12, 0), false,
         limited(true, 4096, false), Status::Ready, 0, 12, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, ubyte, 9 * 16, true},
        {"the same decoded: level 0 alone is decoded", file(DdsWriter::Dxt5, 12, 0), false, limited(false, 4096, false),
         Status::Ready, 0, 12, rgba, ubyte, 4 * 144, true},
        {"largest 16 halves 24 x 24 to 12 x 12: clamped too", file(DdsWriter::Dxt5, 24, 0), false,
         limited(true, 16, false), Status::Ready, 1, 12, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, ubyte, 9 * 16, true},
        {"16 x 16 keeps its mip maps there", file(DdsWriter::Dxt1, 16, 0), true, limited(true, 4096, false),
         Status::Ready, 0, 16, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, ubyte, 128 + 32 + 8 + 8 + 8},
        {"only levels made up below the stored ones would fit", file(DdsWriter::Dxt1, 16, 2), false, limited(false, 4),
         Status::TooLarge, 2, 0, 0, 0, 0},
    };
    for (const PrepareCase& c : cases) {
        TextureImage image;
        // rgbOnly is handed to the DDS decoder, which tells the DXT1 cases with and without alpha
        // apart.
        ASSERT_TRUE(DdsDecoder::Decode(c.dds.data(), static_cast<unsigned int>(c.dds.size()), c.rgbOnly, image))
            << c.what;
        PreparedTexture prepared;
        EXPECT_EQ(c.status, prepared.prepare(image, c.context)) << c.what;
        EXPECT_EQ(c.dropped, prepared.droppedLevels()) << c.what;
        // Checked for failures too, where nothing may be counted.
        EXPECT_EQ(c.bytes, prepared.uploadBytes()) << c.what;
        if (c.status != Status::Ready) {
            EXPECT_TRUE(prepared.uploads().empty()) << c.what;
            continue;
        }
        // Every case that succeeds without S3TC has a DXT source, so decoding happens exactly when
        // S3TC is missing.
        EXPECT_EQ(!c.context.s3tc, prepared.decoded()) << c.what;
        EXPECT_EQ(c.clamped, prepared.clampedToEdges()) << c.what;
        ASSERT_FALSE(prepared.uploads().empty()) << c.what;
        // Whatever was dropped, the first upload must be renumbered to level 0.
        EXPECT_EQ(0u, prepared.uploads().front().level) << c.what;
        EXPECT_EQ(c.edge, prepared.uploads().front().width) << c.what;
        EXPECT_EQ(c.edge, prepared.image().width) << c.what;
        EXPECT_EQ(c.format, prepared.image().format) << c.what;
        EXPECT_EQ(c.type, prepared.image().pixelType) << c.what;
        for (const TextureLevel& u : prepared.uploads())
            EXPECT_LE(u.offset + u.size, prepared.image().pixelBytes) << c.what << ": level " << u.level;
    }
}

TEST(PreparedTexture, TruncatedDxtIsMalformedBeforeAnythingIsDecoded)
{
    const Bytes full = file(DdsWriter::Dxt5, 16, 0);
    // Cuts start at 1 byte and grow by 7, staying short of the data's length, so the header stays
    // whole and Decode still succeeds.
    for (size_t cut = 1; cut < full.size() - DdsDecoder::HeaderSize; cut += 7) {
        // The cast turns the unsigned cut into the signed distance that iterator arithmetic takes.
        const Bytes dds(full.begin(), full.end() - static_cast<long>(cut));
        TextureImage image;
        ASSERT_TRUE(DdsDecoder::Decode(dds.data(), static_cast<unsigned int>(dds.size()), false, image));
        PreparedTexture prepared;
        // Without S3TC the DXT5 data would be decoded, so this also checks that no decoding starts
        // on short data.
        EXPECT_EQ(Status::Malformed, prepared.prepare(image, limited(false, 4096))) << "cut " << cut;
        EXPECT_FALSE(prepared.decoded());
        EXPECT_TRUE(prepared.uploads().empty());
    }
}

} // namespace
} // namespace tamov
