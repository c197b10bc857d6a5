// The worked examples of docs/formats/scenario-json.md, show-motion.md and metadata.md, read from
// the documents themselves.

#include "core/json/JsonNode.h"
#include "core/scenario/CaptionRenderer.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ScenarioMetadata.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "core/testing/CaptureLogger.h"
#include "core/testing/FormatDocExample.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tamov {
namespace {

using testing::FormatDocExample;

// Expectations rather than assertions, so a missing or unreadable example is reported and the test
// still checks whatever the ScenarioInfo holds; an empty text gets its own message before read
// also fails on it.
ScenarioInfo readDescription(const char* example, Logger& log)
{
    const std::string text = FormatDocExample("scenario-json.md", example);
    EXPECT_FALSE(text.empty()) << example << " is missing from the document";
    ScenarioInfo info;
    EXPECT_TRUE(info.read(text.data(), static_cast<unsigned int>(text.size()), log)) << example;
    return info;
}

/// The tiles, row by row, on which the layer has content.
std::vector<std::pair<unsigned int, unsigned int>> tilesWithContent(TileManager& tiles, const char* layer)
{
    std::vector<std::pair<unsigned int, unsigned int>> found;
    // Only a layer the manager has is looked up, so l below is never taken for an unknown name; an
    // unknown layer compares as no tiles.
    if (!tiles.hasLayer(layer))
        return found;
    const Layer* l = tiles.layer(layer);
    // Every cell is probed through get rather than tiles(), so the result is (row, column) pairs
    // in row-major order, as the expectations are written; a 2 x 3 grid takes six calls.
    for (unsigned int r = 0; r < tiles.rows(); ++r) {
        for (unsigned int c = 0; c < tiles.cols(); ++c) {
            float lowest, highest;
            if (l->get(r, c, lowest, highest))
                found.emplace_back(r, c);
        }
    }
    return found;
}

// docs/formats/scenario-json.md, "Worked examples": the smallest useful description.
TEST(ScenarioFormat, TheMinimalDescriptionHasOneGroundTile)
{
    // Collects what is logged, so each test can require that a well-formed example logs nothing.
    testing::CaptureLogger logger;
    const ScenarioInfo info = readDescription("minimal-scenario", logger);
    EXPECT_EQ(info.getVersion(), 2u);
    EXPECT_EQ(info.getCS(), nullptr);
    EXPECT_EQ(info.getRevGuid(), nullptr); // the data lie beside "scenario.json"
    TileManager tiles(info.getTiling(), logger);
    EXPECT_EQ(tiles.rows(), 1u);
    EXPECT_EQ(tiles.cols(), 1u);
    ASSERT_EQ(tiles.layers(), 1u);
    float lowest = 0, highest = 0;
    // ASSERT because the values are compared only after get has filled them.
    ASSERT_TRUE(tiles.layer("Ground")->get(0, 0, lowest, highest));
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 10.0f);
    EXPECT_EQ(logger.text(), "");
}

// docs/formats/scenario-json.md, "Worked examples": the fuller description, member by member as
// the text after it describes them.
TEST(ScenarioFormat, TheFullDescriptionReadsAsDescribed)
{
    testing::CaptureLogger logger;
    ScenarioInfo info = readDescription("full-scenario", logger);
    EXPECT_STREQ(info.getCS(), "UTM84-32N");
    glm::dvec3 origin;
    ASSERT_TRUE(info.getOrigin(origin));
    // Exact comparison holds because 690000 and 5334000 are whole numbers that a double represents
    // exactly.
    EXPECT_EQ(origin, glm::dvec3(690000.0, 5334000.0, 0.0));
    EXPECT_STREQ(info.getRevGuid(), "r1");
    EXPECT_EQ(info.getTerrainLock(), 1);
    glm::vec3 eye, lookAt;
    ASSERT_TRUE(info.getHomeCamPosition(eye));
    ASSERT_TRUE(info.getHomeCamLookAt(lookAt));
    EXPECT_EQ(eye, glm::vec3(-100.0f, -100.0f, 150.0f));
    EXPECT_EQ(lookAt, glm::vec3(150.0f, 100.0f, 20.0f));
    EXPECT_STREQ(info.getLayerLabel("Buildings"), "City buildings");
    EXPECT_STREQ(info.getLayerLabel("Trees"), "Trees"); // no label: the name
    EXPECT_TRUE(info.getWatermarkVisibilityOverride());
    EXPECT_EQ(info.getCredits(), (std::vector<Credit>{{"Buildings \u00a9 OpenStreetMap contributors",
                                                       "https://www.openstreetmap.org/copyright"}}));

    // "tiling": 2 rows, 3 columns; "Ground" on five tiles, "Buildings" on two, its short array
    // leaving the last tile empty.
    TileManager tiles(static_cast<const ScenarioInfo&>(info).getTiling(), logger);
    EXPECT_EQ(tiles.rows(), 2u);
    EXPECT_EQ(tiles.cols(), 3u);
    using Tiles = std::vector<std::pair<unsigned int, unsigned int>>;
    // Five of the six tiles: (1, 2) has no Ground range.
    EXPECT_EQ(tilesWithContent(tiles, "Ground"), (Tiles{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}}));
    EXPECT_EQ(tilesWithContent(tiles, "Buildings"), (Tiles{{0, 1}, {1, 1}}));

    // info stays non-constant because getWatermarks may insert "watermarks"; for the same reason
    // the tiling above was taken through a constant reference, which selects the overload that
    // leaves the document unchanged.
    std::vector<Watermark> watermarks;
    ASSERT_TRUE(info.getWatermarks(watermarks));
    ASSERT_EQ(watermarks.size(), 1u);
    const Watermark& w = watermarks[0];
    // The image path is kept without its extension, so the test appends ".dds" to compare with the
    // file named in the example.
    EXPECT_EQ(w.imagePath + ".dds", "watermarks/logo.dds");
    EXPECT_EQ(w.anchor, WatermarkInfoEnums::BottomRight);
    EXPECT_FLOAT_EQ(w.opacity, 0.7f);
    EXPECT_EQ(w.size, glm::vec2(0.16f, 0.04f));
    EXPECT_EQ(w.position, glm::vec2(0.015f, 0.02f));
    // A complete record keeps its original size; an incomplete one would carry (-1, -1).
    EXPECT_EQ(w.originalSize, glm::vec2(256.0f, 64.0f));
    EXPECT_EQ(logger.text(), "");
}

// docs/formats/show-motion.md, "Worked example".
TEST(ScenarioFormat, TheShowMotionExamplePlaysAsDescribed)
{
    std::istringstream text(FormatDocExample("show-motion.md", "show-motion"));
    // The example's top level is the array of sequences that readFromNode takes.
    const JsonNode node = JsonNode::Read(text);
    ASSERT_TRUE(node.isArrayType());

    testing::CaptureLogger logger;
    ShowMotionManager flights;
    // The 2 is the format version, which selects the sample layout and whether captions are read.
    flights.readFromNode(node, 2, logger);
    ASSERT_EQ(flights.sequences(), 1u);
    const ShowMotionSequence& sequence = *flights.sequence(0);
    EXPECT_EQ(sequence.label, "Over the town");
    EXPECT_TRUE(sequence.isAutoPlay);
    ASSERT_EQ(sequence.shots.size(), 1u);
    const ShowMotionShot& shot = sequence.shots[0];
    ASSERT_EQ(shot.samples.size(), 3u);
    EXPECT_EQ(shot.samplingRate, 2.0f);
    EXPECT_EQ(sequence.duration(), 4.0f);
    EXPECT_EQ(shot.samples[0].eye, glm::vec3(-100.0f, -100.0f, 150.0f));
    EXPECT_EQ(shot.samples[0].up, glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(shot.samples[2].lookAt, glm::vec3(50.0f, 50.0f, 0.0f));
    EXPECT_EQ(shot.samples[0].fadingColor, 0xFF000000u); // opaque black
    EXPECT_EQ(shot.samples[1].fadingColor, 0x01000000u); // clear
    EXPECT_EQ(shot.samples[2].fadingColor, 0u);

    ASSERT_EQ(sequence.captions.size(), 1u);
    const Caption& caption = sequence.captions[0];
    const struct {
        double time;
        double opacity;
    } opacities[] = {{0.4, 0.0}, {1.0, 0.45}, {1.5, 0.9}, {2.5, 0.9}, {3.0, 0.45}, {3.6, 0.0}};
    for (const auto& o : opacities)
        EXPECT_NEAR(CaptionRenderer::Opacity(caption, o.time), o.opacity, 1e-6) << "at " << o.time << " s";
    const CaptionRenderer::Layout layout = CaptionRenderer::LayoutOf(caption, 1200.0f);
    EXPECT_EQ(layout.top, 5);
    EXPECT_STREQ(layout.horizontalAlign, "center");
    EXPECT_EQ(layout.scale, 1.0f);

    // Read as version 1: three samples of nine numbers, and no caption.
    ShowMotionManager asVersion1;
    // The same node and logger, read under the older layout, to show what a wrong version does to
    // the same text.
    asVersion1.readFromNode(node, 1, logger);
    ASSERT_EQ(asVersion1.sequences(), 1u);
    EXPECT_EQ(asVersion1.sequence(0)->shots[0].samples.size(), 3u);
    EXPECT_EQ(asVersion1.sequence(0)->shots[0].samples[1].eye.x, 4278190080.0f); // misplaced by one
    // Captions are not read under version 1.
    EXPECT_TRUE(asVersion1.sequence(0)->captions.empty());
}

// docs/formats/metadata.md, "Worked example".
TEST(ScenarioFormat, TheMetadataExampleReadsAsDescribed)
{
    const std::string text = FormatDocExample("metadata.md", "metadata");
    ScenarioMetadata metadata;
    // Read from the bytes and their length, as the description is.
    ASSERT_TRUE(metadata.read(text.data(), static_cast<unsigned int>(text.size())));
    EXPECT_EQ(metadata.numScenarios(), 1);
    EXPECT_EQ(metadata.getScenarioName(0), "Tamo demo city");
    EXPECT_EQ(metadata.getScenarioName(5), "Tamo demo city"); // one entry answers every index
    EXPECT_EQ(metadata.getScenarioSize(0), 6118433);
    EXPECT_EQ(metadata.getScenarioAccountId(0), "demo");
    EXPECT_TRUE(metadata.getPublicStatus(0));
    EXPECT_EQ(metadata.getScenarioModificationAuthor(0), "make-demo");
    EXPECT_EQ(metadata.getScenarioModificationVersion(0), 1);
    EXPECT_EQ(metadata.getScenarioModificationDate(0), "2024-06-01T12:00:00"); // its second name
    double west = 0, south = 0, east = 0, north = 0;
    ASSERT_TRUE(metadata.getRegionBBox(0, west, south, east, north));
    // Exact equality holds because the expected literal and the parsed text round to the same
    // double.
    EXPECT_EQ(west, 11.553627);
    EXPECT_EQ(north, 48.148245);
}

} // namespace
} // namespace tamov
