/*
 * Tests of Watermark: reading records with members missing or of the wrong type, IsActive on
 * assorted nodes, and a write-then-read round trip. The read cases form a table that checks the
 * result, originalSize and whether the Overlay part was taken.
 */
#include "core/scenario/Watermark.h"

#include "core/json/JsonNode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tamov {
namespace {

JsonNode parse(const std::string& text)
{
    std::istringstream in(text);
    return JsonNode::Read(in);
}

// Overlay members shared by the read cases: anchor 5 is MiddleRight, and the sizes and positions
// are powers of two, exact in float.
const char kOverlayMembers[] = R"("anchor": 5, "opacity": 0.5, "size": {"X": 0.25, "Y": 0.5},
                                  "position": {"X": 0.125, "Y": 0.0625})";

struct ReadCase {
    std::string record;
    bool result;
    glm::vec2 originalSize;
    bool overlayRead;
    const char* comment;
};

TEST(WatermarkTest, ReadFromNode)
{
    const std::string o = kOverlayMembers;
    const std::string rest = R"("name": "n", "imagePath": "p")";
    const ReadCase cases[] = {
        {"{" + o + "," + rest + R"(, "active": true, "originalSize": {"X": 64, "Y": 32}})",
         true,
         {64.0f, 32.0f},
         true,
         "complete"},
        {"{" + o + "," + rest + R"(, "active": true})",
         false,
         {-1.0f, -1.0f},
         true,
         "no originalSize: marked (-1, -1), overlay part kept"},
        {"{" + o + R"(, "name": "n", "active": true, "originalSize": {"X": 1, "Y": 1}})",
         false,
         {-1.0f, -1.0f},
         true,
         "no imagePath"},
        {"{" + rest + R"(, "active": true, "originalSize": {"X": 1, "Y": 1}})",
         false,
         {-1.0f, -1.0f},
         false,
         "no overlay members: nothing of the overlay is read"},
        {"{" + o + "," + rest + R"(, "active": true, "originalSize": {"X": "64"}})",
         true,
         {0.0f, 0.0f},
         true,
         "unusable or missing coordinates read as 0"},
        {"[1, 2]", false, {-1.0f, -1.0f}, false, "not an object"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // A fresh default watermark per case, so its fields show only what that one read set.
        Watermark w;
        EXPECT_EQ(w.readFromNode(parse(c.record)), c.result);
        EXPECT_EQ(w.originalSize, c.originalSize);
        // TopLeft and position (0, 0) are the default watermark's values, left in place when the
        // overlay part is not read.
        EXPECT_EQ(w.anchor, c.overlayRead ? WatermarkInfoEnums::MiddleRight : WatermarkInfoEnums::TopLeft);
        EXPECT_EQ(w.position, c.overlayRead ? glm::vec2(0.125f, 0.0625f) : glm::vec2(0.0f));
    }
}

struct ActiveCase {
    const char* record;
    bool active;
    const char* comment;
};

TEST(WatermarkTest, IsActive)
{
    const ActiveCase cases[] = {
        {R"({"active": true})", true, "switched on"},
        {R"({"active": false})", false, "switched off"},
        {R"({})", false, "missing"},
        {R"({"active": "true"})", false, "a string is not the boolean"},
        {R"({"active": 1})", false, "nor is a number"},
        {R"([true])", false, "an array has no members"},
    };
    for (const ActiveCase& c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_EQ(Watermark::IsActive(parse(c.record)), c.active);
    }
    // A null node has no members, so it reads as inactive.
    EXPECT_FALSE(Watermark::IsActive(JsonNode::Null()));
}

TEST(WatermarkTest, WriteThenRead)
{
    // Values exact in float and in 15 decimal digits, so the text form cannot blur them.
    const Watermark w("Logo", true, "wm/logo", WatermarkInfoEnums::BottomLeft, 0.75f, glm::vec2(0.25f, 0.125f),
                      glm::vec2(0.03125f, 0.5f), glm::vec2(512.0f, 256.0f));
    JsonNode node;
    w.writeToNode(node);
    std::ostringstream text;
    node.write(text);

    Watermark back;
    // The read must succeed, which needs writeToNode to emit every member that readFromNode
    // requires.
    ASSERT_TRUE(back.readFromNode(parse(text.str())));
    EXPECT_EQ(back.name, "Logo");
    EXPECT_EQ(back.imagePath, "wm/logo");
    EXPECT_EQ(back.anchor, WatermarkInfoEnums::BottomLeft);
    EXPECT_EQ(back.opacity, 0.75f);
    EXPECT_EQ(back.size, glm::vec2(0.25f, 0.125f));
    EXPECT_EQ(back.position, glm::vec2(0.03125f, 0.5f));
    EXPECT_EQ(back.originalSize, glm::vec2(512.0f, 256.0f));
    EXPECT_TRUE(back.active);
    // 6 is BottomLeft's value in WatermarkInfoEnums::Anchor.
    EXPECT_EQ(static_cast<double>(node["anchor"]), 6.0); // the anchor is stored as its number
}

} // namespace
} // namespace tamov
