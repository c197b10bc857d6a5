#include "vis/texture/TextureCache.h"

#include "vis/texture/DdsWriter.h"
#include "vis/texture/TextureTestSupport.h"

#include <string>
#include <vector>

namespace tamov {
namespace {

using testing::GlTestContext;
using testing::Rgba;

using Bytes = std::vector<unsigned char>;

Bytes smallDds()
{
    return DdsWriter::Encode(DdsWriter::Rgba32, 4, 4, {Bytes(4 * 4 * 4, 0x80)}, 1);
}

using TextureCacheTest = testing::TextureCacheTest;

TEST_F(TextureCacheTest, TwoReadyInOneFrameAreUploadedInTwoFrames)
{
    queue.addFile("a.dds", smallDds());
    queue.addFile("b.dds", smallDds());
    Texture* a = cache->request("a.dds");
    Texture* b = cache->request("b.dds");
    frame(); // both requested and processed: their bytes are ready
    EXPECT_NE(0u, a->texId()) << "the first asked takes the frame's unpack token";
    EXPECT_EQ(0u, b->texId()) << "the second waits for the next frame";
    frame();
    EXPECT_NE(0u, b->texId());
}

TEST_F(TextureCacheTest, APendingTextureAskedFirstHoldsBackTheFramesUpload)
{
    // Asked first, a pending download takes the token in every frame: uploads are spread that
    // way, so b waits until the download finishes.
    queue.addPending("slow.dds", smallDds());
    queue.addFile("b.dds", smallDds());
    Texture* slow = cache->request("slow.dds");
    Texture* b = cache->request("b.dds");
    cache->incFrame();
    processor->sort();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0u, slow->texId());
        EXPECT_EQ(0u, b->texId());
        cache->incFrame();
        processor->sort();
    }
    queue.live("slow.dds")->complete(Resource::Available);
    frame();
    EXPECT_NE(0u, slow->texId());
    frame();
    EXPECT_NE(0u, b->texId());
}

TEST_F(TextureCacheTest, TheWaterShadersMaterialIsNoFile)
{
    Texture* water = cache->request("BUILTIN_WATER_SHADER_river");
    ASSERT_NE(water, nullptr);
    frame();
    frame();
    EXPECT_EQ(0u, queue.requests()) << "nothing is asked of the queue";
    EXPECT_EQ(0u, water->texId());
    EXPECT_EQ(log.text(), "");
}

struct Failure {
    const char* what;
    enum { Missing, Empty } file;
};

class TextureFailureTest : public testing::TextureCacheTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(TextureFailureTest, IsReportedOnceThoughAskedForEveryFrame)
{
    if (GetParam().file == Failure::Empty)
        queue.addEmpty("gone.dds");
    Texture* t = cache->request("gone.dds");
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_EQ(0u, t->texId());
    }
    EXPECT_EQ("Texture loading failed: gone.dds\n", log.text());
    EXPECT_EQ(1, queue.requestCount()) << "a failed texture is not requested again";
}

INSTANTIATE_TEST_SUITE_P(Files, TextureFailureTest,
                         ::testing::Values(
                             // The file does not exist.
                             Failure{"missing", Failure::Missing},
                             // The file exists but holds nothing.
                             Failure{"empty", Failure::Empty}),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.what); });

TEST_F(TextureCacheTest, ANameWithoutDdsDoesNotStarveTheOthers)
{
    // Nothing decodes a ".png": were its bytes kept, it would take the unpack token on every frame
    // in which it is asked first, and no other texture of the cache would ever be uploaded.
    queue.addFile("logo.png", smallDds());
    queue.addFile("a.dds", smallDds());
    Texture* logo = cache->request("logo.png");
    Texture* a = cache->request("a.dds");
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(0u, logo->texId());
        a->texId();
    }
    EXPECT_NE(0u, a->texId());
    EXPECT_EQ(0u, logo->size()) << "its bytes were let go";
    EXPECT_EQ("", log.text()) << "no message for a name that is not a DDS file";
}

TEST_F(TextureCacheTest, SizeCountsRawBytesUntilUploadThenPixelBytes)
{
    const Bytes file = smallDds();
    queue.addFile("a.dds", file);
    Texture* a = cache->request("a.dds");
    frame();
    EXPECT_EQ(file.size(), a->size()) << "the raw file while it is held";
    EXPECT_EQ(file.size(), cache->memSize());
    ASSERT_NE(0u, a->texId());
    EXPECT_EQ(file.size() - 128, a->size()) << "the pixel data after the header once uploaded";
}

TEST_F(TextureCacheTest, EvictionDeletesTheGlTexture)
{
    queue.addFile("a.dds", smallDds());
    Texture* a = cache->request("a.dds");
    frame();
    const GLuint id = a->texId();
    ASSERT_NE(0u, id);
    EXPECT_TRUE(glIsTexture(id));
    cache->incFrame();
    EXPECT_TRUE(cache->reduce(0));
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(0u, cache->memSize());
}

struct DecodeCase {
    const char* what;
    ProcessingMode mode;
};

class TextureDecodeTest : public testing::TextureCacheTest, public ::testing::WithParamInterface<DecodeCase> {};

// A GPU without S3TC: the DXT levels are decoded where the bytes are processed (not in the upload),
// the raw file is let go then, and the budget counts the decoded bytes.
TEST_P(TextureDecodeTest, DxtIsDecodedBeforeUploadAndCountedDecoded)
{
    GlCapabilities phone;
    phone.s3tc = false;
    remake(GetParam().mode, phone);
    Bytes image;
    for (int i = 0; i < 16 * 16; ++i)
        image.insert(image.end(), {static_cast<unsigned char>(i), 200, static_cast<unsigned char>(255 - i), 255});
    const Bytes file = DdsWriter::Encode(DdsWriter::Dxt5, 16, 16, {image});
    queue.addFile("a.dds", file);
    Texture* a = cache->request("a.dds");
    frame();
    // RGBA8 levels of 16, 8, 4, 2 and 1 texels square.
    const unsigned int decoded = 4 * (256 + 64 + 16 + 4 + 1);
    EXPECT_EQ(decoded, a->size()) << "decoded and held, the raw file let go";
    EXPECT_EQ(0u, queue.requests()) << "the raw file went back to the queue";
    ASSERT_NE(0u, a->texId());
    EXPECT_EQ(decoded, a->size()) << "the bytes the GPU holds";
    EXPECT_EQ(decoded, cache->memSize());
    EXPECT_EQ(16u, a->width());

    drawer->draw(a->texId());
    const Rgba drawn = GlTestContext::readPixel(34, 34); // texel (8, 8): i = 136
    EXPECT_PRED3(testing::near, (Rgba{136, 200, 119, 255}), drawn, 12);
    EXPECT_EQ("", log.text());
}

INSTANTIATE_TEST_SUITE_P(Modes, TextureDecodeTest,
                         ::testing::Values(DecodeCase{"worker", ProcessingMode::WorkerThread},
                                           DecodeCase{"slices", ProcessingMode::RenderThreadSlices}),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace tamov
