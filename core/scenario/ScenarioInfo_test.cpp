/*
 * Tests the scenario description's reading, getters, setters and writing with gtest, mostly as
 * tables of cases where each row carries its own reason for the failure trace. A fixture reads
 * text with an explicit length into one shared ScenarioInfo, captures log output, and deletes
 * every temporary file it hands out once the test ends. Later tests write descriptions to files
 * and read them back, including through wide paths that must become UTF-8 names. The last tests
 * load hostile seed files from the fuzz target's seed folder and check what the show-motion
 * manager and the watermark reader keep from them.
 */
#include "core/scenario/ScenarioInfo.h"
#include "core/testing/CaptureLogger.h"

#include "core/base/Logger.h"
#include "core/json/JsonNode.h"
#include "core/scenario/ShowMotionManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tamov {
namespace {

using tamov::testing::CaptureLogger;

// Records what the description reports.
class ScenarioInfoTest : public ::testing::Test {
protected:
    // Removes every path handed out by tempPath; for a file that was never created the removal
    // simply fails.
    void TearDown() override
    {
        for (const std::string& path : files)
            std::remove(path.c_str());
    }

    // Passes the length explicitly, so the text needs no terminator; each call replaces the
    // document held in info.
    bool readText(const std::string& text)
    {
        return info.read(text.data(), static_cast<unsigned int>(text.size()), logger);
    }

    // The path is recorded before it is returned, so TearDown deletes the file even when the test
    // stops at a failed assertion.
    std::string tempPath(const std::string& name)
    {
        files.push_back(::testing::TempDir() + name);
        return files.back();
    }

    // Reads a written file as raw JSON, to inspect members no getter exposes.
    static JsonNode parseFile(const std::string& path)
    {
        std::ifstream in(path);
        return JsonNode::Read(in);
    }

    CaptureLogger logger;
    ScenarioInfo info;
    std::vector<std::string> files;
};

// One row: input text, whether read accepts it, the version reported afterwards, and the reason
// shown in the trace.
struct VersionCase {
    const char* text;
    bool accepted;
    unsigned int version;
    const char* comment;
};

// The only message expected from a rejected version; accepted rows must log nothing.
const char kIncompatible[] = "Incompatible scenario version encountered.";

// docs/formats/scenario-json.md, "Versions".
TEST_F(ScenarioInfoTest, VersionAcceptance)
{
    // Rejection looks at the full value: 4294967298.0 is refused although its low 32 bits give 2,
    // while 2.9 is truncated to 2 before the check and accepted. Values of a kind other than
    // number are accepted and report 0.
    const VersionCase cases[] = {
        {R"({"version": 1})", true, 1, "nine numbers per sample"},
        {R"({"version": 2})", true, 2, "the current version"},
        {R"({"version": 0})", true, 0, "read accepts 0; the loader cancels on InvalidVersion"},
        {R"({})", true, 0, "a missing version reads as the invalid one"},
        {R"({"version": 2.9})", true, 2, "truncated toward zero, not rounded up to a rejected 3"},
        {R"({"version": 3})", false, 3, "a newer format must not be half-read"},
        {R"({"version": 17})", false, 17, "far newer too"},
        {R"({"version": -1})", false, 0xFFFFFFFFu, "negative wraps to a huge unsigned value"},
        {R"({"version": 4294967298.0})", false, 2, "2^32 + 2 keeps 2 in its low bits yet is no version 2"},
        {R"({"version": 1e400})", false, 0xFFFFFFFFu, "infinity saturates instead of being undefined"},
        {R"({"version": "2"})", true, 0, "a string is no version number"},
        {R"({"version": true})", true, 0, "nor is a boolean (it shares the number's storage)"},
        {R"({"version": [2]})", true, 0, "nor an array"},
        {R"([{"version": 2}])", true, 0, "a top-level array has no members at all"},
    };
    for (const VersionCase& c : cases) {
        // Without the trace every row would fail at the same source line; the trace names the row.
        SCOPED_TRACE(std::string(c.text) + " -- " + c.comment);
        // Cleared per row, so the comparison below sees only this row's messages.
        logger.clear();
        EXPECT_EQ(readText(c.text), c.accepted);
        EXPECT_EQ(info.getVersion(), c.version);
        EXPECT_EQ(logger.text(), c.accepted ? "" : kIncompatible);
    }
    // The table relies on these two constants: 2 is the newest accepted version and 0 the invalid
    // one.
    EXPECT_EQ(ScenarioInfo::CurrentVersion(), 2u);
    EXPECT_EQ(ScenarioInfo::InvalidVersion(), 0u);
}

TEST_F(ScenarioInfoTest, UnparsableTextReplacesPreviousDocument)
{
    ASSERT_TRUE(readText(R"({"version": 2, "cs": "UTM84-32N"})"));
    EXPECT_FALSE(readText(R"({"version": 2, "cs": )"));
    // A stale description must not survive a failed read.
    EXPECT_EQ(info.getCS(), nullptr);
    // The version falls back to 0, and a parse failure logs nothing, unlike a rejected version.
    EXPECT_EQ(info.getVersion(), 0u);
    EXPECT_EQ(logger.text(), "");
}

TEST_F(ScenarioInfoTest, ReadStopsAtGivenLength)
{
    // The loader hands over bytes from the queue, not a terminated string: what follows the length
    // (here a second, broken value) must not be read.
    const char data[] = R"({"version": 1}{"broken)";
    // 14 is the length of {"version": 1}, so the broken tail after it stays unread.
    EXPECT_TRUE(info.read(data, 14, logger));
    EXPECT_EQ(info.getVersion(), 1u);
    // A null buffer with a non-zero length is refused.
    EXPECT_FALSE(info.read(nullptr, 5, logger)); // no bytes at all, not a crash
}

TEST_F(ScenarioInfoTest, ReadFromMissingFileKeepsDocument)
{
    ASSERT_TRUE(readText(R"({"version": 2, "revGuid": "r1"})"));
    // Failing file reads, for a missing path or a null one, leave the previous document in place,
    // unlike a failed read from memory.
    EXPECT_FALSE(info.read((::testing::TempDir() + "no/such/scenario.json").c_str(), logger));
    EXPECT_FALSE(info.read(static_cast<const char*>(nullptr), logger));
    EXPECT_STREQ(info.getRevGuid(), "r1");
}

TEST_F(ScenarioInfoTest, TopLevelArrayGivesEveryMissingResult)
{
    // The array parses, so read succeeds, but every getter looks for members of an object and
    // finds none.
    ASSERT_TRUE(readText(R"([{"version": 2, "cs": "x", "origin": {"X": 1, "Y": 2, "Z": 3}}])"));
    // Filled with 7 so the check below shows that failing getters leave the vector unwritten.
    glm::vec3 v(7.0f);
    std::vector<Watermark> watermarks;
    EXPECT_EQ(info.getVersion(), 0u);
    EXPECT_EQ(info.getCS(), nullptr);
    EXPECT_EQ(info.getRevGuid(), nullptr);
    EXPECT_FALSE(info.getOrigin(v));
    EXPECT_FALSE(info.getHomeCamPosition(v));
    EXPECT_FALSE(info.getHomeCamLookAt(v));
    EXPECT_EQ(v, glm::vec3(7.0f));
    EXPECT_FALSE(info.getWatermarkVisibilityOverride());
    EXPECT_EQ(info.getTerrainLock(), 0);
    // An unknown label falls back to the name passed in.
    EXPECT_STREQ(info.getLayerLabel("Ground"), "Ground");
    EXPECT_FALSE(static_cast<const ScenarioInfo&>(info).getTiling().isValid());
    EXPECT_FALSE(static_cast<const ScenarioInfo&>(info).getShowMotionInfo().isValid());
    EXPECT_FALSE(info.getWatermarks(watermarks));
    EXPECT_TRUE(watermarks.empty());
}

struct LabelCase {
    const char* text;
    const char* expected;
    const char* comment;
};

TEST_F(ScenarioInfoTest, LayerLabels)
{
    // Each row replaces the document and asks for Ground's label; only a string under the exact
    // key in a layers object changes the result.
    const LabelCase cases[] = {
        {R"({"layers": {"Ground": "Terrain"}})", "Terrain", "the label replaces the name"},
        {R"({})", "Ground", "no layers member: the name itself"},
        {R"({"layers": {"Buildings": "B"}})", "Ground", "the layer is not listed"},
        {R"({"layers": {"Ground": 5}})", "Ground", "a label that is no string"},
        {R"({"layers": {"ground": "lower"}})", "Ground", "names are case-sensitive"},
        {R"({"layers": ["Ground"]})", "Ground", "an array is no map of labels"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.comment);
        ASSERT_TRUE(readText(c.text));
        EXPECT_STREQ(info.getLayerLabel("Ground"), c.expected);
    }
    // A null name gives null rather than any label.
    EXPECT_EQ(info.getLayerLabel(nullptr), nullptr);
}

struct Vec3Case {
    const char* text;
    bool found;
    glm::vec3 expected;
    const char* comment;
};

TEST_F(ScenarioInfoTest, OriginNeedsThreeNumbers)
{
    // A sentinel unlike any row's values shows whether a failing lookup wrote into the vector.
    const glm::vec3 untouched(-5.0f, -6.0f, -7.0f);
    // The float lookup needs an object with upper-case X, Y and Z, each a number that fits in
    // float; any failure leaves all three components as they were, not only the missing one.
    const Vec3Case cases[] = {
        {R"({"origin": {"X": 500000.5, "Y": 5400000, "Z": 12}})",
         true,
         {500000.5f, 5400000.0f, 12.0f},
         "complete; 500000.5 is exact in float"},
        {R"({"origin": {"X": 1, "Y": 2}})", false, untouched, "Z missing: the vector stays as it was"},
        {R"({"origin": {"x": 1, "y": 2, "z": 3}})", false, untouched, "lower-case names are the tiling's"},
        {R"({"origin": {"X": "1", "Y": 2, "Z": 3}})", false, untouched, "a string coordinate"},
        {R"({"origin": {"X": 1e300, "Y": 2, "Z": 3}})", false, untouched, "beyond the float range"},
        {R"({"origin": [1, 2, 3]})", false, untouched, "an array is not the object"},
        {R"({"origin": null})", false, untouched, "null"},
    };
    for (const Vec3Case& c : cases) {
        SCOPED_TRACE(c.comment);
        ASSERT_TRUE(readText(c.text));
        glm::vec3 v = untouched;
        EXPECT_EQ(info.getOrigin(v), c.found);
        EXPECT_EQ(v, c.expected);
    }
}

TEST_F(ScenarioInfoTest, OriginInFullPrecision)
{
    // A northing of 5.4 million metres has a float spacing of 0.5 m: the single-precision form
    // rounds 5400000.3 to 5400000.5, the double form keeps it for geo-referencing.
    ASSERT_TRUE(readText(R"({"origin": {"X": 500000.3, "Y": 5400000.3, "Z": 1e300}})"));
    // The double overload has no float range limit, so a Z of 1e300 is kept exactly.
    glm::dvec3 precise(0.0);
    ASSERT_TRUE(info.getOrigin(precise));
    EXPECT_EQ(precise, glm::dvec3(500000.3, 5400000.3, 1e300));
    glm::vec3 single(0.0f);
    EXPECT_FALSE(info.getOrigin(single)) << "Z beyond the float range";

    ASSERT_TRUE(readText(R"({"origin": {"X": 1, "Y": 2}})"));
    // Z is still required in the double form.
    EXPECT_FALSE(info.getOrigin(precise)) << "Z missing";
}

TEST_F(ScenarioInfoTest, HomeCameraNeedsBothPoints)
{
    // Only the look-at lacks Z: each getter checks its own point, so the position is read while
    // the look-at fails.
    ASSERT_TRUE(readText(R"({"homePosition": {"camPosition": {"X": 1, "Y": 2, "Z": 3},
                                             "camLookAt": {"X": 4, "Y": 5}}})"));
    glm::vec3 eye(0.0f), lookAt(9.0f);
    EXPECT_TRUE(info.getHomeCamPosition(eye));
    EXPECT_EQ(eye, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(info.getHomeCamLookAt(lookAt));
    EXPECT_EQ(lookAt, glm::vec3(9.0f));
}

TEST_F(ScenarioInfoTest, ScalarGettersIgnoreWrongKinds)
{
    // Each member has a kind its getter refuses: a number for cs, an object for revGuid, a string
    // for terrainLock and a number for the override.
    ASSERT_TRUE(readText(R"({"cs": 32, "revGuid": {"a": 1}, "terrainLock": "1",
                            "watermarksVisibilityOverride": 1})"));
    EXPECT_EQ(info.getCS(), nullptr);
    EXPECT_EQ(info.getRevGuid(), nullptr);
    EXPECT_EQ(info.getTerrainLock(), 0);
    EXPECT_FALSE(info.getWatermarkVisibilityOverride());

    ASSERT_TRUE(readText(R"({"cs": "UTM84-32N", "terrainLock": -2.7, "watermarksVisibilityOverride": true})"));
    EXPECT_STREQ(info.getCS(), "UTM84-32N");
    EXPECT_EQ(info.getTerrainLock(), -2); // toward zero
    EXPECT_TRUE(info.getWatermarkVisibilityOverride());

    ASSERT_TRUE(readText(R"({"terrainLock": 1e12})"));
    EXPECT_EQ(info.getTerrainLock(), 2147483647); // limited, not wrapped or undefined
}

struct RevGuidCase {
    const char* revGuid;
    bool kept;
    const char* comment;
};

// docs/formats/scenario-folder.md, "When "revGuid" is refused".
TEST_F(ScenarioInfoTest, RevisionMustStayInsideDataFolder)
{
    // The loader reads from "data/" + revGuid + "/": the name comes from an untrusted file.
    const RevGuidCase cases[] = {
        {"6f1c2b9e-0d4a-4c55-9a2e-3b7f1e0c8d21", true, "a GUID"},
        {"{6F1C2B9E}", true, "braces, as some tools write GUIDs"},
        {"rev 2014.05", true, "spaces and dots inside a name"},
        {"..", false, "the scenario's own folder"},
        {".", false, "data/ itself"},
        {"", false, "empty: data//"},
        {"../../etc", false, "climbing out"},
        {"a/b", false, "a nested folder"},
        {"..\\..\\windows", false, "Windows separators"},
        {"%2e%2e%2fsecret", false, "escaped separators in a remote URL"},
        {"r?x=1", false, "a query in a remote URL"},
        {"r#x", false, "a fragment in a remote URL"},
    };
    for (const RevGuidCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // A fresh description per row, so a refused name can't be hidden by a value kept from an
        // earlier row.
        ScenarioInfo one;
        // A refused name leaves no revision at all, which reads back as null rather than as the
        // given text.
        one.setRevGuid(c.revGuid);
        if (c.kept)
            EXPECT_STREQ(one.getRevGuid(), c.revGuid);
        else
            EXPECT_EQ(one.getRevGuid(), nullptr);
    }
}

struct WatermarkCase {
    const char* text;
    bool result;
    std::size_t appended;
    const char* comment;
};

TEST_F(ScenarioInfoTest, GetWatermarksKeepsActiveOnes)
{
    // The members of a complete watermark without active; it is wrapped below with active set to
    // true and to false.
    const char* full = R"("anchor": 2, "opacity": 0.5, "size": {"X": 0.25, "Y": 0.125},
                          "position": {"X": 0.01, "Y": 0.02}, "name": "logo", "imagePath": "wm/logo",
                          "originalSize": {"X": 256, "Y": 128})";
    const std::string activeFull = std::string("{") + full + R"(, "active": true})";
    const std::string inactiveFull = std::string("{") + full + R"(, "active": false})";
    // A missing or null watermarks member gives false; any other value gives true, but only object
    // elements whose active is the boolean true are appended.
    const WatermarkCase cases[] = {
        {R"({})", false, 0, "no watermarks member"},
        {R"({"watermarks": null})", false, 0, "a null member counts as none"},
        {R"({"watermarks": []})", true, 0, "empty"},
        {R"({"watermarks": {"0": {"active": true}}})", true, 0, "an object has no elements"},
        {R"({"watermarks": "logo"})", true, 0, "a string neither"},
        {R"({"watermarks": [{"active": false}, {"active": false}]})", true, 0, "inactive ones are dropped"},
        {R"({"watermarks": [{"active": 1}]})", true, 0, "1 is not the boolean true"},
        {R"({"watermarks": [{"active": true}]})", true, 1, "incomplete but active: kept with defaults"},
        {R"({"watermarks": [1, null, "x", [true]]})", true, 0, "elements that are no objects"},
    };
    for (const WatermarkCase& c : cases) {
        SCOPED_TRACE(c.comment);
        ASSERT_TRUE(readText(c.text));
        std::vector<Watermark> out;
        EXPECT_EQ(info.getWatermarks(out), c.result);
        EXPECT_EQ(out.size(), c.appended);
    }

    // Three elements: complete but inactive, complete and active, and active with no other member.
    ASSERT_TRUE(readText(R"({"watermarks": [)" + inactiveFull + "," + activeFull + R"(, {"active": true}]})"));
    std::vector<Watermark> out(1); // not cleared: callers may collect from several descriptions
    ASSERT_TRUE(info.getWatermarks(out));
    // The one element already present plus the two active ones: 1 + 2 = 3.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].name, "logo");
    EXPECT_EQ(out[1].imagePath, "wm/logo");
    // An anchor of 2 in the text reads as TopRight.
    EXPECT_EQ(out[1].anchor, WatermarkInfoEnums::TopRight);
    EXPECT_FLOAT_EQ(out[1].opacity, 0.5f);
    EXPECT_EQ(out[1].size, glm::vec2(0.25f, 0.125f));
    EXPECT_EQ(out[1].originalSize, glm::vec2(256.0f, 128.0f));
    EXPECT_TRUE(out[1].active);
    // The record without the overlay members is kept, marked by an original size of (-1, -1).
    EXPECT_EQ(out[2].originalSize, glm::vec2(-1.0f, -1.0f));
    EXPECT_FALSE(out[2].active);
}

struct CreditCase {
    const char* credits; // the value of "credits"
    std::vector<Credit> expected;
    const char* comment;
};

TEST_F(ScenarioInfoTest, CreditsKeepWhatCanBeShown)
{
    // The é appended after these bytes takes two UTF-8 bytes, so a cut by byte count alone could
    // split it.
    const std::string longText(400, 'a');
    const CreditCase cases[] = {
        {"null", {}, "none"},
        {R"({"text": "x"})", {}, "an object is no list"},
        {R"([{"text": "OSM", "link": "https://www.openstreetmap.org/copyright"}, {"text": "Ortho"}])",
         {{"OSM", "https://www.openstreetmap.org/copyright"}, {"Ortho", ""}},
         "text with and without a link"},
        {R"([{"text": "  "}, {"link": "https://a.example"}, {"text": 5}, "plain", null, {"text": "kept"}])",
         {{"kept", ""}},
         "entries without a usable text are skipped"},
        {R"j([{"text": "a", "link": "javascript:alert(1)"}, {"text": "b", "link": "HTTP://b.example/x"},
             {"text": "c", "link": "https:///nohost"}, {"text": "d", "link": "https://d.example/a b"},
             {"text": "e", "link": "data:text/html,x"}, {"text": "f", "link": 7}])j",
         {{"a", ""}, {"b", "HTTP://b.example/x"}, {"c", ""}, {"d", ""}, {"e", ""}, {"f", ""}},
         "only web addresses stay as links"},
    };
    // Each row becomes the value of credits in an otherwise empty description.
    for (const CreditCase& c : cases) {
        SCOPED_TRACE(c.comment);
        ASSERT_TRUE(readText(std::string(R"({"credits": )") + c.credits + "}"));
        EXPECT_EQ(info.getCredits(), c.expected);
    }

    // Bounds: a long text is cut at a character boundary, a long link dropped, extra entries ignored.
    std::string list = R"([{"text": ")" + longText + "\u00e9" + R"(", "link": "https://x.example/)" +
                       std::string(CreditLimits::MaxLinkBytes, 'p') + R"("})";
    for (std::size_t i = 0; i < CreditLimits::MaxCredits + 4; ++i)
        list += R"(, {"text": "n"})";
    ASSERT_TRUE(readText(R"({"credits": )" + list + "]}"));
    const std::vector<Credit> bounded = info.getCredits();
    // Only the first MaxCredits entries are kept, the long one among them.
    ASSERT_EQ(bounded.size(), CreditLimits::MaxCredits);
    EXPECT_EQ(bounded[0].text, std::string(CreditLimits::MaxTextBytes, 'a'));
    EXPECT_EQ(bounded[0].link, "");
}

TEST_F(ScenarioInfoTest, WriteThenReadKeepsEverything)
{
    // Starts from version 1 with members no setter touches (tiling, authoringTool), plus a number
    // under cs.
    ASSERT_TRUE(readText(R"({"version": 1, "tiling": {"size": 100, "min": {"x": 0, "y": 0}},
                            "authoringTool": {"name": "t", "build": 7}, "cs": 5})"));
    info.setCS("UTM84-32N"); // replaces the number: assigning a string to it would be lost
    info.setRevGuid("rev-1");
    info.setOrigin(glm::vec3(500000.5f, 5400000.0f, 12.25f));
    info.setHomePosition(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(4.0f, 5.0f, 6.0f));
    info.setTerrainLock(2);
    info.setWatermarkVisibilityOverride(true);
    info.setLayerLabel("Ground", "Terrain");
    info.setLayerLabel("Buildings", "Houses");
    const Watermark first("a", true, "wm/a", WatermarkInfoEnums::BottomRight, 0.75f, glm::vec2(0.1f, 0.2f),
                          glm::vec2(0.01f, 0.02f), glm::vec2(64.0f, 32.0f));
    Watermark second = first;
    second.name = "b";
    info.setWatermark(first);
    info.setWatermark(second); // appends; never replaces the first
    const std::vector<Credit> credits = {{"© OpenStreetMap contributors", "https://www.openstreetmap.org/copyright"},
                                         {"Orthophoto: City survey", ""}};
    info.setCredits(credits);

    const std::string path = tempPath("scenario_roundtrip.json");
    // Writes to a temporary file that TearDown removes.
    ASSERT_TRUE(info.write(path.c_str()));

    ScenarioInfo back;
    ASSERT_TRUE(back.read(path.c_str(), logger));
    EXPECT_EQ(back.getVersion(), 2u); // written as the current version whatever was read
    EXPECT_STREQ(back.getCS(), "UTM84-32N");
    EXPECT_STREQ(back.getRevGuid(), "rev-1");
    glm::vec3 v;
    ASSERT_TRUE(back.getOrigin(v));
    EXPECT_EQ(v, glm::vec3(500000.5f, 5400000.0f, 12.25f));
    ASSERT_TRUE(back.getHomeCamPosition(v));
    EXPECT_EQ(v, glm::vec3(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(back.getHomeCamLookAt(v));
    EXPECT_EQ(v, glm::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(back.getTerrainLock(), 2);
    EXPECT_TRUE(back.getWatermarkVisibilityOverride());
    EXPECT_STREQ(back.getLayerLabel("Ground"), "Terrain");
    EXPECT_STREQ(back.getLayerLabel("Buildings"), "Houses");
    std::vector<Watermark> watermarks;
    ASSERT_TRUE(back.getWatermarks(watermarks));
    ASSERT_EQ(watermarks.size(), 2u);
    EXPECT_EQ(watermarks[0].name, "a");
    EXPECT_EQ(watermarks[1].name, "b");
    EXPECT_EQ(watermarks[1].anchor, WatermarkInfoEnums::BottomRight);
    EXPECT_EQ(watermarks[1].originalSize, glm::vec2(64.0f, 32.0f));
    // The credits compare equal after writing and reading back.
    EXPECT_EQ(back.getCredits(), credits);

    // Members the description does not interpret are written back unchanged.
    const JsonNode written = parseFile(path);
    // The authoringTool member was not set by anything, yet its number comes back from the written
    // file.
    EXPECT_EQ(static_cast<double>(written["authoringTool"]["build"]), 7.0);
    EXPECT_EQ(static_cast<double>(back.getTiling()["size"]), 100.0);
}

TEST_F(ScenarioInfoTest, SettersOnEmptyDescription)
{
    // An authoring tool starts from nothing.
    info.setOrigin(glm::vec3(1.0f, 2.0f, 3.0f));
    glm::vec3 v;
    ASSERT_TRUE(info.getOrigin(v));
    EXPECT_EQ(v, glm::vec3(1.0f, 2.0f, 3.0f));

    // A member of the wrong kind on the way is replaced, not silently left as it was.
    ASSERT_TRUE(readText(R"({"origin": "here", "layers": 3, "homePosition": [], "watermarks": {"a": 1}})"));
    // Each setter below replaces a member of the wrong kind: a string origin, a number for layers,
    // an array for homePosition and an object for watermarks.
    info.setOrigin(glm::vec3(4.0f, 5.0f, 6.0f));
    info.setLayerLabel("Ground", "Terrain");
    info.setHomePosition(glm::vec3(1.0f), glm::vec3(2.0f));
    info.setWatermark(Watermark("w", true, "p", WatermarkInfoEnums::TopLeft, 1.0f, glm::vec2(1.0f), glm::vec2(0.0f),
                                glm::vec2(8.0f)));
    ASSERT_TRUE(info.getOrigin(v));
    EXPECT_EQ(v, glm::vec3(4.0f, 5.0f, 6.0f));
    EXPECT_STREQ(info.getLayerLabel("Ground"), "Terrain");
    // The look-at was written as part of the replaced homePosition.
    ASSERT_TRUE(info.getHomeCamLookAt(v));
    EXPECT_EQ(v, glm::vec3(2.0f));
    std::vector<Watermark> out;
    ASSERT_TRUE(info.getWatermarks(out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, "w");
}

TEST_F(ScenarioInfoTest, WriteStoresVersionTwo)
{
    // The document has no version member, so the write must add one.
    ASSERT_TRUE(readText(R"({"cs": "x"})"));
    const std::string path = tempPath("scenario_version.json");
    ASSERT_TRUE(info.write(path.c_str()));
    // Writing also updates the in-memory version, not only the file.
    EXPECT_EQ(info.getVersion(), 2u);
    EXPECT_EQ(static_cast<double>(parseFile(path)["version"]), 2.0);

    // A version of the wrong kind is replaced by the number, not kept as a string.
    ASSERT_TRUE(readText(R"({"version": "1"})"));
    ASSERT_TRUE(info.write(path.c_str()));
    const JsonNode written = parseFile(path);
    // The string version is replaced by a number, not kept beside it.
    EXPECT_TRUE(written["version"].isNumericValue());
    EXPECT_EQ(static_cast<double>(written["version"]), 2.0);
}

TEST_F(ScenarioInfoTest, WriteFailuresAreReported)
{
    ASSERT_TRUE(readText(R"({"cs": "x"})"));
    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(info.write((::testing::TempDir() + "no/such/folder/scenario.json").c_str()));
    EXPECT_FALSE(info.write(static_cast<const char*>(nullptr)));
    // Both path overloads refuse a null path.
    EXPECT_FALSE(info.write(static_cast<const wchar_t*>(nullptr)));
}

TEST_F(ScenarioInfoTest, WidePathIsWrittenAsUtf8)
{
    ASSERT_TRUE(readText(R"({"cs": "x"})"));
    const std::string dir = ::testing::TempDir();
    const std::wstring widePath = std::wstring(dir.begin(), dir.end()) + L"sc\u00e9nario_\u6771\U0001F600.json";
    // U+00E9, U+6771 and U+1F600 take two, three and four bytes in UTF-8.
    const std::string utf8Path = tempPath("sc\xC3\xA9nario_\xE6\x9D\xB1\xF0\x9F\x98\x80.json");
    // Written through the wide path and read through the UTF-8 narrow one; the second read reaches
    // the file only if the name was encoded as UTF-8.
    ASSERT_TRUE(info.write(widePath.c_str()));
    ScenarioInfo back;
    ASSERT_TRUE(back.read(utf8Path.c_str(), logger));
    EXPECT_STREQ(back.getCS(), "x");

    // A lone surrogate has no UTF-8 form: nothing is written under a mangled name.
    std::wstring bad = std::wstring(dir.begin(), dir.end()) + L"bad_";
    bad += static_cast<wchar_t>(0xD800);
    bad += L".json";
    // The write fails, so nothing reaches the disk.
    EXPECT_FALSE(info.write(bad.c_str()));
}

// The hostile seeds of the fuzz target, read the way the loader reads a description. They live
// beside the module's test data folder, in the fuzz target's seed folder.
const std::string kSeeds = [] {
    // Drops everything from the last slash of the test data path and appends the seed folder: for
    // a/b/data this gives a/b/fuzz/ScenarioInfo_fuzz/.
    const std::string testData = TAMO_TEST_DATA;
    return testData.substr(0, testData.rfind('/')) + "/fuzz/ScenarioInfo_fuzz/";
}();

TEST_F(ScenarioInfoTest, RecordsOfWrongKindsLoadWhatTheyCan)
{
    ASSERT_TRUE(info.read((kSeeds + "scenario_wrong_records.json").c_str(), logger));
    ShowMotionManager manager;
    // The seed's version decides which sample layout the manager reads.
    manager.readFromNode(info.getShowMotionInfo(), info.getVersion(), logger);
    // Elements that are no objects are skipped; a sequence with all three members is kept even
    // when their values are of the wrong kind.
    ASSERT_EQ(manager.sequences(), 2u);
    EXPECT_EQ(manager.sequence(0)->label, "");
    EXPECT_TRUE(manager.sequence(0)->shots.empty());    // "shots" is an object
    EXPECT_FALSE(manager.sequence(0)->isAutoPlay);      // "yes" is no boolean
    EXPECT_TRUE(manager.sequence(0)->captions.empty()); // "captions" is a string
    const ShowMotionSequence& second = *manager.sequence(1);
    // Of eight shot elements, the one with a string rate is skipped (and reported); the two whose
    // samples are no array are kept without samples.
    ASSERT_EQ(second.shots.size(), 2u);
    EXPECT_TRUE(second.shots[0].samples.empty());
    // The report ends in a colon and a space, followed by the logger's newline.
    EXPECT_EQ(logger.text(), "Show-motion shot with an invalid sampling rate skipped: \n");
    // Every caption element is kept; the last one reads with defaults where kinds are wrong.
    ASSERT_EQ(second.captions.size(), 6u);
    const Caption& last = second.captions[5];
    EXPECT_EQ(last.anchor, WatermarkInfoEnums::TopLeft); // "8" is a string
    EXPECT_EQ(last.inTransition, Caption::Fade);         // 1.5 truncates to 1
    EXPECT_EQ(last.outTransition, static_cast<Caption::Transition>(-7));
    EXPECT_EQ(last.htmlContent, "");

    std::vector<Watermark> watermarks;
    ASSERT_TRUE(info.getWatermarks(watermarks));
    ASSERT_EQ(watermarks.size(), 2u);
    EXPECT_EQ(watermarks[0].originalSize, glm::vec2(-1.0f)); // incomplete
    EXPECT_EQ(watermarks[1].anchor, static_cast<WatermarkInfoEnums::Anchor>(2147483647));
    EXPECT_EQ(watermarks[1].originalSize, glm::vec2(0.0f)); // 7 is no object
}

TEST_F(ScenarioInfoTest, UnusableNumbersLoadWhatTheyCan)
{
    ASSERT_TRUE(info.read((kSeeds + "scenario_bad_samples.json").c_str(), logger));
    ShowMotionManager manager;
    manager.readFromNode(info.getShowMotionInfo(), info.getVersion(), logger);
    ASSERT_EQ(manager.sequences(), 1u);
    const ShowMotionSequence& sequence = *manager.sequence(0);
    // Negative, infinite and beyond-float rates are skipped: 4 of 7 shots remain.
    ASSERT_EQ(sequence.shots.size(), 4u);
    // With 13 numbers per shot, one whole sample fits and the rest are left over.
    EXPECT_EQ(sequence.shots[0].samples.size(), 1u); // 13 numbers: one sample, 3 left over
    EXPECT_EQ(sequence.shots[1].samples.size(), 3u); // 3e38: huge but a float
    EXPECT_EQ(sequence.shots[2].duration(), 0.0f);   // rate 0: a still
    const std::vector<CameraPosition>& samples = sequence.shots[3].samples;
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].eye, glm::vec3(0.0f));     // infinities read as 0
    EXPECT_EQ(samples[0].fadingColor, 0xFFFFFFFFu); // 1e300 saturates
    EXPECT_EQ(samples[1].fadingColor, 0xFFFFFFFFu); // -1
    EXPECT_EQ(samples[2].fadingColor, 0u);          // 2^32 + 0.5 keeps 0 in its low bits
    ASSERT_EQ(sequence.captions.size(), 2u);
    EXPECT_EQ(sequence.captions[1].opacity, 0.0f);  // 1e400
    EXPECT_EQ(sequence.captions[1].startTime, 0.0); // -1e400
    // Three shots were reported.
    std::size_t reports = 0;
    // Counts occurrences of "skipped", one per report; each search resumes one past the previous
    // match.
    for (std::size_t at = logger.text().find("skipped"); at != std::string::npos;
         at = logger.text().find("skipped", at + 1))
        ++reports;
    // Seven shots were read and four kept, so 7 − 4 = 3 reports.
    EXPECT_EQ(reports, 3u);
}

} // namespace
} // namespace tamov
