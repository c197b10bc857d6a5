// The generator's parts without the written folder: command line, flights, failures, geometry.

#include "DemoScenario.h"
#include "DemoTestSupport.h"
#include "SceneFiles.h"
#include "TilePlan.h"
#include "Tour.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace tamov::demo {
namespace {

using namespace testing;

TEST(DemoArguments, ReadsTheCommandLine)
{
    // Each case gives the arguments and the expected results; a failing case only needs a
    // non-empty error, and why labels the case in the output.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string folder;
        DemoSize size;
        bool autoplay;
        unsigned int jobs;
        const char* why;
    };
    const Case cases[] = {
        {{"out"}, true, "out", DemoSize::Small, false, 0, "small by default"},
        {{"--size", "large", "out"}, true, "out", DemoSize::Large, false, 0, "options before the folder"},
        {{"out", "--autoplay", "--size", "small"}, true, "out", DemoSize::Small, true, 0, "options after it"},
        {{"out", "--jobs", "3"}, true, "out", DemoSize::Small, false, 3, "a thread count"},
        {{}, false, "", DemoSize::Small, false, 0, "no folder"},
        {{"a", "b"}, false, "", DemoSize::Small, false, 0, "two folders"},
        {{"out", "--size"}, false, "", DemoSize::Small, false, 0, "a size without value"},
        {{"out", "--size", "huge"}, false, "", DemoSize::Small, false, 0, "an unknown size"},
        {{"out", "--jobs", "0"}, false, "", DemoSize::Small, false, 0, "no threads at all"},
        {{"out", "--jobs", "2x"}, false, "", DemoSize::Small, false, 0, "a count with trailing junk"},
        {{"out", "--fast"}, false, "", DemoSize::Small, false, 0, "an unknown option"},
    };
    for (const Case& c : cases) {
        std::string folder, error;
        DemoOptions options;
        // ASSERT stops at the first wrong success or failure, because the checks below would read
        // outputs a failed parse never set.
        ASSERT_EQ(c.ok, ParseArguments(c.args, folder, options, error)) << c.why;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.why;
            continue;
        }
        EXPECT_EQ(c.folder, folder) << c.why;
        EXPECT_EQ(c.size, options.size) << c.why;
        EXPECT_EQ(c.autoplay, options.autoplay) << c.why;
        // Expected jobs of 0 means no --jobs was given.
        EXPECT_EQ(c.jobs, options.jobs) << c.why;
    }
}

TEST(DemoTour, AutoplayStartsExactlyTheCityFlight)
{
    const DemoWorld world(DemoSize::Small);
    for (bool autoplay : {false, true}) {
        // For both values, there must be exactly two sequences: the first autoplays exactly when
        // asked, and the second never does.
        const ShowMotionManager tour = MakeTour(world, autoplay);
        ASSERT_EQ(2u, tour.sequences());
        EXPECT_EQ(autoplay, tour.sequence(0)->isAutoPlay);
        EXPECT_FALSE(tour.sequence(1)->isAutoPlay) << "one sequence at most plays by itself";
    }
}

TEST(DemoTour, CameraStaysAboveTheGround)
{
    const DemoWorld world(DemoSize::Small);
    const ShowMotionManager tour = MakeTour(world, false);
    // Every sample of every shot must sit more than 10 m above the ground under the eye; the
    // shot's label names a failing one.
    for (unsigned int s = 0; s < tour.sequences(); ++s)
        for (const ShowMotionShot& shot : tour.sequence(s)->shots)
            for (const CameraPosition& p : shot.samples)
                EXPECT_GT(p.eye.z, world.ground(p.eye.x, p.eye.y) + 10.0f) << shot.label;
}

TEST(DemoOutput, UnwritableFolderFailsWithAMessage)
{
    TempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    // A regular file sits where a folder is needed, so the scenario folder inside it can't be
    // created, and the error must name that file's path.
    const fs::path file = temp.path() / "a-file";
    // The temporary stream writes and closes at the end of the statement.
    std::ofstream(file) << "not a folder";
    DemoSummary summary;
    std::string error;
    EXPECT_FALSE(WriteDemoScenario((file / "scenario").string(), DemoOptions(), summary, error));
    EXPECT_NE(std::string::npos, error.find(file.string())) << error;
}

// Front faces point away from the middle of their building, so that back-face culling keeps them.
TEST(DemoGeometry, BuildingFacesPointOutwards)
{
    const DemoWorld world(DemoSize::Small);
    int checked = 0;
    for (int row = 0; row < world.rows(); ++row) {
        for (int col = 0; col < world.cols(); ++col) {
            const std::vector<Building> buildings = BuildingsOfTile(world, row, col);
            if (buildings.empty())
                continue;
            // Keyed by feature ID: the middle of each building's box, at half the height between
            // base and eaves.
            std::map<std::int64_t, glm::vec3> middles;
            for (const Building& b : buildings)
                middles[static_cast<std::int64_t>(b.featureID)] = glm::vec3(0.5f * (b.min + b.max),
                                                                            0.5f * (b.base + b.eaves));
            // The triangles are read back from the written scene bytes, so the check covers what
            // the file actually holds.
            const std::vector<std::uint8_t> file = BuildingsScene(buildings).file.file();
            SceneData scene;
            ASSERT_TRUE(ParseScene(std::vector<char>(file.begin(), file.end()), scene));
            std::vector<Triangle> triangles;
            // With an identity transform, each triangle keeps its building's feature ID for the
            // lookup below.
            Triangles(scene, glm::mat4(1.0f), FeatureInfo(), triangles);
            for (const Triangle& t : triangles) {
                const glm::vec3 n = glm::cross(t.b - t.a, t.c - t.a);
                // Triangles with a near-zero normal have no direction to check.
                if (glm::length(n) < 1e-6f)
                    continue; // the point of a pyramid roof
                const glm::vec3 centre = (t.a + t.b + t.c) / 3.0f;
                ASSERT_TRUE(middles.count(t.feature.featureID));
                // The normal cross(b - a, c - a) must point the same way as the offset from the
                // building's middle to the triangle's centre.
                ASSERT_GT(glm::dot(n, centre - middles[t.feature.featureID]), 0.0f)
                    << "tile " << row << ", " << col << ": a face of building " << t.feature.featureID
                    << " points inwards";
                ++checked;
            }
        }
    }
    // Requiring over 1000 checked faces stops the test from passing when no tile yields buildings
    // or triangles.
    EXPECT_GT(checked, 1000);
}

} // namespace
} // namespace tamov::demo
