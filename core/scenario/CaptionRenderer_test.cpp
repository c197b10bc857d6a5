#include "core/scenario/CaptionRenderer.h"

#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/OverlayLimits.h"
#include "core/scenario/ShowMotionSequence.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace tamov {
namespace {

/// Records every request as one line, in call order, as the page would receive the statements.
class RecordingOverlay : public HtmlOverlay {
public:
    void appendHtml(const char* html) override { calls.push_back(std::string("append ") + html); }
    void removeElement(const char* id) override { calls.push_back(std::string("remove ") + id); }
    void runScript(const char* script) override { calls.push_back(std::string("script ") + script); }
    float width() override { return pixelWidth; }
    float height() override { return 600.0f; }

    /// The calls since the last take, and forgets them.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    float pixelWidth = 1200.0f;
    std::vector<std::string> calls;
};

Caption timedCaption(double startTime, double duration, Caption::Transition in, double inTime, Caption::Transition out,
                     double outTime, float opacity)
{
    return Caption(WatermarkInfoEnums::TopLeft, opacity, glm::vec2(0.5f), glm::vec2(0.0f), startTime, duration, in,
                   inTime, out, outTime, "x");
}

struct OpacityCase {
    Caption caption;
    double time;
    double expected;
    const char* comment;
};

TEST(CaptionRendererTest, OpacityLaw)
{
    const Caption::Transition N = Caption::None, F = Caption::Fade;
    const double op = 0.8f; // the caption's opacity is a float: expectations use its exact value
    const double inf = std::numeric_limits<double>::infinity();
    const OpacityCase cases[] = {
        // No transitions, start 2, duration 4: full opacity from 2 to 6 inclusive.
        {timedCaption(2, 4, N, 1, N, 1, 0.8f), 1.999, 0.0, "before the start"},
        {timedCaption(2, 4, N, 1, N, 1, 0.8f), 2.0, op, "at the start"},
        {timedCaption(2, 4, N, 1, N, 1, 0.8f), 6.0, op, "at the end, inclusive"},
        {timedCaption(2, 4, N, 1, N, 1, 0.8f), 6.001, 0.0, "after the end"},
        // Both fades of 1 s on 4 s: linear in over [0, 1], out over [3, 4].
        {timedCaption(0, 4, F, 1, F, 1, 0.8f), 0.5, op * 0.5, "half way in: 0.4"},
        {timedCaption(0, 4, F, 1, F, 1, 0.8f), 2.0, op, "between the fades"},
        {timedCaption(0, 4, F, 1, F, 1, 0.8f), 3.5, op * 0.5, "half way out: 0.4"},
        {timedCaption(0, 4, F, 1, F, 1, 0.8f), 0.0, 0.0, "the first instant is transparent"},
        {timedCaption(0, 4, F, 1, F, 1, 0.8f), 4.0, 0.0, "and the last"},
        // Both fades of 3 s on 4 s overlap: scaled to 2 s each.
        {timedCaption(0, 4, F, 3, F, 3, 0.8f), 1.0, op / 2, "scaled in: 1 of 2 s"},
        {timedCaption(0, 4, F, 3, F, 3, 0.8f), 2.0, op, "the scaled fades meet at 2 s"},
        {timedCaption(0, 4, F, 3, F, 3, 0.8f), 3.0, op / 2, "scaled out: 1 of 2 s left"},
        // One fade only, limited to the caption's duration.
        {timedCaption(0, 4, F, 10, N, 0, 0.8f), 2.0, op * 2 / 4, "a 10 s fade in spans the whole 4 s"},
        {timedCaption(0, 4, F, 10, N, 0, 0.8f), 4.0, op, "and ends at full opacity"},
        {timedCaption(0, 4, F, 1, N, 1, 0.8f), 3.9, op, "no fade out without its transition"},
        {timedCaption(0, 4, N, 1, F, 1, 0.8f), 3.5, op * 0.5, "fade out only"},
        {timedCaption(0, 4, N, 1, F, 10, 0.8f), 1.0, op * 3 / 4, "a 10 s fade out spans the whole 4 s"},
        {timedCaption(0, 4, N, 1, F, 1, 0.8f), 0.0, op, "no fade in without its transition"},
        // Transitions other than Fade, and degenerate times.
        {timedCaption(0, 4, static_cast<Caption::Transition>(2), 1, N, 1, 0.8f), 0.5, op, "2 behaves as None"},
        {timedCaption(0, 4, F, 0, N, 0, 0.8f), 0.0, op, "a fade of 0 s: full at once, no division by 0"},
        {timedCaption(0, 4, F, 0, F, 0, 0.8f), 4.0, op, "both fades of 0 s"},
        {timedCaption(0, 4, F, -1, F, 1, 0.8f), 0.5, op, "a negative fade time: no fade in"},
        {timedCaption(0, -1, N, 0, N, 0, 0.8f), 0.0, 0.0, "a negative duration is never shown"},
        {timedCaption(0, 4, N, 0, N, 0, 0.8f), std::numeric_limits<double>::quiet_NaN(), 0.0,
         "a NaN time is outside the caption"},
        {timedCaption(0, 4, F, 1, N, 0, std::numeric_limits<float>::infinity()), 0.0, 0.0,
         "infinity times 0 is NaN, reported as hidden"},
        {timedCaption(0, inf, F, inf, F, inf, 0.8f), 1.0, 0.0, "an endless fade in stays at 0, never NaN"},
        {timedCaption(0, 4, N, 0, N, 0, std::numeric_limits<float>::infinity()), 2.0, 0.0,
         "an infinite opacity would reach the page as inf, which its script cannot run"},
    };
    for (const OpacityCase& c : cases) {
        SCOPED_TRACE(c.comment);
        EXPECT_DOUBLE_EQ(CaptionRenderer::Opacity(c.caption, c.time), c.expected);
    }
}

struct LayoutCase {
    int anchor;
    glm::vec2 position;
    int left, right, top, bottom, width, height;
    const char* vertical;
    const char* horizontal;
    int originX, originY;
    const char* comment;
};

TEST(CaptionRendererTest, AnchorLayout)
{
    const LayoutCase cases[] = {
        {8, {0.05f, 0.1f}, 0, 5, 0, 10, 95, 90, "bottom", "right", 100, 100, "bottom right, offset inwards"},
        {4, {0.25f, 0.5f}, 25, 0, 50, 0, 75, 50, "middle", "center", 50, 50, "centre: offsets from the left and top"},
        {0, {0.1f, 0.2f}, 10, 0, 20, 0, 90, 80, "top", "left", 0, 0, "top left"},
        {2, {0.1f, 0.2f}, 0, 10, 20, 0, 90, 80, "top", "right", 100, 0, "top right"},
        {6, {0.3f, 0.05f}, 30, 0, 0, 5, 70, 95, "bottom", "left", 0, 100, "bottom left"},
        {3, {0.0f, 0.0f}, 0, 0, 0, 0, 100, 100, "middle", "left", 0, 50, "middle left, no offset"},
        {9, {0.1f, 0.2f}, 10, 0, 20, 0, 90, 80, "top", "left", 0, 0, "an unknown anchor is top left"},
        {-1, {0.1f, 0.2f}, 10, 0, 20, 0, 90, 80, "top", "left", 0, 0, "so is a negative one"},
        {0,
         {0.29f, 0.999f},
         29,
         0,
         99,
         0,
         71,
         1,
         "top",
         "left",
         0,
         0,
         "0.29f * 100 is 29 in float (28.99999 in double); 99.9 truncates to 99"},
        {0,
         {-0.055f, 1e20f},
         -5,
         0,
         1000000000,
         0,
         105,
         -999999900,
         "top",
         "left",
         0,
         0,
         "truncated toward zero; absurd offsets limited, not overflowed"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.comment);
        Caption caption;
        caption.anchor = static_cast<WatermarkInfoEnums::Anchor>(c.anchor);
        caption.position = c.position;
        const CaptionRenderer::Layout layout = CaptionRenderer::LayoutOf(caption, 1200.0f);
        EXPECT_EQ(layout.left, c.left);
        EXPECT_EQ(layout.right, c.right);
        EXPECT_EQ(layout.top, c.top);
        EXPECT_EQ(layout.bottom, c.bottom);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_STREQ(layout.verticalAlign, c.vertical);
        EXPECT_STREQ(layout.horizontalAlign, c.horizontal);
        EXPECT_EQ(layout.originX, c.originX);
        EXPECT_EQ(layout.originY, c.originY);
    }
}

TEST(CaptionRendererTest, ScaleFollowsPluginWidth)
{
    Caption caption;
    caption.size = glm::vec2(0.5f, 0.1f);
    // 600 pixels is the width at which a caption of size 1 appears unscaled.
    EXPECT_EQ(CaptionRenderer::LayoutOf(caption, 1200.0f).scale, 1.0f);
    EXPECT_EQ(CaptionRenderer::LayoutOf(caption, 300.0f).scale, 0.25f);
    // 1200 * 3e38 overflows the float: the statement would say "inf", a name the page's script
    // does not know, and the rest of the frame's statements would not run.
    caption.size.x = 3e38f;
    EXPECT_EQ(CaptionRenderer::LayoutOf(caption, 1200.0f).scale, 0.0f);
}

// Two captions of one sequence, driven through creation, fading, a width change and removal.
class CaptionStatementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Caption 0: bottom right, fades in over 1 s from t = 1, lasts 2 s.
        sequence.captions.push_back(Caption(WatermarkInfoEnums::BottomRight, 1.0f, glm::vec2(0.5f, 0.2f),
                                            glm::vec2(0.05f, 0.1f), 1.0, 2.0, Caption::Fade, 1.0, Caption::None, 0.0,
                                            "Harbour"));
        // Caption 1: centred, half transparent, no transitions, from t = 0 for 10 s.
        sequence.captions.push_back(Caption(WatermarkInfoEnums::MiddleCenter, 0.5f, glm::vec2(0.25f, 0.2f),
                                            glm::vec2(0.25f, 0.5f), 0.0, 10.0, Caption::None, 0.0, Caption::None, 0.0,
                                            "Hello <b>world</b>"));
    }

    RecordingOverlay overlay;
    ShowMotionSequence sequence;
};

// The texts below are the page statements byte for byte, as the page's $ function receives them.
const char kRemoveAll[] = "script $('.caption').remove();";
const char kElement1[] =
    "append <div class='caption' id='sm_caption_1'><table style='pointer-events: none; position:absolute; "
    "width:  75%; height: 50%; left: 25%; right: 0%; top: 50%; bottom: 0%; '><tr><td "
    "style='vertical-align:middle;' align='center' ><div class='canvas-overlay' id='sm_caption_content_1' "
    "style='opacity:0.5;filter:alpha(opacity=50);' >Hello <b>world</b></div></td></tr></table></div>";

TEST_F(CaptionStatementsTest, CreateFadeRemoveAndRecreateOnResize)
{
    CaptionRenderer renderer(&overlay);
    renderer.resetContent(&sequence);
    EXPECT_EQ(overlay.take(), std::vector<std::string>{kRemoveAll});

    // t = 0: caption 0 has not begun; caption 1 appears at 1200 * 0.25 / 600 = 0.5 scale.
    renderer.updateOpacityAndLayout(0.0);
    EXPECT_EQ(overlay.take(), (std::vector<std::string>{
                                  kElement1,
                                  "script $('#sm_caption_content_1').transform({scale: [0.500000, 0.500000], "
                                  "origin: ['50%', '50%']});",
                              }));

    // t = 1 + 1/3: caption 0 is a third faded in; opacity is written with 6 significant digits.
    renderer.updateOpacityAndLayout(1.0 + 1.0 / 3.0);
    EXPECT_EQ(overlay.take(),
              (std::vector<std::string>{
                  "append <div class='caption' id='sm_caption_0'><table style='pointer-events: none; "
                  "position:absolute; width:  95%; height: 90%; left: 0%; right: 5%; top: 0%; bottom: 10%; "
                  "'><tr><td style='vertical-align:bottom;' align='right' ><div class='canvas-overlay' "
                  "id='sm_caption_content_0' style='opacity:0.333333;filter:alpha(opacity=33.3333);' "
                  ">Harbour</div></td></tr></table></div>",
                  "script $('#sm_caption_content_0').transform({scale: [1.000000, 1.000000], "
                  "origin: ['100%', '100%']});",
                  "script $('#sm_caption_content_1').fadeTo(0, 0.5);",
              }));

    // t = 1.75: both exist; only their opacity is updated.
    renderer.updateOpacityAndLayout(1.75);
    EXPECT_EQ(overlay.take(), (std::vector<std::string>{
                                  "script $('#sm_caption_content_0').fadeTo(0, 0.75);",
                                  "script $('#sm_caption_content_1').fadeTo(0, 0.5);",
                              }));

    // The plug-in area shrinks to 600 px: everything is removed and the visible captions are
    // re-created at the new scale in the same update.
    overlay.pixelWidth = 600.0f;
    renderer.updateOpacityAndLayout(2.0);
    EXPECT_EQ(overlay.take(),
              (std::vector<std::string>{
                  kRemoveAll,
                  "append <div class='caption' id='sm_caption_0'><table style='pointer-events: none; "
                  "position:absolute; width:  95%; height: 90%; left: 0%; right: 5%; top: 0%; bottom: 10%; "
                  "'><tr><td style='vertical-align:bottom;' align='right' ><div class='canvas-overlay' "
                  "id='sm_caption_content_0' style='opacity:1;filter:alpha(opacity=100);' "
                  ">Harbour</div></td></tr></table></div>",
                  // One statement in two pieces, as in the element above.
                  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                  "script $('#sm_caption_content_0').transform({scale: [0.500000, 0.500000], "
                  "origin: ['100%', '100%']});",
                  kElement1,
                  "script $('#sm_caption_content_1').transform({scale: [0.250000, 0.250000], "
                  "origin: ['50%', '50%']});",
              }));

    // t = 3.5: caption 0 is over and its element goes; once gone, nothing more is said about it.
    renderer.updateOpacityAndLayout(3.5);
    EXPECT_EQ(overlay.take(), (std::vector<std::string>{
                                  "remove sm_caption_0",
                                  "script $('#sm_caption_content_1').fadeTo(0, 0.5);",
                              }));
    renderer.updateOpacityAndLayout(3.6);
    EXPECT_EQ(overlay.take(), (std::vector<std::string>{"script $('#sm_caption_content_1').fadeTo(0, 0.5);"}));

    // Detached: everything is removed and later updates say nothing.
    renderer.resetContent(nullptr);
    renderer.updateOpacityAndLayout(4.0);
    EXPECT_EQ(overlay.take(), std::vector<std::string>{kRemoveAll});
}

TEST_F(CaptionStatementsTest, FirstUpdateAfterConstructionDoesNotReset)
{
    // The width is taken at construction: an unchanged width must not remove all captions.
    CaptionRenderer renderer(&overlay);
    renderer.updateOpacityAndLayout(0.0);
    EXPECT_TRUE(overlay.take().empty()); // no sequence yet
    renderer.resetContent(&sequence);
    overlay.take();
    renderer.updateOpacityAndLayout(0.0);
    const std::vector<std::string> calls = overlay.take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], kElement1);
}

// A host may run with a locale whose decimal separator is a comma; the page still needs points.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\1"; }
};

TEST_F(CaptionStatementsTest, NumbersIgnoreTheGlobalLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    CaptionRenderer renderer(&overlay);
    renderer.resetContent(&sequence);
    renderer.updateOpacityAndLayout(0.0);
    renderer.updateOpacityAndLayout(0.5);
    std::locale::global(previous);
    const std::vector<std::string> calls = overlay.take();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], kElement1);
    EXPECT_EQ(calls[2], "script $('#sm_caption_content_1').transform({scale: [0.500000, 0.500000], "
                        "origin: ['50%', '50%']});");
    EXPECT_EQ(calls[3], "script $('#sm_caption_content_1').fadeTo(0, 0.5);");
}

TEST_F(CaptionStatementsTest, CaptionsAddedAfterResetAreHandled)
{
    // The flags were sized at resetContent; a longer caption list must not be read past them.
    CaptionRenderer renderer(&overlay);
    ShowMotionSequence shorter;
    shorter.captions.push_back(sequence.captions[1]);
    renderer.resetContent(&shorter);
    shorter.captions.push_back(sequence.captions[1]);
    overlay.take();
    renderer.updateOpacityAndLayout(0.0);
    const std::vector<std::string> calls = overlay.take();
    ASSERT_EQ(calls.size(), 4u); // both captions created, element and transform each
    EXPECT_EQ(calls[2].find("append <div class='caption' id='sm_caption_1'>"), 0u);
}

TEST_F(CaptionStatementsTest, AtMostSoManyCaptionsAtOnceTheirContentCut)
{
    // 40 captions at once, each with content far over the cap: the first 16 are created, and a
    // place freed by one that ends goes to the next.
    ShowMotionSequence crowded;
    const std::string huge(3 * OverlayLimits::MaxContentBytes, 'w');
    for (int i = 0; i < 40; ++i) {
        Caption caption = timedCaption(0, i == 0 ? 1 : 10, Caption::None, 0, Caption::None, 0, 1.0f);
        caption.htmlContent = huge;
        crowded.captions.push_back(caption);
    }
    CaptionRenderer renderer(&overlay);
    renderer.resetContent(&crowded);
    overlay.take();
    auto appended = [&] {
        std::vector<std::string> ids;
        for (const std::string& call : overlay.take()) {
            if (call.rfind("append ", 0) != 0)
                continue;
            EXPECT_LT(call.size(), OverlayLimits::MaxContentBytes + 1024);
            const std::string::size_type at = call.find("id='") + 4;
            ids.push_back(call.substr(at, call.find('\'', at) - at));
        }
        return ids;
    };
    renderer.updateOpacityAndLayout(0.5);
    const std::vector<std::string> created = appended();
    ASSERT_EQ(OverlayLimits::MaxCaptionsShown, created.size());
    EXPECT_EQ("sm_caption_15", created.back());
    renderer.updateOpacityAndLayout(2.0); // caption 0 has ended
    EXPECT_EQ(std::vector<std::string>{"sm_caption_16"}, appended());
}

TEST(CaptionRendererTest, WithoutOverlayNothingHappens)
{
    ShowMotionSequence sequence;
    sequence.captions.push_back(timedCaption(0, 4, Caption::None, 0, Caption::None, 0, 1.0f));
    CaptionRenderer renderer(nullptr);
    renderer.resetContent(&sequence);
    renderer.updateOpacityAndLayout(1.0);
    CaptionRenderer copy(renderer);
    copy.updateOpacityAndLayout(2.0);
    SUCCEED(); // reaching here without touching a null overlay is the point
}

} // namespace
} // namespace tamov
