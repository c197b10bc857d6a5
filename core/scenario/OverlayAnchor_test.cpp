#include "core/scenario/OverlayAnchor.h"

#include "core/scenario/Caption.h"
#include "core/scenario/CaptionRenderer.h"

#include <gtest/gtest.h>

namespace tamov {
namespace {

// Captions (page elements) and watermarks (sprites) are laid out by the same anchor sides: a
// caption's alignment and the edge its offset counts from must match where a watermark of the
// same anchor and offset lands.
TEST(OverlayAnchorTest, CaptionsAndWatermarksKeepToTheSameSides)
{
    struct Case {
        int anchor;
        AnchorSide horizontal, vertical;
        const char* horizontalAlign;
        const char* verticalAlign;
        // A 0.2 x 0.4 watermark offset by (0.1, 0.2): its left and its bottom edge.
        float left, bottom;
    };
    const AnchorSide S = AnchorSide::Start, M = AnchorSide::Middle, E = AnchorSide::End;
    const Case cases[] = {
        {0, S, S, "left", "top", 0.1f, 0.4f},
        {1, M, S, "center", "top", 0.5f, 0.4f},
        {2, E, S, "right", "top", 0.7f, 0.4f},
        {3, S, M, "left", "middle", 0.1f, 0.1f},
        {4, M, M, "center", "middle", 0.5f, 0.1f},
        {5, E, M, "right", "middle", 0.7f, 0.1f},
        {6, S, E, "left", "bottom", 0.1f, 0.2f},
        {7, M, E, "center", "bottom", 0.5f, 0.2f},
        {8, E, E, "right", "bottom", 0.7f, 0.2f},
        // Values outside the enumeration are the top left for both.
        {9, S, S, "left", "top", 0.1f, 0.4f},
        {-1, S, S, "left", "top", 0.1f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        const auto anchor = static_cast<WatermarkInfoEnums::Anchor>(c.anchor);
        const AnchorSides sides = sidesOf(anchor);
        EXPECT_EQ(c.horizontal, sides.horizontal);
        EXPECT_EQ(c.vertical, sides.vertical);

        Caption caption;
        caption.anchor = anchor;
        caption.position = glm::vec2(0.1f, 0.2f);
        const CaptionRenderer::Layout layout = CaptionRenderer::LayoutOf(caption, 600.0f);
        EXPECT_STREQ(c.horizontalAlign, layout.horizontalAlign);
        EXPECT_STREQ(c.verticalAlign, layout.verticalAlign);
        // The offset counts from the right or the bottom edge only for the end sides.
        EXPECT_EQ(c.horizontal == E ? 10 : 0, layout.right);
        EXPECT_EQ(c.vertical == E ? 20 : 0, layout.bottom);

        EXPECT_NEAR(c.left, place(sides.horizontal, 0.1f, 0.2f).start, 1e-6f);
        EXPECT_NEAR(c.bottom, place(sides.vertical, 0.2f, 0.4f).end, 1e-6f);
    }
}

} // namespace
} // namespace tamov
