#include "egl/headless/PngWriter.h"

#include "egl/headless/HeadlessTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tamov::host {
namespace {

using Channels = PngWriter::Channels;
using Alpha = PngWriter::Alpha;
using Image = std::vector<std::uint8_t>;

// Every byte of a 5 x 3 image differs from every other, so any mix-up of channels, pixels or rows
// (and a lost alpha) changes the decoded bytes.
Image distinctImage()
{
    Image image(5 * 3 * 4);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(17 + i * 3);
    return image;
}

TEST(PngWriter, WrittenFileDecodesToThePixels)
{
    struct Case {
        Channels channels;
        Alpha alpha;
        // Where decoded RGBA channel k of a pixel comes from in the input pixel; -1: 255.
        int source[4];
        const char* why;
    };
    const Case cases[] = {
        {Channels::Rgba, Alpha::Keep, {0, 1, 2, 3}, "RGBA passes through byte for byte"},
        {Channels::Bgra, Alpha::Keep, {2, 1, 0, 3}, "BGRA (the read-back's order) has red and blue swapped"},
        {Channels::Rgba, Alpha::Opaque, {0, 1, 2, -1}, "opaque replaces alpha only"},
        {Channels::Bgra, Alpha::Opaque, {2, 1, 0, -1}, "both conversions at once"},
    };
    const Image image = distinctImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string path = testing::temporaryPath("roundtrip.png");
        std::remove(path.c_str());
        ASSERT_TRUE(PngWriter::write(path, 5, 3, image.data(), c.channels, c.alpha));
        const testing::DecodedPng png = testing::decodePng(path);
        ASSERT_EQ(5, png.width);
        ASSERT_EQ(3, png.height);
        for (std::size_t pixel = 0; pixel < 15; ++pixel)
            for (int k = 0; k < 4; ++k) {
                const int from = c.source[k];
                const int expected = from < 0 ? 255 : image[pixel * 4 + from];
                EXPECT_EQ(expected, png.rgba[pixel * 4 + k]) << "pixel " << pixel << " channel " << k;
            }
        std::remove(path.c_str());
    }
    // The caller's pixels are never converted in place.
    EXPECT_EQ(distinctImage(), image);
}

TEST(PngWriter, FailsWithoutWritingAFile)
{
    const Image image = distinctImage();
    const std::string directory = testing::temporaryPath("png_directory");
    mkdir(directory.c_str(), 0700);
    struct Case {
        std::string path;
        int width, height;
        bool nullPixels;
        const char* why;
    };
    const Case cases[] = {
        {"/nonexistent-tamo-folder/frame.png", 5, 3, false,
         "a folder that does not exist (root may write anywhere else)"},
        {directory, 5, 3, false, "the path is a folder"},
        {testing::temporaryPath("empty.png"), 0, 3, false, "no width"},
        {testing::temporaryPath("empty.png"), 5, -3, false, "negative height"},
        {testing::temporaryPath("empty.png"), 5, 3, true, "no pixels"},
        // Rows of 4 * 30000 + 1 bytes times 30000 rows overflow the encoder's int sizes.
        {testing::temporaryPath("empty.png"), 30000, 30000, false, "an image the encoder cannot count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::RecordingLogger log;
        EXPECT_FALSE(PngWriter::write(c.path, c.width, c.height, c.nullPixels ? nullptr : image.data(), Channels::Rgba,
                                      PngWriter::Alpha::Keep, log));
        EXPECT_NE(std::string::npos, log.messages.find(c.path)) << "the message names the file";
        struct stat status {};
        if (c.path != directory) {
            EXPECT_NE(0, stat(c.path.c_str(), &status)) << "a file was left behind";
        }
    }
    rmdir(directory.c_str());
}

TEST(PngWriter, ReportsAFullDisk)
{
    // The encoder's own file output would call this a success; the last bytes only fail at closing.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    testing::RecordingLogger log;
    const Image image = distinctImage();
    EXPECT_FALSE(PngWriter::write("/dev/full", 5, 3, image.data(), Channels::Bgra, PngWriter::Alpha::Keep, log));
    EXPECT_NE(std::string::npos, log.messages.find("/dev/full"));
}

} // namespace
} // namespace tamov::host
