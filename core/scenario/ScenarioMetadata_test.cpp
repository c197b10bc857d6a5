/*
 * Exercises ScenarioMetadata on in-memory text and temporary files. The tests cover every field of
 * a two-entry catalogue, the alternate member names, indexes outside the array, a single-object
 * document, malformed documents, the shape rules for the bounding box, numeric limiting, and read
 * and write failures with a round trip. Each test reads through readText, which replaces the
 * fixture's document, so no state carries over between reads.
 */
#include "core/scenario/ScenarioMetadata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tamov {
namespace {

// Entry 0 holds both spellings of every dual-named field, with the second spelling set to
// "ignored", so a result of "ignored" would show the fallback name winning. Entry 1 holds only the
// fallback spellings and lacks most optional fields.
const char kTwoScenarios[] = R"([
  {"Scenario": {"Name": "Harbour", "Description": "The old port", "Size": 123456789, "AccountId": "acc-1",
                "AccountID": "ignored", "GroupId": 7, "Public": true, "HomeThumbnail": "thumb.png",
                "RegionGeometry": {"BBox": [8.5, 47.25, 8.75, 47.5]},
                "Revision": {"ModificationAuthor": "ann", "LastUpdatedAuthor": "ignored", "Version": 12,
                             "ModificationDate": "2014-05-01T10:00:00", "LastUpdatedDate": "ignored"}}},
  {"Scenario": {"Name": "Old town", "AccountID": "acc-2",
                "Revision": {"LastUpdatedAuthor": "bob", "LastUpdatedDate": "2013-01-02T03:04:05"}}}
])";

class ScenarioMetadataTest : public ::testing::Test {
protected:
    // Passes the exact byte count, so the text needs no terminating zero and the in-memory read
    // overload is the one exercised.
    bool readText(const std::string& text)
    {
        return metadata.read(text.data(), static_cast<unsigned int>(text.size()));
    }
    ScenarioMetadata metadata;
};

TEST_F(ScenarioMetadataTest, EveryFieldOfAnEntry)
{
    ASSERT_TRUE(readText(kTwoScenarios));
    EXPECT_EQ(metadata.numScenarios(), 2);
    EXPECT_EQ(metadata.getScenarioName(0), "Harbour");
    EXPECT_EQ(metadata.getScenarioDescription(0), "The old port");
    EXPECT_EQ(metadata.getScenarioSize(0), 123456789);
    EXPECT_EQ(metadata.getScenarioAccountId(0), "acc-1"); // the first name wins when both exist
    EXPECT_EQ(metadata.getScenarioGroupId(0), 7);
    EXPECT_TRUE(metadata.getPublicStatus(0));
    EXPECT_EQ(metadata.getHomeThumbnail(0), "thumb.png");
    EXPECT_EQ(metadata.getScenarioModificationAuthor(0), "ann");
    EXPECT_EQ(metadata.getScenarioModificationVersion(0), 12);
    EXPECT_EQ(metadata.getScenarioModificationDate(0), "2014-05-01T10:00:00");
    double a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(metadata.getRegionBBox(0, a, b, c, d));
    // The box values are exact binary fractions, so comparing the doubles for equality is exact.
    EXPECT_EQ(a, 8.5);
    EXPECT_EQ(b, 47.25);
    EXPECT_EQ(c, 8.75);
    EXPECT_EQ(d, 47.5);
}

TEST_F(ScenarioMetadataTest, FallbackNamesAndMissingResults)
{
    ASSERT_TRUE(readText(kTwoScenarios));
    EXPECT_EQ(metadata.getScenarioAccountId(1), "acc-2");
    EXPECT_EQ(metadata.getScenarioModificationAuthor(1), "bob");
    EXPECT_EQ(metadata.getScenarioModificationDate(1), "2013-01-02T03:04:05");
    // Missing members give each accessor's fallback: "" for text, 0 for numbers and false for
    // Public.
    EXPECT_EQ(metadata.getScenarioDescription(1), "");
    EXPECT_EQ(metadata.getScenarioSize(1), 0);
    EXPECT_FALSE(metadata.getPublicStatus(1));
    EXPECT_EQ(metadata.getScenarioModificationVersion(1), 0);
    // The outputs start at -1 so the check on a shows that getRegionBBox leaves them untouched
    // when RegionGeometry is absent.
    double a = -1, b = -1, c = -1, d = -1;
    EXPECT_FALSE(metadata.getRegionBBox(1, a, b, c, d));
    EXPECT_EQ(a, -1.0);
}

TEST_F(ScenarioMetadataTest, IndexesOutsideTheArray)
{
    ASSERT_TRUE(readText(kTwoScenarios));
    // 2 is one past the last entry, -1 is rejected in scenario() before its unsigned cast, and 1
    // << 30 lies far beyond the array.
    const int indexes[] = {2, -1, 1 << 30};
    for (int index : indexes) {
        SCOPED_TRACE(index);
        EXPECT_EQ(metadata.getScenarioName(index), "");
        EXPECT_EQ(metadata.getScenarioGroupId(index), 0);
        EXPECT_EQ(metadata.getScenarioModificationDate(index), "1970-01-01T00:00:00");
        double a = 0, b = 0, c = 0, d = 0;
        EXPECT_FALSE(metadata.getRegionBBox(index, a, b, c, d));
    }
}

TEST_F(ScenarioMetadataTest, SingleEntryAnswersEveryIndex)
{
    ASSERT_TRUE(readText(R"({"Scenario": {"Name": "Only"}})"));
    EXPECT_EQ(metadata.numScenarios(), 1);
    EXPECT_EQ(metadata.getScenarioName(0), "Only");
    // A single object answers any index, negative ones included.
    EXPECT_EQ(metadata.getScenarioName(5), "Only");
    EXPECT_EQ(metadata.getScenarioName(-3), "Only");
}

struct DocumentCase {
    const char* text;
    int scenarios;
    const char* name;
    const char* date;
    const char* comment;
};

TEST_F(ScenarioMetadataTest, OddDocuments)
{
    // "{}" counts as one entry with no data, and [5, "x"] counts as two entries although neither
    // yields a field. A present null or number in a string field reads as "" and blocks the
    // fallback name, so the date comes out as "" rather than the default.
    const DocumentCase cases[] = {
        {R"({})", 1, "", "1970-01-01T00:00:00", "an entry without Scenario"},
        {R"([])", 0, "", "1970-01-01T00:00:00", "no entries"},
        {R"([5, "x"])", 2, "", "1970-01-01T00:00:00", "entries that are no objects"},
        {R"({"Scenario": "Harbour"})", 1, "", "1970-01-01T00:00:00", "Scenario that is no object"},
        {R"({"Scenario": {"Name": null, "Revision": {"ModificationDate": null, "LastUpdatedDate": "2001"}}})", 1, "",
         "", "a present null counts as present: empty, and no fallback to the other name"},
        {R"({"Scenario": {"Name": 5, "Revision": {"LastUpdatedDate": 2001}}})", 1, "", "",
         "numbers where strings belong read as empty"},
        {R"({"Scenario": {"Revision": "2014"}})", 1, "", "1970-01-01T00:00:00", "Revision that is no object"},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // Every case replaces the document, so no result can leak from the previous case.
        ASSERT_TRUE(readText(c.text));
        EXPECT_EQ(metadata.numScenarios(), c.scenarios);
        EXPECT_EQ(metadata.getScenarioName(0), c.name);
        EXPECT_EQ(metadata.getScenarioModificationDate(0), c.date);
    }
}

struct BBoxCase {
    const char* bbox;
    bool found;
    const char* comment;
};

TEST_F(ScenarioMetadataTest, RegionBBoxNeedsFourNumbers)
{
    // Only an array of exactly four numbers is accepted. The object with four members fails
    // because it is not an array, not because of its size.
    const BBoxCase cases[] = {
        {"[1, 2, 3, 4]", true, "four numbers"},
        {"[1, 2, 3]", false, "three"},
        {"[1, 2, 3, 4, 5]", false, "five"},
        {R"({"a": 1, "b": 2, "c": 3, "d": 4})", false, "an object with four members is no array"},
        {"null", false, "null"},
    };
    for (const BBoxCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // Wraps each case's text as the BBox of a single-entry document.
        ASSERT_TRUE(readText(std::string(R"({"Scenario": {"RegionGeometry": {"BBox": )") + c.bbox + "}}}"));
        // The outputs start at 9: on failure d must still be 9, and on success it must be 4, the
        // fourth number.
        double a = 9, b = 9, cc = 9, d = 9;
        EXPECT_EQ(metadata.getRegionBBox(0, a, b, cc, d), c.found);
        EXPECT_EQ(d, c.found ? 4.0 : 9.0);
    }
}

TEST_F(ScenarioMetadataTest, NumbersAreLimitedNotWrapped)
{
    // Catalogues list sizes in bytes: a 3 GB scenario must not read as a negative size.
    ASSERT_TRUE(readText(R"({"Scenario": {"Size": 3000000000, "GroupId": -2.9, "Revision": {"Version": "3"}}})"));
    // 3000000000 exceeds the int range, so intOr limits it to the int maximum instead of wrapping
    // to a negative value.
    EXPECT_EQ(metadata.getScenarioSize(0), 2147483647);
    // -2.9 is truncated toward zero, giving -2 rather than -3.
    EXPECT_EQ(metadata.getScenarioGroupId(0), -2);
    // The string "3" is not a number, so the fallback 0 is returned.
    EXPECT_EQ(metadata.getScenarioModificationVersion(0), 0);
}

TEST_F(ScenarioMetadataTest, ReadFailuresAndWriteThenRead)
{
    ASSERT_TRUE(readText(kTwoScenarios));
    // The path goes through a directory that does not exist, so the file cannot be opened.
    EXPECT_FALSE(metadata.read((::testing::TempDir() + "no/such/metadata.json").c_str()));
    EXPECT_EQ(metadata.numScenarios(), 2); // a file that cannot be opened leaves the document

    const std::string path = ::testing::TempDir() + "scenario_metadata_roundtrip.json";
    // Writing, then reading into a separate object, checks that the text form keeps the entries
    // and field values.
    ASSERT_TRUE(metadata.write(path.c_str()));
    ScenarioMetadata back;
    ASSERT_TRUE(back.read(path.c_str()));
    // The temporary file is removed as soon as it has been read back.
    std::remove(path.c_str());
    EXPECT_EQ(back.numScenarios(), 2);
    EXPECT_EQ(back.getScenarioName(1), "Old town");
    EXPECT_EQ(back.getScenarioModificationDate(0), "2014-05-01T10:00:00");
    EXPECT_EQ(back.getScenarioSize(0), 123456789);

    // Failures are reported, not passed off as success.
    EXPECT_FALSE(metadata.write((::testing::TempDir() + "no/such/metadata.json").c_str()));
    // A null path is rejected before any file is opened.
    EXPECT_FALSE(metadata.write(nullptr));

    // "[{" is not complete JSON, so the read fails yet still replaces the two-entry document.
    EXPECT_FALSE(readText("[{"));
    EXPECT_EQ(metadata.numScenarios(), 0); // unreadable text replaces the document
}

} // namespace
} // namespace tamov
