/*
 * Tests of TileManager: grid sizes derived from a tiling and the tilings it refuses, height ranges
 * merged from layers, the nearest-first query with its cursor and change flag, layers added after
 * construction, the JSON round trip, and the limits on layers. Most cases use small grids seen by
 * cameraAbove, whose view covers them, so only counts and order are checked. The last test
 * compares the pyramid query with a brute-force frustum test of every tile's own box.
 */
#include "core/scenario/TileManager.h"

#include "core/camera/Camera.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"
#include "core/testing/CaptureLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace tamov;

namespace {

using tamov::testing::CaptureLogger;

JsonNode parse(const char* text)
{
    std::istringstream in(text);
    return JsonNode::Read(in);
}

// A camera high above (x, y) looking straight down with a wide view: sees every tile of the small
// grids below, so only the ordering is under test.
Camera cameraAbove(float x, float y, float height = 2000.0f)
{
    // Up is +y because the view direction is straight down along -z, and an up vector parallel to
    // the view direction would leave the view's orientation undefined.
    return Camera(glm::vec3(x, y, height), glm::vec3(x, y, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), 90.0f, 1.0f, 1.0f,
                  10000.0f);
}

std::vector<std::pair<unsigned, unsigned>> drain(TileManager& tiles)
{
    std::vector<std::pair<unsigned, unsigned>> out;
    unsigned int row = 0, col = 0;
    // Reads the cursor to exhaustion, so the result is the rest of the query from wherever
    // resetQuery left the cursor.
    while (tiles.getNextTile(row, col))
        out.emplace_back(row, col);
    return out;
}

} // namespace

TEST(TileManagerGrid, SizesFromTheTiling)
{
    struct Case {
        const char* tiling;
        unsigned int rows, cols;
        const char* why;
    } cases[] = {
        {R"({"size":100,"min":{"x":0,"y":0},"max":{"x":250,"y":100}})", 1, 3, "partial last column rounds up"},
        {R"({"size":50,"min":{"x":-100,"y":-50},"max":{"x":100,"y":150}})", 4, 4, "negative corners"},
        {R"({"size":100,"max":{"x":300,"y":200}})", 2, 3, "missing min is the origin"},
        {R"({"size":100,"min":{"x":0},"max":{"x":300,"y":200}})", 2, 3, "min without y is ignored"},
        {R"({"size":0,"min":{"x":0,"y":0},"max":{"x":250,"y":100}})", 0, 0, "zero size: empty, not infinite"},
        {R"({"size":-5,"min":{"x":0,"y":0},"max":{"x":250,"y":100}})", 0, 0, "negative size: empty"},
        {R"({"size":100,"min":{"x":300,"y":0},"max":{"x":0,"y":100}})", 0, 0, "max below min: empty"},
        {R"({"size":1e-30,"min":{"x":0,"y":0},"max":{"x":1e30,"y":1e30}})", 0, 0, "astronomic count: empty"},
        {R"({"size":1,"min":{"x":0,"y":0},"max":{"x":2000,"y":2000}})", 0, 0, "4 million tiles: refused"},
        {R"({"min":{"x":0,"y":0},"max":{"x":250,"y":100}})", 0, 0, "no size at all"},
        {R"({"size":"100","min":{"x":0,"y":0},"max":{"x":250,"y":100}})", 0, 0, "size of the wrong type"},
    };
    // Worked numbers: 250 / 100 = 2.5 columns round up to 3; (100 - -100) / 50 = 4 both ways; 2000
    // x 2000 tiles of size 1 make 4,000,000, above MaxTiles (1,048,576), so that grid is refused,
    // as is the astronomic one.
    for (const Case& c : cases) {
        // A fresh capturing logger per case keeps the messages about the refused tilings out of
        // the test output.
        CaptureLogger quiet;
        TileManager tiles(parse(c.tiling), quiet);
        EXPECT_EQ(tiles.rows(), c.rows) << c.why;
        EXPECT_EQ(tiles.cols(), c.cols) << c.why;
        Camera camera = cameraAbove(0, 0);
        tiles.resetQuery(&camera);
        // None of these tilings declares layers, yet a valid grid must yield rows x cols tiles, so
        // tiles with no content in any layer are still listed; refused grids yield none.
        EXPECT_EQ(drain(tiles).size(), static_cast<size_t>(c.rows) * c.cols) << c.why;
    }
}

TEST(TileManagerGrid, InvalidTilingIsReported)
{
    CaptureLogger log;
    TileManager tiles(parse(R"({"size":0})"), log);
    // The refusal is reported as one whole line, and nothing else is reported with it.
    EXPECT_EQ(log.text(), "Tiling specification is invalid.\n");
}

TEST(TileManagerGrid, HeightRangesAreTheUnionOfTheLayers)
{
    // Tile 0 holds (5, 10) in one layer and (2, 7) in the other; tile 1 only (0, 1); tile 2 nothing.
    TileManager tiles(parse(R"({"size":100,"min":{"x":0,"y":0},"max":{"x":300,"y":100},
        "layers":{"b":[5,10, 0,1], "a":[2,7]}})"),
                      Logger::Standard());
    EXPECT_EQ(tiles.layers(), 2u);
    // 0u, not 0: a literal 0 converts equally well to const char* and to unsigned int, so the call
    // would be ambiguous between the index and name overloads.
    EXPECT_EQ(tiles.layer(0u)->name(), "a"); // byte order of the names, not the document's
    // The overall z range spans both layers: the lowest value, 0, comes from tile 1 of b, and the
    // highest, 10, from tile 0 of b.
    EXPECT_EQ(tiles.min().z, 0.0f);
    EXPECT_EQ(tiles.max().z, 10.0f);

    // The 42s show whether get writes its outputs when the tile has no content.
    float lowest = 42, highest = 42;
    EXPECT_FALSE(tiles.layer("a")->get(0, 1, lowest, highest)) << "short array leaves tiles empty";
    EXPECT_EQ(lowest, 42.0f) << "outputs untouched";
    ASSERT_TRUE(tiles.layer("b")->get(0, 1, lowest, highest));
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 1.0f);

    // isVisible tests the layer's own box, not the union: a narrow camera looking along +x at
    // height 12 sees heights from about 8.5 up over tile 0 (3.5 m half-height at 200 m).
    Camera side(glm::vec3(-100, 50, 12), glm::vec3(0, 50, 12), glm::vec3(0, 0, 1), 2.0f, 1.0f, 1.0f, 1000.0f);
    EXPECT_TRUE(tiles.isVisible(&side, 0, 0, tiles.layer("b"))) << "(5, 10) reaches into the view";
    EXPECT_FALSE(tiles.isVisible(&side, 0, 0, tiles.layer("a"))) << "(2, 7) stays below it";
}

TEST(TileManagerGrid, AllEmptyKeepsTheEmptyOverallRange)
{
    // An empty array gives layer x no content anywhere, so no tile contributes a height and the
    // overall range keeps its empty marker (1, -1).
    TileManager tiles(parse(R"({"size":10,"min":{"x":0,"y":0},"max":{"x":20,"y":20},"layers":{"x":[]}})"),
                      Logger::Standard());
    EXPECT_EQ(tiles.min().z, 1.0f);
    EXPECT_EQ(tiles.max().z, -1.0f);
}

TEST(TileManagerQuery, NearestFirstAndStable)
{
    // 3 x 3 tiles of 100; the eye above tile (2, 2)'s centre.
    TileManager tiles(parse(R"({"size":100,"min":{"x":0,"y":0},"max":{"x":300,"y":300},
        "layers":{"g":[0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1]}})"),
                      Logger::Standard());
    // Nine pairs (0, 1) give every tile the same content, so only distance decides the order: tile
    // (2, 2) is at distance 0, and tile (0, 0) is the only one as far as 200√2 ≈ 283.
    Camera camera = cameraAbove(250, 250);
    EXPECT_TRUE(tiles.resetQuery(&camera)) << "first query is a change";
    const auto first = drain(tiles);
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first.front(), std::make_pair(2u, 2u));
    EXPECT_EQ(first.back(), std::make_pair(0u, 0u));

    unsigned int row = 7, col = 7;
    EXPECT_FALSE(tiles.getNextTile(row, col)) << "exhausted until the next query";
    // The 7s show that an exhausted getNextTile leaves its outputs as they were.
    EXPECT_EQ(row, 7u);

    EXPECT_FALSE(tiles.resetQuery(&camera)) << "same camera, same query";
    EXPECT_EQ(drain(tiles), first) << "the cursor restarts at the nearest tile";

    // With the eye over tile (0, 0) the order reverses, which counts as a change.
    Camera moved = cameraAbove(50, 50);
    EXPECT_TRUE(tiles.resetQuery(&moved));
    EXPECT_EQ(drain(tiles).front(), std::make_pair(0u, 0u));
}

TEST(TileManagerQuery, IsInQueryCountsFromTheNearest)
{
    // A 1 x 3 grid without layers; with the eye over (0, 0), the query order is (0, 0), (0, 1),
    // (0, 2) at distances 0, 100 and 200.
    TileManager tiles(parse(R"({"size":100,"min":{"x":0,"y":0},"max":{"x":300,"y":100}})"), Logger::Standard());
    Camera camera = cameraAbove(50, 50);
    tiles.resetQuery(&camera);
    EXPECT_FALSE(tiles.isInQuery(0, 0, 0)) << "count 0 holds nothing, not even the first";
    EXPECT_TRUE(tiles.isInQuery(1, 0, 0));
    EXPECT_FALSE(tiles.isInQuery(1, 0, 2));
    EXPECT_TRUE(tiles.isInQuery(1000, 0, 2)) << "counts beyond the query mean all of it";
    EXPECT_FALSE(tiles.isInQuery(1000, 5, 5)) << "outside the grid";
}

TEST(TileManagerQuery, TilesOutsideTheFrustumAreLeftOut)
{
    // 10 tiles in a row; a narrow camera above the first looks straight down.
    TileManager tiles(parse(R"({"size":100,"min":{"x":0,"y":0},"max":{"x":1000,"y":100}})"), Logger::Standard());
    // At height 100, a 60° view reaches only about tan 30° x 100 ≈ 58 on either side of x = 50 at
    // ground level, far short of the grid's 1000, so it cannot cover all 10 tiles; the tile under
    // the eye is still nearest.
    Camera narrow(glm::vec3(50, 50, 100), glm::vec3(50, 50, 0), glm::vec3(0, 1, 0), 60.0f, 1.0f, 1.0f, 1000.0f);
    tiles.resetQuery(&narrow);
    const auto seen = drain(tiles);
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.size(), 10u);
    EXPECT_EQ(seen.front(), std::make_pair(0u, 0u));
}

TEST(TileManagerLayers, NewLayerRebuildsTheTiles)
{
    TileManager tiles(parse(R"({"size":100,"min":{"x":0,"y":0},"max":{"x":200,"y":100},"layers":{"a":[0,5]}})"),
                      Logger::Standard());
    EXPECT_FALSE(tiles.hasLayer("new"));
    // Asking by name creates the layer, sized to the grid's 1 x 2, and marks the tiles for a
    // rebuild.
    Layer* added = tiles.layer("new");
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(tiles.hasLayer("new"));
    EXPECT_EQ(added->rows(), 1u);
    EXPECT_EQ(added->cols(), 2u);
    added->set(0, 1, -3, 20);
    Camera camera = cameraAbove(100, 50);
    // The rebuild happens inside resetQuery, so min() and max() show the new range only after a
    // query: -3 and 20 widen a's (0, 5).
    tiles.resetQuery(&camera);
    EXPECT_EQ(tiles.min().z, -3.0f) << "rebuilt with the new layer's range";
    EXPECT_EQ(tiles.max().z, 20.0f);
    EXPECT_EQ(tiles.layer(5u), nullptr) << "index beyond the layers";
}

TEST(TileManagerLayers, IsVisibleNeedsContent)
{
    TileManager tiles(parse(R"({"size":100,"min":{"x":0,"y":0},"max":{"x":200,"y":100},"layers":{"a":[0,5]}})"),
                      Logger::Standard());
    Camera camera = cameraAbove(100, 50);
    // a's single pair gives content to tile (0, 0) only.
    EXPECT_TRUE(tiles.isVisible(&camera, 0, 0, tiles.layer("a")));
    EXPECT_FALSE(tiles.isVisible(&camera, 0, 1, tiles.layer("a"))) << "no content there";
    EXPECT_FALSE(tiles.isVisible(&camera, 3, 9, tiles.layer("a"))) << "outside the grid";
}

TEST(TileManagerJson, WriteThenRead)
{
    // Size 50 over x from -10 to 90 and y from 20 to 70 gives 1 row of 2 columns; Ground fills
    // both tiles, _POIS only the first.
    TileManager tiles(parse(R"({"size":50,"min":{"x":-10,"y":20},"max":{"x":90,"y":70},
        "layers":{"Ground":[0,1,2,3],"_POIS":[4,5]}})"),
                      Logger::Standard());
    JsonNode written;
    tiles.writeToNode(written);
    std::ostringstream text;
    written.write(text);
    // Reading the written text back through the tiling constructor must reproduce the grid and
    // each layer's content.
    TileManager again(parse(text.str().c_str()), Logger::Standard());
    EXPECT_EQ(again.rows(), tiles.rows());
    EXPECT_EQ(again.cols(), tiles.cols());
    EXPECT_EQ(again.min(), tiles.min());
    EXPECT_EQ(again.max(), tiles.max());
    float lowest = 0, highest = 0;
    ASSERT_TRUE(again.layer("Ground")->get(0, 1, lowest, highest));
    EXPECT_EQ(lowest, 2.0f);
    EXPECT_EQ(highest, 3.0f);
    EXPECT_FALSE(again.layer("_POIS")->get(0, 1, lowest, highest)) << "written as the empty range (1, -1)";
}

namespace {

// "layers" with count names, each holding one tile.
std::string manyLayers(unsigned int count, unsigned int gridSide)
{
    // Tiles of size 1 from the origin make the grid gridSide x gridSide; the names L0, L1 and so
    // on keep the layers distinct.
    std::string text = R"({"size":1,"min":{"x":0,"y":0},"max":{"x":)" + std::to_string(gridSide) + R"(,"y":)" +
                       std::to_string(gridSide) + R"(},"layers":{)";
    for (unsigned int i = 0; i < count; ++i)
        text += (i ? ",\"L" : "\"L") + std::to_string(i) + "\":[0,1]";
    return text + "}}";
}

} // namespace

TEST(TileManagerLimits, ManySparseLayersOverALargeGridCostOnlyTheirTiles)
{
    // 300 layer names over a million tiles: a dense layer would cost 8 MiB each, 2.4 GB in all.
    TileManager tiles(parse(manyLayers(300, 1024).c_str()), Logger::Standard());
    // 1024 x 1024 = 1,048,576 is exactly MaxTiles and is accepted, since only larger grids are
    // refused; 300 layers of one tile each stay well under the layer and layer-tile limits.
    EXPECT_TRUE(tiles.withinLimits());
    EXPECT_EQ(tiles.rows(), 1024u);
    EXPECT_EQ(tiles.layers(), 300u);
    std::size_t held = 0;
    for (unsigned int i = 0; i < tiles.layers(); ++i)
        held += tiles.layer(i)->tiles().capacity() * sizeof(Layer::Tile);
    // Under 64 bytes of tile storage per layer on average shows that the layers keep only their
    // filled tiles, not a slot per grid tile.
    EXPECT_LT(held, 300u * 64u);
}

TEST(TileManagerLimits, TooManyLayersLeaveAnEmptyGridAndAMessage)
{
    CaptureLogger log;
    // MaxLayers + 1 names over a small 16 x 16 grid, so the refusal comes from the layer count
    // alone, not from the grid's size.
    TileManager tiles(parse(manyLayers(static_cast<unsigned int>(TileManager::MaxLayers) + 1, 16).c_str()), log);
    EXPECT_FALSE(tiles.withinLimits());
    EXPECT_EQ(tiles.rows(), 0u);
    EXPECT_EQ(tiles.layers(), 0u);
    EXPECT_NE(log.text().find("Tiling exceeds the viewer's limits"), std::string::npos) << log.text();
    Camera camera = cameraAbove(0, 0);
    // The query stays as empty as it was before, so resetQuery reports no change.
    EXPECT_FALSE(tiles.resetQuery(&camera));
    EXPECT_TRUE(drain(tiles).empty());
}

// The query descends a pyramid of height ranges; it must find exactly the tiles that testing every
// tile's own box finds, in the same order.
TEST(TileManagerQuery, MatchesTestingEveryTile)
{
    // 37 and 23 are not powers of two, so the pyramid's edge blocks are partial on both axes.
    const unsigned int rows = 37, cols = 23;
    const float size = 50.0f;
    TileManager tiles(size, glm::vec2(-300.0f, 100.0f), glm::vec2(-300.0f + size * cols, 100.0f + size * rows),
                      Logger::Standard());
    Layer* low = tiles.layer("low");
    Layer* tall = tiles.layer("tall");
    // A fixed linear congruential sequence seeded with 7 gives the same content on every run.
    std::uint32_t x = 7;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned int c = 0; c < cols; ++c) {
            x = x * 1103515245u + 12345u;
            // About one tile in five is left empty; tall, on about one in seven, towers over low's
            // heights of 0 to 19, so pyramid blocks mix very different ranges.
            if (x % 5 == 0)
                continue; // some tiles without content
            low->set(r, c, 0.0f, static_cast<float>(x % 20));
            if (x % 7 == 0)
                tall->set(r, c, 10.0f, 200.0f + static_cast<float>(x % 300));
        }
    }
    // The cameras differ in height, direction and planes: low and grazing, oblique and far,
    // straight down, and a wide one looking upward with a far plane of only 200.
    const Camera cameras[] = {
        Camera(glm::vec3(0, 600, 30), glm::vec3(400, 900, 0), glm::vec3(0, 0, 1), 60, 1.7f, 1, 900),
        Camera(glm::vec3(-500, 0, 400), glm::vec3(200, 1000, 0), glm::vec3(0, 0, 1), 40, 1.3f, 1, 5000),
        Camera(glm::vec3(100, 800, 2000), glm::vec3(100, 800, 0), glm::vec3(0, 1, 0), 20, 1.0f, 1, 3000),
        Camera(glm::vec3(500, 1200, 5), glm::vec3(400, 1100, 150), glm::vec3(0, 0, 1), 90, 2.0f, 0.5f, 200),
    };
    for (const Camera& camera : cameras) {
        std::vector<std::pair<float, unsigned int>> expected;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned int c = 0; c < cols; ++c) {
                // Each tile's box is the union of the layers' ranges, starting from the empty (1,
                // -1); a tile without content keeps that inverted range and is tested with it.
                float lowest = 1.0f, highest = -1.0f, l, h;
                for (const Layer* layer : {low, tall}) {
                    if (!layer->get(r, c, l, h))
                        continue;
                    // While the range is still empty (highest < lowest), the first layer's lowest
                    // replaces it outright instead of being compared with the placeholder 1.
                    lowest = highest < lowest ? l : std::min(lowest, l);
                    highest = std::max(highest, h);
                }
                const float x0 = -300.0f + size * static_cast<float>(c);
                const float y0 = 100.0f + size * static_cast<float>(r);
                if (!camera.boxIntersectsFrustum(glm::vec3(x0, y0, lowest), glm::vec3(x0 + size, y0 + size, highest)))
                    continue;
                // Distance is measured in x and y only, from the eye to the tile's centre; the
                // eye's height plays no part.
                const float dx = x0 + size * 0.5f - camera.getEye().x;
                const float dy = y0 + size * 0.5f - camera.getEye().y;
                expected.emplace_back(std::sqrt(dx * dx + dy * dy), r * cols + c);
            }
        }
        // Sorting the pairs breaks ties in distance by row-major index, the order the query must
        // reproduce.
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<unsigned, unsigned>> want;
        for (const auto& e : expected)
            want.emplace_back(e.second / cols, e.second % cols);
        tiles.resetQuery(&camera);
        const auto got = drain(tiles);
        // Each camera must see at least one tile, so an empty query cannot pass by matching an
        // empty expectation.
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, want);
    }
}
