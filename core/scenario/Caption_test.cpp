/*
 * Checks that a Caption survives a write to JSON text and a read back, what readFromNode returns
 * and keeps for complete, partial and wrongly typed records, and that an oversized anchor
 * saturates. Each test builds its input as text and parses it through the same helper, so the JSON
 * writer and reader are both exercised. Every expectation compares exact values, so the chosen
 * numbers must survive a trip through text unchanged.
 */
#include "core/scenario/Caption.h"

#include "core/json/JsonNode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tamov {
namespace {

// Parses one JSON document from text through a string stream, as the reader would take it from a
// file.
JsonNode parse(const std::string& text)
{
    std::istringstream in(text);
    return JsonNode::Read(in);
}

TEST(CaptionTest, WriteThenRead)
{
    // Every number here is exactly representable in binary (0.0625 is 2 to the minus 4), so the
    // exact comparisons below hold after printing and re-reading; the content holds quotes and
    // escaped bytes that the writer must escape and the reader restore.
    const Caption c(WatermarkInfoEnums::TopCenter, 0.5f, glm::vec2(0.5f, 0.25f), glm::vec2(0.25f, 0.0625f), 12.5, 4.25,
                    Caption::Fade, 0.75, Caption::Fade, 1.5, "<p class=\"x\">Caf\xC3\xA9</p>");
    JsonNode node;
    c.writeToNode(node);
    std::ostringstream text;
    node.write(text);

    Caption back;
    // Reads from the written text, not from node itself, so the serialised form is what is tested.
    ASSERT_TRUE(back.readFromNode(parse(text.str())));
    EXPECT_EQ(back.anchor, WatermarkInfoEnums::TopCenter);
    EXPECT_EQ(back.opacity, 0.5f);
    EXPECT_EQ(back.size, glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(back.position, glm::vec2(0.25f, 0.0625f));
    EXPECT_EQ(back.startTime, 12.5);
    EXPECT_EQ(back.duration, 4.25);
    EXPECT_EQ(back.inTransition, Caption::Fade);
    EXPECT_EQ(back.inTransitionTime, 0.75);
    EXPECT_EQ(back.outTransition, Caption::Fade);
    EXPECT_EQ(back.outTransitionTime, 1.5);
    EXPECT_EQ(back.htmlContent, "<p class=\"x\">Caf\xC3\xA9</p>");
}

// One record to read, the return value readFromNode should give, and what it should leave in three
// members: one from the overlay part and two from the caption part.
struct ReadCase {
    const char* record;
    bool result;
    float opacity;          // the overlay part
    double duration;        // the caption part
    Caption::Transition in; // the caption part
    const char* comment;
};

TEST(CaptionTest, ReadFromNode)
{
    const ReadCase cases[] = {
        {R"({"anchor": 1, "opacity": 0.5, "size": {}, "position": {}, "startTime": 1, "duration": 2,
             "inTransition": 1, "inTransitionTime": 0, "outTransition": 0, "outTransitionTime": 0,
             "htmlContent": ""})",
         true, 0.5f, 2.0, Caption::Fade, "complete"},
        {R"({"anchor": 1, "opacity": 0.5, "size": {}, "position": {}, "startTime": 1, "duration": 2,
             "inTransition": 1, "inTransitionTime": 0, "outTransition": 0, "outTransitionTime": 0})",
         false, 0.5f, 0.0, Caption::None, "no htmlContent: overlay part read, caption part default"},
        {R"({"opacity": 0.5, "size": {}, "position": {}, "startTime": 1, "duration": 2,
             "inTransition": 1, "inTransitionTime": 0, "outTransition": 0, "outTransitionTime": 0,
             "htmlContent": ""})",
         false, 0.0f, 0.0, Caption::None, "no anchor: nothing read"},
        {R"({"anchor": 1, "opacity": "half", "size": {}, "position": {}, "startTime": "1", "duration": 1e400,
             "inTransition": 7, "inTransitionTime": 0, "outTransition": 0, "outTransitionTime": 0,
             "htmlContent": 3})",
         true, 0.0f, 0.0, static_cast<Caption::Transition>(7),
         "wrong kinds read as defaults; unknown transitions are kept (and behave as None)"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // A fresh Caption for each case, so any member a case does not read must still hold its
        // default.
        Caption caption;
        EXPECT_EQ(caption.readFromNode(parse(c.record)), c.result);
        EXPECT_EQ(caption.opacity, c.opacity);
        EXPECT_EQ(caption.duration, c.duration);
        EXPECT_EQ(caption.inTransition, c.in);
    }
}

TEST(CaptionTest, AnyIntegerIsAnAnchor)
{
    // Files may hold any number: it is limited to 32 bits, not wrapped or converted undefined.
    Caption caption;
    // False, as the caption members are missing; the overlay part is read all the same.
    EXPECT_FALSE(caption.readFromNode(parse(R"({"anchor": 1e12, "opacity": 1, "size": {}, "position": {}})")));
    // 1e12 does not fit 32 bits and is expected to saturate to 2147483647, the largest 32-bit
    // signed value; the cast compares the number whatever the enum's underlying type.
    EXPECT_EQ(static_cast<long long>(caption.anchor), 2147483647LL);
}

} // namespace
} // namespace tamov
