#include "vis/annotation/AnnotationCache.h"

#include "core/scenario/OverlayLimits.h"
#include "vis/annotation/Annotation.h"
#include "vis/annotation/AnnotationTestSupport.h"

#include <string>
#include <vector>

namespace tamov {
namespace {

using testing::AnnotationCacheTest;
using testing::annotationFile;
using testing::annotationJson;
using Calls = std::vector<std::string>;

const std::string kSpan = "<span class='annotationBg' style='display: inline-block; padding:10px;'>";

// Straight ahead, nx = ny = 0 in the 1000 x 800 page: px = 1000 x 0.5 = 500 and py = 800 x 0.5 =
// 400; nx is not below 0 (right: 1000 - 500) and neither is ny = -0 (bottom: 800 - 400).
const std::string kCentre = "position:absolute; right:500px; bottom:400px;";

TEST_F(AnnotationCacheTest, ProximityAddsTheElementAndMovingAwayRemovesIt)
{
    load({{"pois_0_0.json", annotationFile({annotationJson(3, 17, 0, 99.5f, 0, "Station", 100)})}});

    EXPECT_EQ(Calls({"append <div id='annotation_17' class='canvas-overlay' style='" + kCentre + "'>" + kSpan +
                     "Station</span></div>"}),
              frame({"pois_0_0.json"}))
        << "distance 99.5 is within the proximity of 100";
    EXPECT_EQ(Calls({"script $('#annotation_17').attr('style','" + kCentre + "');"}), frame({"pois_0_0.json"}))
        << "a shown element is restyled every frame";

    camera.setEye(glm::vec3(0.0f, -1.5f, 0.0f)); // now 101 away
    EXPECT_EQ(Calls({"script $('#annotation_17').remove();"}), frame({"pois_0_0.json"}));
    EXPECT_EQ(Calls(), frame({"pois_0_0.json"})) << "the page is not touched for a hidden annotation";
    EXPECT_EQ("", log.text());
}

// Reduces the calls to "<what> <feature ID>" to compare their order.
std::vector<std::string> summary(const Calls& calls)
{
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        const std::string::size_type id = call.find("annotation_") + 11;
        const std::string number = call.substr(id, call.find('\'', id) - id);
        if (call.rfind("append ", 0) == 0)
            out.push_back("add " + number);
        else if (call.find(".remove();") != std::string::npos)
            out.push_back("remove " + number);
        else
            out.push_back("style " + number);
    }
    return out;
}

TEST_F(AnnotationCacheTest, ChangesRunRemovedKeptAddedEachInAscendingUnsignedOrder)
{
    load({{"a.json",
           annotationFile({annotationJson(1, 9, 0, 50, 0, "nine", 100), annotationJson(1, 2, 0, 50, 0, "two", 100)})},
          {"b.json",
           annotationFile(
               {annotationJson(1, 30, 0, 50, 0, "thirty", 100), annotationJson(1, -1, 0, 50, 0, "minus one", 100),
                annotationJson(1, 9, 0, 50, 0, "nine", 100), annotationJson(1, 4, 0, 50, 0, "four", 100)})}});

    EXPECT_EQ(Calls({"add 2", "add 9"}), summary(frame({"a.json"})));
    // -1 is the largest ID as an unsigned number: it comes after 30, not before 4.
    EXPECT_EQ(Calls({"remove 2", "style 9", "add 4", "add 30", "add 18446744073709551615"}),
              summary(frame({"b.json"})));
}

TEST_F(AnnotationCacheTest, AMinusOneFeatureIdIsWrittenUnsigned)
{
    load({{"t.json", annotationFile({annotationJson(-1, -1, 0, 50, 0, "x", 100)})}});
    const Calls added = frame({"t.json"});
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ(0u, added[0].find("append <div id='annotation_18446744073709551615' class='canvas-overlay'")) << added[0];
    camera.setLookAt(glm::vec3(0.0f, -1.0f, 0.0f)); // turned away: out of view
    EXPECT_EQ(Calls({"script $('#annotation_18446744073709551615').remove();"}), frame({"t.json"}));
}

struct ContentCase {
    const char* what;
    const char* content;
    std::string inside; // what the element holds
};

class AnnotationContentTest : public AnnotationCacheTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(AnnotationContentTest, PlainTextIsWrappedAndHtmlIsNot)
{
    load({{"t.json", annotationFile({annotationJson(1, 5, 0, 10, 0, GetParam().content, 100)})}});
    EXPECT_EQ(Calls({"append <div id='annotation_5' class='canvas-overlay' style='" + kCentre + "'>" +
                     GetParam().inside + "</div>"}),
              frame({"t.json"}));
}

INSTANTIATE_TEST_SUITE_P(Contents, AnnotationContentTest,
                         ::testing::Values(
                             // Plain text gets the background span.
                             ContentCase{"text", "Main station", kSpan + "Main station</span>"},
                             // A fragment starting with '<' is inserted as it is.
                             ContentCase{"html", "<b>HQ</b>", "<b>HQ</b>"},
                             // Empty content still gets the span (and must not be read past its end).
                             ContentCase{"empty", "", kSpan + "</span>"},
                             // Only the very first character decides: a space before the tag makes it text.
                             ContentCase{"leading_space", " <b>HQ</b>", kSpan + " <b>HQ</b></span>"}),
                         [](const ::testing::TestParamInfo<ContentCase>& info) {
                             return std::string(info.param.what);
                         });

struct StyleCase {
    const char* what;
    float width, height;
    glm::vec3 position;
    const char* style;
};

class AnnotationStyleTest : public AnnotationCacheTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(AnnotationStyleTest, AnchorsAtTheNearerEdges)
{
    // An identity view-projection: a position is its own normalised device coordinate, with
    // nx = x and ny = -y; the frustum is the cube from -1 to 1 and the eye is at the origin.
    Camera flat;
    flat.setViewProj(glm::mat4(1.0f));
    page.pageWidth = GetParam().width;
    page.pageHeight = GetParam().height;
    const glm::vec3 p = GetParam().position;
    load({{"t.json", annotationFile({annotationJson(1, 5, p.x, p.y, p.z, "x", 10)})}});
    EXPECT_EQ(Calls({"append <div id='annotation_5' class='canvas-overlay' style='" + std::string(GetParam().style) +
                     "'>" + kSpan + "x</span></div>"}),
              frame({"t.json"}, flat));
}

INSTANTIATE_TEST_SUITE_P(
    Positions, AnnotationStyleTest,
    ::testing::Values(
        // The worked example: nx = -0.5, ny = 0.5 in 1000 x 800 gives left 250, bottom 800 - 600.
        StyleCase{"left_bottom", 1000, 800, {-0.5f, -0.5f, 0}, "position:absolute; left:250px; bottom:200px;"},
        // The mirror image: px = 750 gives right 1000 - 750, py = 200 gives top 200.
        StyleCase{"right_top", 1000, 800, {0.5f, 0.5f, 0}, "position:absolute; right:250px; top:200px;"},
        // Right and bottom are written as floats: 1000.5 - 750 keeps its fraction.
        StyleCase{"fractional_right", 1000.5f, 800, {0.5f, 0.5f, 0}, "position:absolute; right:250.5px; top:200px;"},
        // Left and top are truncated, not rounded: 1000 x 0.6667 / 2 = 333.35 and 800 x 0.6667 / 2
        // = 266.68.
        StyleCase{"truncated", 1000, 800, {-0.3333f, 0.3333f, 0}, "position:absolute; left:333px; top:266px;"}),
    [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.what); });

TEST_F(AnnotationCacheTest, TwoAnnotationsOfOneFeatureShareOneElementTheLaterWins)
{
    Camera flat;
    flat.setViewProj(glm::mat4(1.0f));
    load({{"t.json", annotationFile({annotationJson(3, 5, -0.5f, -0.5f, 0, "First", 10),
                                     annotationJson(3, 5, 0.5f, 0.5f, 0, "Second", 10)})}});
    // Position as in the style table's right_top case.
    EXPECT_EQ(Calls({"append <div id='annotation_5' class='canvas-overlay' style='position:absolute; right:250px; "
                     "top:200px;'>" +
                     kSpan + "Second</span></div>"}),
              frame({"t.json"}, flat));
}

// Three features of class 1 straight ahead: 10 with proximity 0 (shown only when selected), 11
// with proximity 50 at distance 20, 12 with proximity 100 at distance 30.
struct SelectionCase {
    const char* what;
    FeatureInfo selection;
    std::set<std::string> shown;
    FeatureInfo highlight;
};

class AnnotationSelectionTest : public AnnotationCacheTest, public ::testing::WithParamInterface<SelectionCase> {
protected:
    void SetUp() override
    {
        AnnotationCacheTest::SetUp();
        load({{"t.json",
               annotationFile({annotationJson(1, 10, 0, 50, 0, "ten", 0), annotationJson(1, 11, 0, 20, 0, "eleven", 50),
                               annotationJson(1, 12, 0, 30, 0, "twelve", 100)})}});
    }
};

TEST_P(AnnotationSelectionTest, ShowsTheSelectedAnnotationAloneOrAllNearOnes)
{
    frame({"t.json"});
    EXPECT_EQ(std::set<std::string>({"annotation_11", "annotation_12"}), page.elements) << "normal mode";
    // Highlighted first, so every case also shows whether the highlight is cleared again.
    cache->select(FeatureInfo(1, 10));
    frame({"t.json"});
    ASSERT_EQ(FeatureInfo(1, 10), cache->highlighted());

    cache->select(GetParam().selection);
    frame({"t.json"});
    EXPECT_EQ(GetParam().shown, page.elements);
    EXPECT_EQ(GetParam().highlight, cache->highlighted());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, AnnotationSelectionTest,
    ::testing::Values(
        // Proximity 0 is never near enough, but selected it shows alone and highlights its feature.
        SelectionCase{"proximity_zero", FeatureInfo(1, 10), {"annotation_10"}, FeatureInfo(1, 10)},
        // A selected annotation with a proximity shows alone and clears the highlight.
        SelectionCase{"proximity_fifty", FeatureInfo(1, 11), {"annotation_11"}, FeatureInfo()},
        // A feature without annotation in the frame leaves the normal mode.
        SelectionCase{"no_annotation", FeatureInfo(1, 99), {"annotation_11", "annotation_12"}, FeatureInfo()},
        // Both IDs must match: the same feature ID of another class is another feature.
        SelectionCase{"other_class", FeatureInfo(2, 10), {"annotation_11", "annotation_12"}, FeatureInfo()},
        // Selecting none is the normal mode.
        SelectionCase{"none", FeatureInfo(), {"annotation_11", "annotation_12"}, FeatureInfo()}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.what); });

TEST_F(AnnotationCacheTest, SelectionModeLastsOnlyWhileTheFrameHasTheSelectedAnnotation)
{
    load({{"a.json", annotationFile({annotationJson(1, 10, 0, 50, 0, "ten", 0)})},
          {"b.json", annotationFile({annotationJson(1, 11, 0, 20, 0, "eleven", 50)})}});
    frame({"a.json", "b.json"});
    cache->select(FeatureInfo(1, 10));
    frame({"a.json", "b.json"});
    EXPECT_EQ(std::set<std::string>({"annotation_10"}), page.elements);

    // The selected feature's tile is no longer shown: back to the normal mode by itself, rather
    // than a page without any annotation.
    frame({"b.json"});
    EXPECT_EQ(std::set<std::string>({"annotation_11"}), page.elements);

    // The selection itself persists.
    frame({"a.json", "b.json"});
    EXPECT_EQ(std::set<std::string>({"annotation_10"}), page.elements);
}

TEST_F(AnnotationCacheTest, HighlightStaysThroughAFrameWithNothingInView)
{
    load({{"t.json", annotationFile({annotationJson(1, 10, 0, 50, 0, "ten", 0)})}});
    frame({"t.json"});
    cache->select(FeatureInfo(1, 10));
    frame({"t.json"});
    ASSERT_EQ(FeatureInfo(1, 10), cache->highlighted());

    camera.setLookAt(glm::vec3(0.0f, -1.0f, 0.0f)); // turned away
    EXPECT_EQ(Calls({"script $('#annotation_10').remove();"}), frame({"t.json"}));
    EXPECT_EQ(FeatureInfo(1, 10), cache->highlighted());
}

TEST_F(AnnotationCacheTest, RemoveAllEmptiesThePageAndForgetsSelectionAndTiles)
{
    load({{"t.json", annotationFile(
                         {annotationJson(1, 10, 0, 50, 0, "ten", 0), annotationJson(1, 11, 0, 20, 0, "eleven", 50)})}});
    frame({"t.json"});
    cache->select(FeatureInfo(1, 10));
    frame({"t.json"});
    ASSERT_EQ(FeatureInfo(1, 10), cache->highlighted());

    cache->removeAll();
    // One statement per annotation of the frame, shown or not.
    EXPECT_EQ(Calls({"script $('#annotation_10').remove();", "script $('#annotation_11').remove();"}), page.take());
    EXPECT_TRUE(page.elements.empty());
    EXPECT_EQ(FeatureInfo(), cache->highlighted());
    EXPECT_EQ(0u, cache->itemCount());

    // The tile is made again and its file read again; without a selection 11 shows.
    const int requests = queue.requestCount();
    cache->show("t.json");
    settle();
    EXPECT_EQ(requests + 1, queue.requestCount());
    frame({"t.json"});
    EXPECT_EQ(std::set<std::string>({"annotation_11"}), page.elements);
}

TEST_F(AnnotationCacheTest, RemoveAllBetweenBeginFrameAndLayoutLeavesNoElementBehind)
{
    load({{"t.json", annotationFile({annotationJson(1, 11, 0, 20, 0, "eleven", 50)})}});
    frame({"t.json"});
    ASSERT_EQ(std::set<std::string>({"annotation_11"}), page.elements);
    cache->beginFrame(); // this frame's list is empty now
    cache->removeAll();
    EXPECT_TRUE(page.elements.empty());
}

TEST_F(AnnotationCacheTest, WithoutOverlayNothingIsWritten)
{
    AnnotationCache silent(processor.get(), nullptr, log);
    queue.addFile("t.json", testing::bytes(annotationFile({annotationJson(1, 11, 0, 20, 0, "eleven", 50)})));
    silent.show("t.json");
    settle();
    silent.beginFrame();
    silent.show("t.json");
    ASSERT_EQ(1u, silent.getFrameAnnotations().size());
    silent.layout(&camera);
    silent.select(FeatureInfo(1, 11));
    silent.layout(&camera);
    silent.removeAll();
    EXPECT_EQ(FeatureInfo(), silent.highlighted());
    EXPECT_TRUE(page.calls.empty());
}

struct FileCase {
    const char* what;
    enum { Missing, Empty, Text } kind;
    const char* text;
    const char* message;
};

class AnnotationFileTest : public AnnotationCacheTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(AnnotationFileTest, ABadFileGivesATileWithoutAnnotations)
{
    if (GetParam().kind == FileCase::Empty)
        queue.addEmpty("bad.json");
    else if (GetParam().kind == FileCase::Text)
        queue.addFile("bad.json", testing::bytes(GetParam().text));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Calls(), frame({"bad.json"}));
        EXPECT_TRUE(cache->getFrameAnnotations().empty());
        settle();
    }
    EXPECT_EQ(GetParam().message, log.text());
    EXPECT_EQ(1, queue.requestCount()) << "a failed file is not requested again";
}

INSTANTIATE_TEST_SUITE_P(Files, AnnotationFileTest,
                         ::testing::Values(
                             // No such file: reported once, however often the tile is shown.
                             FileCase{"missing", FileCase::Missing, "", "Annotation unpacking failed: bad.json\n"},
                             // A file that ends without data: reported once too.
                             FileCase{"unreadable", FileCase::Empty, "", "Annotation unpacking failed: bad.json\n"},
                             // Not JSON: the tile just has nothing, without a message.
                             FileCase{"not_json", FileCase::Text, "{\"Annotations\":[{\"ClassID\":1,", ""},
                             // JSON without the member: nothing, silently.
                             FileCase{"no_annotations", FileCase::Text, "{\"Labels\":[]}", ""}),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.what); });

TEST_F(AnnotationCacheTest, ATileDroppedWhileItsFileIsParsedIsNeverWritten)
{
    // The worker fills the tile's list; a tile destroyed meanwhile must not be written to. Files
    // big enough that dropping the tile often falls inside the parse (ASan reports a write into
    // the destroyed list if it ever happens).
    std::vector<std::string> records;
    for (int i = 0; i < 2000; ++i)
        records.push_back(annotationJson(1, i, 0, 50, 0, "label", 100));
    const std::string file = annotationFile(records);
    for (int round = 0; round < 60; ++round) {
        const std::string name = "t" + std::to_string(round) + ".json";
        queue.addFile(name, testing::bytes(file));
        cache->show(name.c_str());
        processor->sort(); // requested, and the worker starts on it
        std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 10)));
        cache->removeAll();
    }
    settle();
    EXPECT_EQ("", log.text());
}

TEST_F(AnnotationCacheTest, OnlyTheNearestAnnotationsAreShownAndTheTileCountsItsBytes)
{
    // 200 annotations in a row straight ahead, feature i at distance 10 + i, all within reach; the
    // IDs run against the distance so that order by ID is not order by distance.
    std::vector<std::string> records;
    const int count = 200;
    for (int i = 0; i < count; ++i)
        records.push_back(annotationJson(1, 1000 - i, 0, 10.0f + i, 0, "x", 500));
    load({{"pois_0_0.json", annotationFile(records)}});
    frame({"pois_0_0.json"});
    ASSERT_EQ(OverlayLimits::MaxAnnotationsShown, page.elements.size());
    for (int i = 0; i < static_cast<int>(OverlayLimits::MaxAnnotationsShown); ++i)
        EXPECT_EQ(1u, page.elements.count("annotation_" + std::to_string(1000 - i))) << "distance " << 10 + i;
    EXPECT_GE(cache->memSize(), count * sizeof(Annotation)) << "the tile's annotations count against the budget";

    // Over the budget and not shown in this frame: the tile goes.
    cache->incFrame();
    EXPECT_TRUE(cache->reduce(0));
    EXPECT_EQ(0u, cache->itemCount());
}

TEST(AnnotationContent, IsCutAtACharacterBoundary)
{
    // "é" is two bytes: a cut inside it leaves the whole character out.
    std::string text(OverlayLimits::MaxContentBytes - 1, 'a');
    text += "\xC3\xA9 and more";
    const std::string file = annotationFile({annotationJson(1, 2, 0, 0, 0, text, 10)});
    std::vector<Annotation> list;
    ASSERT_TRUE(Annotation::ReadFile(file.data(), file.size(), list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(std::string(OverlayLimits::MaxContentBytes - 1, 'a'), list[0].content);
}

} // namespace
} // namespace tamov
