// Videos of a flight: the file a player reads, its pictures against the frames drawn, and bad
// requests that leave nothing behind.
#include "RenderJob.h"
#include "RenderOptions.h"
#include "VideoReader.h"

#include "DemoTestSupport.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tamov::render {
namespace {

namespace fs = std::filesystem;
using demo::testing::SmallScenario;
using demo::testing::TempFolder;

// 64 x 40 is even, as VideoEncoder requires, and 2 fps keeps the flight to a few dozen frames.
RenderOptions flightOptions(const std::string& video)
{
    RenderOptions options;
    options.scenario = SmallScenario();
    options.width = 64;
    options.height = 40;
    options.sequence = 0u;
    options.fps = 2;
    options.video = video;
    return options;
}

// Mean absolute difference of the colour channels of a BGRA frame and an RGB(A) PNG.
double meanDifference(const std::vector<std::uint8_t>& bgra, const fs::path& png)
{
    int w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    // A failed load or a size mismatch counts as the largest possible difference, so the test's
    // check fails.
    if (!rgb || bgra.size() != static_cast<std::size_t>(w) * h * 4) {
        stbi_image_free(rgb);
        return 255.0;
    }
    double sum = 0.0;
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(bgra[i * 4 + 2 - c]) - int(rgb[i * 3 + c]));
    stbi_image_free(rgb);
    return sum / (w * h * 3.0);
}

TEST(VideoTest, FlightVideosPlayWithTheFramesDrawn)
{
    struct Case {
        const char* extension;
        const char* codec;
    };
    // Both containers, each with the codec name FFmpeg reports for it.
    for (const Case c : {Case{".mp4", "h264"}, Case{".webm", "vp9"}}) {
        SCOPED_TRACE(c.extension);
        TempFolder folder;
        const std::string video = (folder.path() / (std::string("flight") + c.extension)).string();
        RenderOptions options = flightOptions(video);
        options.framesFolder = folder.path().string();
        // Here the PNGs carry the captions too, so they should match the video frame for frame.
        options.captionFrames = true;
        std::ostringstream said, logged;
        ASSERT_EQ(RunRender(options, said, logged), Rendered) << said.str() << logged.str();

        int pngs = 0;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            pngs += entry.path().extension() == ".png";
        VideoFacts facts;
        std::string error;
        ASSERT_TRUE(ReadVideoFacts(video, facts, error)) << error;
        EXPECT_EQ(facts.codec, c.codec);
        EXPECT_EQ(facts.width, 64);
        EXPECT_EQ(facts.height, 40);
        EXPECT_DOUBLE_EQ(facts.fps, 2.0);
        EXPECT_EQ(facts.frames, pngs) << "one video frame per drawn frame";
        // 0.51 s allows about one frame at 2 fps.
        EXPECT_NEAR(facts.seconds, pngs / 2.0, 0.51);

        // The pictures are the frames drawn, upright and in their colours (within the codec's loss).
        for (const int k : {0, pngs / 2, pngs - 1}) {
            std::vector<std::uint8_t> decoded;
            ASSERT_TRUE(DecodeVideoFrame(video, k, decoded, error)) << error;
            char name[32];
            // frame 7 is frame_00007.png.
            std::snprintf(name, sizeof name, "frame_%05d.png", k);
            // An average above 10 levels of 255 means a wrong, flipped or recoloured picture
            // rather than codec loss.
            EXPECT_LT(meanDifference(decoded, folder.path() / name), 10.0) << "frame " << k;
        }
    }
}

TEST(VideoTest, Mp4IndexComesFirstForPlayingWhileDownloading)
{
    TempFolder folder;
    const std::string video = (folder.path() / "flight.mp4").string();
    std::ostringstream said, logged;
    ASSERT_EQ(RunRender(flightOptions(video), said, logged), Rendered) << said.str() << logged.str();
    std::ifstream in(video, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first occurrence of each box name in the raw bytes; the index must precede the media
    // data.
    const auto moov = bytes.find("moov");
    const auto mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat);
    EXPECT_NE(said.str().find("Wrote " + video + ": "), std::string::npos) << said.str();
}

TEST(VideoTest, BadRequestsSayWhyAndLeaveNoFile)
{
    TempFolder folder;
    struct Case {
        std::string video;
        unsigned int sequence;
        RenderResult result;
        const char* said;
    };
    // A missing sequence is refused as arguments; a missing folder fails at opening the file; an
    // odd width is refused by VideoEncoder::open.
    const Case cases[] = {
        {(folder.path() / "a.mp4").string(), 99u, BadArguments, "no show-motion sequence 99"},
        {(folder.path() / "missing" / "a.mp4").string(), 0u, WriteFailed, "Cannot make the video: cannot write"},
        {(folder.path() / "odd.webm").string(), 0u, WriteFailed, "even width and height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        RenderOptions options = flightOptions(c.video);
        options.sequence = c.sequence;
        // The odd case is picked out by its path; width 63 is odd.
        if (c.video.find("odd") != std::string::npos)
            options.width = 63;
        std::ostringstream said, logged;
        EXPECT_EQ(RunRender(options, said, logged), c.result);
        EXPECT_NE(said.str().find(c.said), std::string::npos) << said.str();
        // In every case the video path must not exist afterwards.
        EXPECT_FALSE(fs::exists(c.video)) << "nothing half-written";
    }
}

// How far the video's frame k lies from the PNG of the same frame, drawn without the overlay, in a
// region (fractions of the frame): the mean difference of the colours, in levels of 255.
double overlayInk(const std::string& video, int k, const fs::path& folder, float x0, float y0, float x1, float y1)
{
    std::vector<std::uint8_t> decoded;
    std::string error;
    if (!DecodeVideoFrame(video, k, decoded, error))
        return -1.0;
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", k);
    int w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load((folder / name).string().c_str(), &w, &h, &n, 3);
    if (!rgb)
        return -1.0;
    double sum = 0.0;
    int count = 0;
    // Fractions scale to pixels: at 480 wide, 0.3 to 0.7 is columns 144 to 335.
    for (int y = static_cast<int>(y0 * h); y < static_cast<int>(y1 * h); ++y)
        for (int x = static_cast<int>(x0 * w); x < static_cast<int>(x1 * w); ++x, ++count)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(decoded[(y * w + x) * 4 + 2 - c]) - int(rgb[(y * w + x) * 3 + c]));
    stbi_image_free(rgb);
    // An empty region gives -1 as well.
    return count ? sum / (3.0 * count) : -1.0;
}

// The sample flight's first caption stands top centre from 1 s to 6 s, fading in over its first
// second; the credits stand bottom left throughout. The PNG frames of the same run have neither.
TEST(VideoTest, CaptionsFadeInWhereTheirAnchorKeepsThem)
{
    TempFolder folder;
    const std::string video = (folder.path() / "flight.mp4").string();
    RenderOptions options = flightOptions(video);
    options.width = 480;
    options.height = 270;
    options.framesFolder = folder.path().string();
    std::ostringstream said, logged;
    ASSERT_EQ(RunRender(options, said, logged), Rendered) << said.str() << logged.str();

    // The top-centre band where the first caption stands.
    const auto top = [&](int k) { return overlayInk(video, k, folder.path(), 0.3f, 0.0f, 0.7f, 0.2f); };
    // At 2 fps frame k lies at k / 2 s.
    const double before = top(1); // 0.5 s: not yet shown
    const double start = top(2);  // 1 s: opacity 0
    const double fading = top(3); // 1.5 s: half way in
    const double shown = top(5);  // 2.5 s: full
    // The codec's loss is a level or two; the overlay many.
    const double noise = 2.5;
    EXPECT_LT(before, noise);
    EXPECT_LT(start, noise);
    EXPECT_GT(shown, 4 * noise);
    // Strictly between the two ends, by more than the noise on either side.
    EXPECT_GT(fading, start + noise) << "a fade lies between its ends";
    EXPECT_LT(fading, shown - noise);
    EXPECT_GT(overlayInk(video, 1, folder.path(), 0.0f, 0.9f, 0.4f, 1.0f), 4 * noise) << "the credits, bottom left";
    // A region that neither caption nor credits reach.
    EXPECT_LT(overlayInk(video, 1, folder.path(), 0.6f, 0.3f, 1.0f, 0.6f), noise) << "nothing elsewhere";
}

TEST(VideoTest, PartsJoinedMatchOneRun)
{
    for (const char* extension : {".mp4", ".webm"}) {
        SCOPED_TRACE(extension);
        TempFolder folder;
        const auto file = [&](const std::string& name) { return (folder.path() / (name + extension)).string(); };
        // One frame a second: the flight's 20-odd frames are enough for three parts.
        const auto options = [&](const std::string& name) {
            RenderOptions made = flightOptions(file(name));
            // One frame a second: the flight's 20-odd frames are enough for three parts.
            made.fps = 1;
            return made;
        };
        RenderOptions single = options("single");
        single.framesFolder = folder.path().string();
        single.captionFrames = true;
        std::ostringstream said, logged;
        ASSERT_EQ(RunRender(single, said, logged), Rendered) << said.str() << logged.str();
        std::vector<std::string> parts;
        for (unsigned int i = 1; i <= 3; ++i) {
            RenderOptions part = options("part-" + std::to_string(i));
            // Parts 1 to 3 of 3, joined below in that order.
            part.partIndex = i;
            part.partCount = 3;
            ASSERT_EQ(RunRender(part, said, logged), Rendered) << said.str() << logged.str();
            parts.push_back(part.video);
        }
        RenderOptions join;
        join.joinedVideo = file("joined");
        join.videoParts = parts;
        ASSERT_EQ(RunRender(join, said, logged), Rendered) << said.str();

        VideoFacts one, joined;
        std::string error;
        ASSERT_TRUE(ReadVideoFacts(single.video, one, error)) << error;
        ASSERT_TRUE(ReadVideoFacts(join.joinedVideo, joined, error)) << error;
        EXPECT_EQ(joined.frames, one.frames);
        EXPECT_EQ(joined.fps, one.fps);
        EXPECT_EQ(joined.width, one.width);
        EXPECT_EQ(joined.codec, one.codec);
        // Within half a frame.
        EXPECT_NEAR(joined.seconds, one.seconds, 0.5 / one.fps);
        // Every frame is the single run's drawn frame, in its place.
        for (std::int64_t k = 0; k < joined.frames; ++k) {
            std::vector<std::uint8_t> decoded;
            ASSERT_TRUE(DecodeVideoFrame(join.joinedVideo, k, decoded, error)) << error;
            char name[32];
            // Frame k's PNG from the single run, e.g. frame_00012.png.
            std::snprintf(name, sizeof name, "frame_%05lld.png", static_cast<long long>(k));
            EXPECT_LT(meanDifference(decoded, folder.path() / name), 10.0) << "frame " << k;
        }
    }
}

TEST(VideoTest, JoinRefusesPartsThatDoNotBelongTogether)
{
    TempFolder folder;
    const std::string small = (folder.path() / "small.mp4").string();
    const std::string large = (folder.path() / "large.mp4").string();
    const std::string other = (folder.path() / "other.webm").string();
    std::ostringstream said, logged;
    RenderOptions options = flightOptions(small);
    options.partIndex = 1;
    // Only the first of eight parts is rendered, at two widths below.
    options.partCount = 8;
    ASSERT_EQ(RunRender(options, said, logged), Rendered);
    options.video = large;
    options.width = 80;
    // Same part at width 80: same codec and rate but a different size, so sameKind refuses it.
    ASSERT_EQ(RunRender(options, said, logged), Rendered);
    struct Case {
        std::vector<std::string> parts;
        const char* why;
    };
    const Case cases[] = {
        {{small, large}, "differs from"},
        {{small, other}, "not in the container"},
        {{small, (folder.path() / "missing.mp4").string()}, "cannot read the part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RenderOptions join;
        join.joinedVideo = (folder.path() / "joined.mp4").string();
        join.videoParts = c.parts;
        std::ostringstream out;
        EXPECT_EQ(RunRender(join, out, logged), WriteFailed);
        EXPECT_NE(out.str().find(c.why), std::string::npos) << out.str();
        // In the first and last cases the output was created, then deleted by Output's destructor.
        EXPECT_FALSE(fs::exists(join.joinedVideo));
    }
}

} // namespace
} // namespace tamov::render
