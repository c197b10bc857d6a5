/*
 * Tests the render tool from its arguments to its files. A table of command lines runs through
 * ParseRenderOptions. RunRender then runs on the small demo scenario three ways: for a single
 * picture, for folders it cannot load, and for a sequence with captions and a flight export. The
 * pictures are read back with stb_image and probed at a few pixels instead of being compared
 * whole, and every output goes into TempFolder folders.
 */
#include "RenderJob.h"
#include "RenderOptions.h"

#include "DemoScenario.h"
#include "DemoTestSupport.h"
#include "egl/KeepDriverLoaded.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tamov::render {
namespace {

namespace fs = std::filesystem;
using demo::testing::SmallScenario;
using demo::testing::TempFolder;

// Splits on whitespace, so a case reads like a shell line without quoting; no argument in a case
// can contain a space.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

TEST(RenderOptionsTest, ArgumentsTable)
{
    struct Case {
        const char* line;
        bool ok;
        const char* why;
    } cases[] = {
        {"city --out a.png", true, "the plain form"},
        {"city --out a.png --size 640x480 --timeout 5", true, "size and time-out"},
        {"city --out a.png --camera 1,2,3,4,5,6", true, "a camera"},
        {"city --out a.png --latlon 48.1,11.5,300", true, "a geographic point"},
        {"city --sequence 1 --fps 10 --frames out", true, "a sequence needs no --out"},
        {"city --size 1x1 --help", true, "the usage, nothing else checked"},
        {"city --sequence 0 --frames out --export-flight peer", true, "a sequence's flight for the peer"},
        {"city --out a.png --export-flight peer", false, "a flight without a sequence"},
        {"city --sequence 0 --video a.mp4", true, "a video of a sequence"},
        {"city --sequence 0 --video A.WEBM --fps 24 --size 1280x720", true, "a WebM at its own rate and size"},
        {"city --sequence 0 --video a.avi", false, "an unknown video format"},
        {"city --out a.png --video a.mp4", false, "a video without a sequence"},
        {"city --sequence 0 --video a.mp4 --size 641x480", false, "an odd width"},
        {"city --sequence 0 --video part-2.mp4 --frames-part 2/4", true, "a part of a long flight"},
        {"--video-join out.mp4 part-1.mp4 part-2.mp4", true, "parts joined"},
        {"city --sequence 0 --video a.mp4 --frames-part 5/4", false, "a part beyond the count"},
        {"city --sequence 0 --video a.mp4 --frames-part 0/4", false, "parts count from 1"},
        {"city --out a.png --frames-part 1/2", false, "a part without a sequence"},
        {"--video-join out.mp4", false, "a join without parts"},
        {"city --video-join out.mp4 a.mp4", false, "a join takes no scenario"},
        {"--out a.png", false, "no folder"},
        {"city", false, "no --out"},
        {"city a --out a.png", false, "two folders"},
        {"city --out", false, "an option without its value"},
        {"city --out a.png --size 640", false, "size without its height"},
        {"city --out a.png --size 0x480", false, "an empty picture"},
        {"city --out a.png --size 100000x10", false, "beyond any pixel buffer"},
        {"city --out a.png --size 64x48x2", false, "trailing text"},
        {"city --out a.png --camera 1,2,3,4,5", false, "five numbers"},
        {"city --out a.png --camera 1,2,3,4,5,nan", false, "not a number"},
        {"city --out a.png --camera 1,2,3,4,5,6,", false, "a trailing comma"},
        {"city --out a.png --latlon 95,11,300", false, "latitude beyond the pole"},
        {"city --out a.png --camera 1,2,3,4,5,6 --latlon 1,2,3", false, "two camera placements"},
        {"city --sequence -1 --frames out", false, "a negative sequence"},
        {"city --sequence 0", false, "a sequence without a frames folder"},
        {"city --out a.png --fps 0", false, "no frames per second"},
        {"city --out a.png --timeout -3", false, "a negative time-out"},
        {"city --out a.png --colour red", false, "an unknown option"},
    };
    // Each case checks the result and also that error is filled exactly when parsing fails, so a
    // failure without a reason is caught, and so is a success that leaves one.
    for (const Case& c : cases) {
        RenderOptions options;
        std::string error;
        EXPECT_EQ(ParseRenderOptions(split(c.line), options, error), c.ok) << c.why << ": " << error;
        EXPECT_EQ(error.empty(), c.ok) << c.why;
    }
    // A valid line is also checked for the values it stores; options and error are reused, and
    // each call starts by resetting options.
    RenderOptions options;
    std::string error;
    ASSERT_TRUE(ParseRenderOptions(split("city --out a.png --size 640x480 --camera 1,2,3,4,5,6"), options, error));
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 480);
    // The sixth camera number, the look-at z, is read back as a float.
    EXPECT_EQ((*options.camera)[5], 6.0f);
    EXPECT_FALSE(options.help);
    // --help alone succeeds even without a scenario folder, because it returns before that check.
    ASSERT_TRUE(ParseRenderOptions(split("--help"), options, error));
    EXPECT_TRUE(options.help);
}

// Decoded RGBA pixels of a PNG, rows top first.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Four bytes a pixel in rows of width pixels: in a 320-wide picture, at(160, 5) starts at (5 *
    // 320 + 160) * 4 = 7040.
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Picture load(const std::string& path)
{
    Picture p;
    int channels = 0;
    // The 4 makes stb_image expand any PNG to RGBA whatever channels it holds; channels receives
    // the file's own count and is not used.
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    // On a failed decode nothing is copied and rgba stays empty.
    if (data) {
        p.rgba.assign(data, data + static_cast<size_t>(p.width) * p.height * 4);
        stbi_image_free(data);
    }
    return p;
}

TEST(RenderJobTest, RendersTheSampleCityWithSkyAndLand)
{
    TempFolder out;
    RenderOptions options;
    options.scenario = SmallScenario();
    ASSERT_FALSE(options.scenario.empty());
    options.out = (out.path() / "city.png").string();
    options.width = 320;
    options.height = 200;
    // Looking north over the city, level with the eye: sky above, land below.
    options.camera = std::vector<float>{1000, 200, 150, 1000, 1200, 150};
    std::ostringstream said, logged;
    // The streams are printed on failure, so the viewer's own account appears in the test log.
    ASSERT_EQ(RunRender(options, said, logged), Rendered) << said.str() << logged.str();
    EXPECT_NE(said.str().find("View complete"), std::string::npos) << said.str();
    // A correct load of the sample is expected to log no viewer message at all.
    EXPECT_EQ(logged.str(), "");

    const Picture picture = load(options.out);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    const unsigned char* sky = picture.at(160, 5);
    EXPECT_GT(sky[2], sky[0]) << "blue dominates the sky";
    const unsigned char* land = picture.at(160, 195);
    // The land needs no fixed colour; it only has to differ from the sky in some channel.
    EXPECT_FALSE(land[0] == sky[0] && land[1] == sky[1] && land[2] == sky[2]);
}

TEST(RenderJobTest, MissingFolderOrDescriptionFails)
{
    TempFolder empty;
    struct Case {
        std::string folder;
        const char* why;
    } cases[] = {
        {(empty.path() / "nothing-here").string(), "no folder"},
        {empty.path().string(), "a folder without scenario.json"},
    };
    for (const Case& c : cases) {
        RenderOptions options;
        options.scenario = c.folder;
        options.out = (empty.path() / "x.png").string();
        // The time-out is kept short; a folder that cannot be loaded must end in NotLoaded, with
        // no picture written.
        options.timeoutSeconds = 5;
        std::ostringstream said, logged;
        EXPECT_EQ(RunRender(options, said, logged), NotLoaded) << c.why;
        // The reason for the failure goes to out, so something must be said there.
        EXPECT_FALSE(said.str().empty()) << c.why;
        EXPECT_FALSE(fs::exists(options.out)) << c.why;
    }
}

TEST(RenderJobTest, SequenceFramesAndCaptions)
{
    TempFolder frames;
    RenderOptions options;
    options.scenario = SmallScenario();
    options.width = 64;
    options.height = 40;
    options.sequence = 0u;
    // 2 fps at a tiny size keeps the sequence to a few cheap frames, still more than two PNGs.
    options.fps = 2;
    options.framesFolder = frames.path().string();
    // The flight export shares the frames folder, so flight.json and flight.bin lie beside the
    // PNGs, and the count below tells them apart by extension.
    options.flightExport = frames.path().string();
    std::ostringstream said, logged;
    ASSERT_EQ(RunRender(options, said, logged), Rendered) << said.str() << logged.str();

    // The flight for the three.js peer: a camera and scene list per frame, and the meshes.
    std::ifstream flightFile(frames.path() / "flight.json");
    std::stringstream flight;
    flight << flightFile.rdbuf();
    // The JSON must open with the first frame at t = 0 and its view-projection matrix.
    EXPECT_NE(flight.str().find("{\"frames\":[{\"t\":0,\"viewProj\":["), std::string::npos)
        << flight.str().substr(0, 200);
    EXPECT_NE(flight.str().find("Ground_"), std::string::npos) << "ground tiles are among the scenes";
    EXPECT_NE(flight.str().find("\"terrain\":{\"mesh\":"), std::string::npos);
    EXPECT_GT(fs::file_size(frames.path() / "flight.bin"), 1000u);

    int pngs = 0;
    for (const auto& entry : fs::directory_iterator(frames.path()))
        pngs += entry.path().extension() == ".png";
    EXPECT_GT(pngs, 2);
    // Frame files are numbered from 0, zero-padded to five digits.
    EXPECT_TRUE(fs::exists(frames.path() / "frame_00000.png"));
    EXPECT_NE(said.str().find("frame 0 (t = 0.00 s): complete after"), std::string::npos) << said.str();
    EXPECT_EQ(said.str().find("TIMED OUT"), std::string::npos) << "every frame is drawn until complete";
    std::ifstream captions(frames.path() / "captions.txt");
    std::stringstream text;
    text << captions.rdbuf();
    EXPECT_NE(text.str().find("caption"), std::string::npos) << "the sequence's captions are listed";

    // The same options with an index the scenario has no sequence for must give BadArguments, not
    // NotLoaded.
    options.sequence = 99u;
    EXPECT_EQ(RunRender(options, said, logged), BadArguments) << "a sequence the scenario lacks";
}

} // namespace
} // namespace tamov::render
