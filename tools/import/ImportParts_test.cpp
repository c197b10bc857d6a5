// The import's small parts: command line, attribute parsing, roof triangulation, text escaping.

#include "ImportOptions.h"
#include "ImportTestSupport.h"
#include "Polygon.h"
#include "TileScenes.h"
#include "Vectors.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tamov::import {
namespace {

// Each case must be refused with a message that contains the given piece, so rewording one of
// these messages breaks this test.
TEST(ImportOptionsTest, RefusesWhatItCannotUse)
{
    struct Case {
        std::vector<std::string> args;
        const char* error; // part of the message
    } cases[] = {
        {{"out"}, "nothing to import"},                             // no input at all
        {{"--dem", "a.tif"}, "no output folder"},                   // folder missing
        {{"out", "--dem"}, "--dem needs a value"},                  // value missing at the end
        {{"out", "--dem", "a.tif", "--area", "1,2,3"}, "--area"},   // three numbers
        {{"out", "--dem", "a.tif", "--area", "5,2,3,4"}, "--area"}, // south above north
        {{"out", "--dem", "a.tif", "--tile-size", "abc"}, "--tile-size"},
        {{"out", "--dem", "a.tif", "--crs", "4326"}, "--crs 4326 is not a coordinate system"}, // EPSG: missing
        {{"out", "--dem", "a.tif", "--crs", "EPSG:999999"}, "--crs EPSG:999999 is not"},
        {{"out", "--dem", "a.tif", "--part", "3/2"}, "--part"}, // index beyond count
        {{"out", "--dem", "a.tif", "--nodata", "none"}, "--nodata"},
        {{"out", "--dem", "a.tif", "--part", "1/2", "--finish"}, "separate"},
        {{"out", "--model", "m.obj"}, "--at"}, // model without a place
        {{"out", "--dem", "a.tif", "--frobnicate"}, "unknown option"},
        {{"out", "other", "--dem", "a.tif"}, "more than one folder"},
    };
    for (const Case& c : cases) {
        ImportOptions o;
        std::string error;
        // The expected piece is printed on failure to tell the cases apart, as they carry no
        // index.
        EXPECT_FALSE(ParseImportArguments(c.args, o, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// Repeated --dem options accumulate, while one --imagery takes the three values after it; the tail
// mixes flags between value options and gives --nodata a value that starts with '-'.
TEST(ImportOptionsTest, ReadsEveryOption)
{
    ImportOptions o;
    std::string error;
    ASSERT_TRUE(ParseImportArguments(
        {"out",           "--dem",       "a.tif",         "--dem",       "b.hgt", "--imagery", "i.tif", "j.tif",
         "k.tif",         "--buildings", "b.geojson",     "--poi",       "p.osm", "--model",   "m.glb", "--at",
         "47.1,9.5,2,90", "--area",      "47,9,47.2,9.6", "--tile-size", "250",   "--name",    "Vaduz", "--crs",
         "EPSG:32632",    "--bands",     "3,2,1",         "--jobs",      "2",     "--part",    "2/3",   "--overwrite",
         "--nodata",      "-9999",       "--quiet",       "--credit",    "B",     "--credit",  "A"},
        o, error))
        << error;
    EXPECT_EQ(o.folder, "out");
    EXPECT_EQ(o.dems, (std::vector<std::string>{"a.tif", "b.hgt"}));
    EXPECT_EQ(o.imagery, (std::vector<std::string>{"i.tif", "j.tif", "k.tif"})) << "as a shell expands i*.tif";
    ASSERT_EQ(o.models.size(), 1u);
    EXPECT_DOUBLE_EQ(o.models[0].heading, 90.0);
    EXPECT_EQ(o.area, (std::vector<double>{47, 9, 47.2, 9.6}));
    EXPECT_EQ(o.tileSize, 250.0);
    EXPECT_EQ(o.bands, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(o.part, 2);
    EXPECT_EQ(o.parts, 3);
    EXPECT_TRUE(o.overwrite);
    EXPECT_TRUE(o.hasNoData);
    EXPECT_EQ(o.noData, -9999.0);
    EXPECT_TRUE(o.quiet);
    // Credits keep command-line order, and plain text gets an empty link.
    EXPECT_EQ(o.credits, (std::vector<Credit>{{"B", ""}, {"A", ""}})) << "in the order given";
}

TEST(ImportOptionsTest, CreditTextAndItsLink)
{
    struct Case {
        const char* value;
        Credit credit; // no text: refused
    } cases[] = {
        {"  Orthophoto: City survey office\t", {"Orthophoto: City survey office", ""}},
        {"Heights: State survey  https://survey.example/licence ",
         {"Heights: State survey", "https://survey.example/licence"}},
        {"Heights: State survey HTTP://survey.example", {"Heights: State survey", "HTTP://survey.example"}},
        {"https://survey.example", {"https://survey.example", "https://survey.example"}}, // shown as itself
        // Last words that are no web address stay text.
        {"Data: survey.example", {"Data: survey.example", ""}},
        {"Data: ftp://survey.example", {"Data: ftp://survey.example", ""}},
        {"Data: https://", {"Data: https://", ""}},
        {"https://survey.example (licence)", {"https://survey.example (licence)", ""}},
        {" \t ", {"", ""}},
    };
    for (const Case& c : cases) {
        ImportOptions o;
        std::string error;
        const bool read = ParseImportArguments({"out", "--dem", "a.tif", "--credit", c.value}, o, error);
        // A case with empty expected text is one the parser must refuse, with exactly this
        // message.
        if (c.credit.text.empty()) {
            EXPECT_FALSE(read) << "\"" << c.value << "\"";
            EXPECT_EQ(error, "--credit needs a text to show, not only white space");
            continue;
        }
        ASSERT_TRUE(read) << c.value << ": " << error;
        ASSERT_EQ(o.credits.size(), 1u) << c.value;
        EXPECT_EQ(o.credits[0].text, c.credit.text) << c.value;
        EXPECT_EQ(o.credits[0].link, c.credit.link) << c.value;
    }
}

// The height attribute comes first, then levels times 3 m, then the given default; a height that
// is negative, not finite or above 1000 m counts as missing. Example: "5000" with 2 levels falls
// through to 2 x 3 = 6 m.
TEST(BuildingHeightTest, AttributesInOrder)
{
    struct Case {
        const char* height;
        const char* levels;
        float expected;
    } cases[] = {
        {"12.5", "", 12.5f},  // metres
        {"12 m", "4", 12.0f}, // with its unit, before levels
        {"", "4", 12.0f},     // levels x 3 m
        {"tall", "x", 10.0f}, // neither readable: the default
        {"-3", "", 10.0f},    // negative: missing
        {"nan", "", 10.0f},   // not finite
        {"5000", "2", 6.0f},  // beyond 1000 m: levels instead
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildingHeight(c.height, c.levels, 10.0f), c.expected) << c.height << " / " << c.levels;
}

// A key must match a whole quoted key, so "height" is not found at the end of "roof:height", and
// an escaped quote inside a value comes back unescaped.
TEST(OsmTagTest, FindsWholeKeysOnly)
{
    const std::string tags = "\"roof:height\"=>\"2\",\"height\"=>\"9\",\"name:de\"=>\"Sch\\\"loss\"";
    EXPECT_EQ(OsmTag(tags, "height"), "9"); // not the end of "roof:height"
    EXPECT_EQ(OsmTag(tags, "name:de"), "Sch\"loss");
    EXPECT_EQ(OsmTag(tags, "levels"), "");
}

// Sums the signed areas of the index triples and flags any triangle wound clockwise, so a
// triangulation that fills the notch or the courtyard gives the wrong sum.
double area(const std::vector<glm::vec2>& points, const std::vector<std::uint32_t>& triangles)
{
    double sum = 0;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const glm::dvec2 a = points[triangles[t]], b = points[triangles[t + 1]], c = points[triangles[t + 2]];
        // Cross product of the edges ab and ac, twice the signed area and positive for
        // counter-clockwise order. Example: (0,0), (10,0), (10,10) gives 100, an area of 50.
        const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // The small tolerance lets triangles of zero area through.
        EXPECT_GE(twice, -1e-9) << "clockwise triangle";
        sum += 0.5 * twice;
    }
    return sum;
}

TEST(TriangulateTest, CoversTheAreaOfConcaveShapesAndHoles)
{
    const std::vector<glm::vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The 10 x 10 square without its 6 x 6 north-eastern corner: 100 - 36 = 64.
    const std::vector<glm::vec2> ell = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    // A 4 x 4 courtyard, so the square around it keeps 100 - 16 = 84.
    const std::vector<glm::vec2> hole = {{3, 3}, {3, 7}, {7, 7}, {7, 3}}; // clockwise
    struct Case {
        std::vector<std::vector<glm::vec2>> rings;
        double area;
    } cases[] = {
        {{square}, 100.0},
        {{ell}, 64.0},          // concave: the notch stays open
        {{square, hole}, 84.0}, // a courtyard stays open
    };
    for (const Case& c : cases) {
        // The triangle indices are taken to count through the rings' points in order, so the
        // points are joined the same way here.
        std::vector<glm::vec2> all;
        for (const auto& r : c.rings)
            all.insert(all.end(), r.begin(), r.end());
        EXPECT_NEAR(area(all, Triangulate(c.rings)), c.area, 1e-6);
    }
}

// Gives each place the proximity that all their positions give it.
void SetProximities(std::vector<Place>& places)
{
    std::vector<glm::vec2> positions;
    for (const Place& p : places)
        positions.push_back(p.position);
    // One value per position, in the same order, copied back place by place.
    const std::vector<float> proximities = Proximities(positions);
    for (std::size_t k = 0; k < places.size(); ++k)
        places[k].proximity = proximities[k];
}

TEST(SetProximitiesTest, CrowdedPlacesShowFromNearLonelyOnesFromAfar)
{
    // A cluster of six places 10 m apart, and one place 5 km away.
    std::vector<Place> places(7);
    for (int i = 0; i < 6; ++i)
        places[static_cast<std::size_t>(i)].position = glm::vec2(10.0f * static_cast<float>(i), 0.0f);
    places[6].position = glm::vec2(5000.0f, 0.0f);
    SetProximities(places);
    // The cluster spans 0 to 50 m; from the place at 0 the fourth nearest is at 40 m, and 1.5 x 40
    // = 60 is raised to 100.
    EXPECT_EQ(places[0].proximity, 100.0f) << "fourth neighbour 40 m away: the lower bound";
    // From 5000 m the fourth nearest cluster place is 4980 m away, far above the 2000 cap.
    EXPECT_EQ(places[6].proximity, 2000.0f) << "alone: the upper bound";
    std::vector<Place> few(2);
    SetProximities(few);
    EXPECT_EQ(few[0].proximity, 2000.0f) << "fewer than four neighbours";
}

TEST(SetProximitiesTest, AsFromEveryOtherPlace)
{
    // Towns of crowded places, lonely places between them, a pair on a cell's corner: each gets
    // the proximity that its fourth nearest among all places gives.
    std::vector<Place> places;
    // A fixed linear congruential generator gives the same layout every run, with values in [0,
    // 1).
    unsigned int seed = 7;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) / 65536u % 32768u / 32768.0f; };
    for (int town = 0; town < 20; ++town) {
        // Town centres lie within 20 km of the origin on each axis.
        const glm::vec2 centre(next() * 40000.0f - 20000.0f, next() * 40000.0f - 20000.0f);
        for (int k = 0; k < 60; ++k)
            places.emplace_back().position = centre + glm::vec2(next() - 0.5f, next() - 0.5f) * (town * 300.0f + 10.0f);
    }
    for (int k = 0; k < 200; ++k)
        places.emplace_back().position = glm::vec2(next() * 40000.0f - 20000.0f, next() * 40000.0f - 20000.0f);
    places.emplace_back().position = glm::vec2(1333.0f, 1333.0f);
    places.emplace_back().position = glm::vec2(1334.0f, 1334.0f);
    std::vector<Place> expected = places;
    // Brute force over all other places: the fourth smallest distance times 1.5, rounded to whole
    // metres and clamped to 100..2000, which Proximities must match exactly.
    for (Place& p : expected) {
        std::vector<float> d;
        for (const Place& o : expected)
            if (&o != &p)
                d.push_back(glm::distance(p.position, o.position));
        std::sort(d.begin(), d.end());
        p.proximity = std::clamp(std::round(1.5f * d[3]), 100.0f, 2000.0f);
    }
    SetProximities(places);
    for (std::size_t k = 0; k < places.size(); ++k)
        ASSERT_EQ(places[k].proximity, expected[k].proximity) << k;
}

TEST(EscapeHtmlTest, MarkupBecomesText)
{
    // Each of < > & ' and " becomes an entity, so the script text shows instead of running.
    EXPECT_EQ(EscapeHtml("<script>alert('x')</script> & \"y\""),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;y&quot;");
}

} // namespace
} // namespace tamov::import
