/*
 * Exercises ShowMotionManager by parsing JSON text into nodes, reading them at different
 * description versions and checking the resulting sequences, shots, samples and captions. The
 * tests cover sample counts per version, the order of fields within a sample, fading-colour
 * conversion, required and optional members, and round trips through writeToNode and text. They
 * also check that a write replaces old content, that copies are deep, that bad shots are dropped
 * or read with defaults, and that a large flight is read completely. Error output goes to a
 * CaptureLogger, so tests can require silence or an exact message.
 */
#include "core/scenario/ShowMotionManager.h"
#include "core/testing/CaptureLogger.h"

#include "core/base/Logger.h"
#include "core/json/JsonNode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace tamov {
namespace {

// Parses with the same JsonNode::Read used for description files, so the tests see the nodes a
// loaded description would hold.
JsonNode parse(const std::string& text)
{
    std::istringstream in(text);
    return JsonNode::Read(in);
}

/// count numbers 1, 2, 3, ... as a JSON array.
std::string numbers(unsigned int count)
{
    // Example: numbers(3) gives "[1,2,3]" and numbers(0) gives "[]". Each value is its position
    // plus one, so an expected sample field names the number it came from.
    std::string text = "[";
    for (unsigned int i = 1; i <= count; ++i)
        text += (i > 1 ? "," : "") + std::to_string(i);
    return text + "]";
}

std::string showMotionWithSamples(const std::string& samples)
{
    // One sequence with one shot at rate 0.5, with both sets of required members present; only the
    // samples text varies.
    return R"([{"keyFramePreview": "s.jpg", "label": "Tour", "shots": [
                 {"keyFramePreview": "a.jpg", "label": "A", "samplingRate": 0.5, "samples": )" +
           samples + "}]}]";
}

using tamov::testing::CaptureLogger;

class ShowMotionManagerTest : public ::testing::Test {
protected:
    /// The only shot of the only sequence, or null.
    const ShowMotionShot* onlyShot() const
    {
        // Null when the sequence was dropped or does not hold exactly one shot, which is why
        // callers assert it is non-null before use.
        const ShowMotionSequence* sequence = manager.sequence(0);
        return sequence && sequence->shots.size() == 1 ? &sequence->shots[0] : nullptr;
    }

    CaptureLogger logger;
    ShowMotionManager manager;
};

struct SampleCountCase {
    unsigned int version;
    unsigned int numbers;
    std::size_t samples;
    const char* comment;
};

TEST_F(ShowMotionManagerTest, SampleCountsFollowTheVersion)
{
    // Example traces: 20 numbers in version 1 give 20 / 9 = 2 samples with 2 numbers unused; 18
    // numbers in version 2 give 18 / 10 = 1 sample with 8 numbers unused.
    const SampleCountCase cases[] = {
        {1, 18, 2, "two samples of nine numbers"},
        {1, 20, 2, "two numbers left over are ignored"},
        {2, 20, 2, "two samples of ten numbers"},
        {2, 18, 1, "version 2 reads ten per sample: 18 numbers are one sample and eight left over"},
        {2, 9, 0, "nine numbers are no whole version-2 sample"},
        {1, 8, 0, "eight numbers are no whole version-1 sample"},
        {1, 0, 0, "an empty samples array"},
        {3, 20, 2, "later versions keep ten per sample"},
    };
    for (const SampleCountCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // Every readFromNode clears the manager first, so one manager serves every case.
        manager.readFromNode(parse(showMotionWithSamples(numbers(c.numbers))), c.version, logger);
        const ShowMotionShot* shot = onlyShot();
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->samples.size(), c.samples);
    }
}

TEST_F(ShowMotionManagerTest, SampleFieldsInFileOrder)
{
    manager.readFromNode(parse(showMotionWithSamples(numbers(20))), 2, logger);
    const ShowMotionShot* shot = onlyShot();
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->samples.size(), 2u);
    // Numbers 11 to 20 make the second sample: eye, up, look-at, then the fading colour.
    EXPECT_EQ(shot->samples[1].eye, glm::vec3(11.0f, 12.0f, 13.0f));
    EXPECT_EQ(shot->samples[1].up, glm::vec3(14.0f, 15.0f, 16.0f));
    EXPECT_EQ(shot->samples[1].lookAt, glm::vec3(17.0f, 18.0f, 19.0f));
    EXPECT_EQ(shot->samples[1].fadingColor, 20u);

    // Version 1: the same numbers shift by one per sample and carry no fading colour.
    manager.readFromNode(parse(showMotionWithSamples(numbers(20))), 1, logger);
    shot = onlyShot();
    ASSERT_NE(shot, nullptr);
    // In version 1 the stride is 9, so the second sample begins at position 9, whose number is 10,
    // and eye is (10, 11, 12).
    EXPECT_EQ(shot->samples[1].eye, glm::vec3(10.0f, 11.0f, 12.0f));
    EXPECT_EQ(shot->samples[1].fadingColor, 0u);
    // Version 1 never reads a colour, so even the first sample, whose tenth number would be a
    // colour in version 2, has 0.
    EXPECT_EQ(shot->samples[0].fadingColor, 0u);
}

struct FadingColorCase {
    const char* number;
    unsigned int expected;
    const char* comment;
};

TEST_F(ShowMotionManagerTest, FadingColourIsLow32BitsOfTruncatedNumber)
{
    // Traces: -1 becomes int64 -1, whose low 32 bits are all set. 1e300 saturates to the int64
    // maximum, whose low 32 bits are also all set. 16777215.9 truncates to 16777215.
    const FadingColorCase cases[] = {
        {"4278190335.0", 0xFF0000FFu, "opaque red as authoring tools write it (beyond int32 as text)"},
        {"16777215.9", 0x00FFFFFFu, "truncated toward zero"},
        {"-1", 0xFFFFFFFFu, "negative wraps through 64 bits"},
        {"1e300", 0xFFFFFFFFu, "saturates instead of undefined behaviour"},
        {"\"red\"", 0u, "a string leaves the colour unchanged (0)"},
    };
    for (const FadingColorCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // Nine numbers, 1 to 9, followed by the case's text make exactly one version-2 sample
        // whose tenth element is the colour.
        manager.readFromNode(parse(showMotionWithSamples(std::string("[1,2,3,4,5,6,7,8,9,") + c.number + "]")), 2,
                             logger);
        const ShowMotionShot* shot = onlyShot();
        ASSERT_NE(shot, nullptr);
        ASSERT_EQ(shot->samples.size(), 1u);
        EXPECT_EQ(shot->samples[0].fadingColor, c.expected);
    }
}

struct RecordCase {
    const char* showMotion;
    unsigned int sequences;
    std::size_t shots;    // of the first sequence
    std::size_t captions; // of the first sequence
    const char* comment;
};

TEST_F(ShowMotionManagerTest, RequiredMembers)
{
    // A record missing any required member is skipped whole, while a non-array "shots" keeps the
    // sequence with no shots. All four caption elements count, because each is valid and
    // incomplete ones keep Caption's defaults. An object in place of the array yields no
    // sequences.
    const RecordCase cases[] = {
        {R"([{"keyFramePreview": "p", "label": "l", "shots": []}])", 1, 0, 0, "the least a sequence needs"},
        {R"([{"keyFramePreview": "p", "shots": []}])", 0, 0, 0, "no label: skipped"},
        {R"([{"label": "l", "shots": []}])", 0, 0, 0, "no preview: skipped"},
        {R"([{"keyFramePreview": "p", "label": "l"}])", 0, 0, 0, "no shots: skipped"},
        {R"([{"keyFramePreview": "p", "label": "l", "shots": {"0": {}}}])", 1, 0, 0,
         "shots that are no array: the sequence is kept without shots"},
        {R"([{"keyFramePreview": "p", "label": "l", "shots": [
               {"keyFramePreview": "p", "label": "a", "samples": []},
               {"keyFramePreview": "p", "label": "b", "samplingRate": 1, "samples": []}]}])",
         1, 1, 0, "a shot without samplingRate is skipped, the next one kept"},
        {R"([{"keyFramePreview": "p", "label": "l", "shots": [{"label": "a", "samplingRate": 1, "samples": []}]}])", 1,
         0, 0, "a shot without preview is skipped"},
        {R"([{"keyFramePreview": "p", "label": "l", "shots": [{"keyFramePreview": "p", "label": "a", "samplingRate": 1}]}])",
         1, 0, 0, "a shot without samples is skipped"},
        {R"([{"keyFramePreview": "p", "label": "l", "shots": [], "captions": [{}, {"anchor": 1}, null, 5]}])", 1, 0, 4,
         "version 2 keeps every caption element, incomplete ones with defaults"},
        {R"({"a": {"keyFramePreview": "p", "label": "l", "shots": []}})", 0, 0, 0,
         "an object instead of the array holds no sequences"},
        {R"([1, "x", null, [], {"keyFramePreview": "p", "label": "l", "shots": []}])", 1, 0, 0,
         "elements that are no objects are skipped"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // Version 2 is used so that captions are read.
        manager.readFromNode(parse(c.showMotion), 2, logger);
        ASSERT_EQ(manager.sequences(), c.sequences);
        // When the record was skipped, sequence(0) is null, hence the guard.
        if (c.sequences) {
            EXPECT_EQ(manager.sequence(0)->shots.size(), c.shots);
            EXPECT_EQ(manager.sequence(0)->captions.size(), c.captions);
        }
    }
    // Records and shots that lack a member are dropped by hasAll before readShot runs, so none of
    // these cases logs anything; only a rate that is present but unusable is reported.
    EXPECT_EQ(logger.text(), "");
}

TEST_F(ShowMotionManagerTest, SequenceFieldsAndCaptionsByVersion)
{
    // The first sequence carries one caption with every member set and no isAutoPlay; the second
    // sets isAutoPlay to true.
    const std::string text = R"([
        {"keyFramePreview": "p0", "label": "First", "shots": [], "captions": [
            {"anchor": 7, "opacity": 0.5, "size": {"X": 0.5, "Y": 0.25}, "position": {"X": 0, "Y": 0.1},
             "startTime": 1, "duration": 4, "inTransition": 1, "inTransitionTime": 0.5,
             "outTransition": 0, "outTransitionTime": 0, "htmlContent": "<b>Hi</b>"}]},
        {"keyFramePreview": "p1", "label": "Second", "shots": [], "isAutoPlay": true}])";
    manager.readFromNode(parse(text), 2, logger);
    ASSERT_EQ(manager.sequences(), 2u);
    EXPECT_EQ(manager.sequence(0)->label, "First");
    EXPECT_EQ(manager.sequence(0)->keyFramePreview, "p0");
    EXPECT_FALSE(manager.sequence(0)->isAutoPlay); // missing: false
    EXPECT_TRUE(manager.sequence(1)->isAutoPlay);
    ASSERT_EQ(manager.sequence(0)->captions.size(), 1u);
    const Caption& caption = manager.sequence(0)->captions[0];
    EXPECT_EQ(caption.anchor, WatermarkInfoEnums::BottomCenter);
    EXPECT_EQ(caption.inTransition, Caption::Fade);
    EXPECT_EQ(caption.htmlContent, "<b>Hi</b>");
    // 2 equals sequences(), the first index out of range.
    EXPECT_EQ(manager.sequence(2), nullptr);
    EXPECT_EQ(manager.sequence(manager.sequences()), nullptr);

    // Version 1 has no captions: any in the file are ignored.
    manager.readFromNode(parse(text), 1, logger);
    ASSERT_EQ(manager.sequences(), 2u);
    EXPECT_TRUE(manager.sequence(0)->captions.empty());

    // Reading replaces; the null node (no "showMotion" member) leaves nothing.
    manager.readFromNode(JsonNode::Null(), 2, logger);
    EXPECT_EQ(manager.sequences(), 0u);
}

// Two shots at rates 0.25 and 0.5, with three samples each, plus one caption. The coordinates are
// binary fractions, exact in both float and double, so exact equality survives the text round
// trip. The middle sample's colour, 0xFF000000, lies above the int32 range.
ShowMotionSequence makeSequence()
{
    ShowMotionSequence sequence;
    sequence.keyFramePreview = "seq.jpg";
    sequence.label = "Harbour";
    sequence.isAutoPlay = true;
    for (int s = 0; s < 2; ++s) {
        ShowMotionShot shot;
        shot.keyFramePreview = "shot" + std::to_string(s) + ".jpg";
        shot.label = "Shot " + std::to_string(s);
        shot.samplingRate = 0.25f * static_cast<float>(s + 1);
        for (int m = 0; m < 3; ++m) {
            CameraPosition sample;
            const float base = static_cast<float>(100 * s + 10 * m);
            sample.eye = glm::vec3(base + 0.5f, base + 1.0f, base + 2.0f);
            sample.up = glm::vec3(0.0f, 0.0f, 1.0f);
            sample.lookAt = glm::vec3(base - 3.0f, base - 4.0f, -0.125f);
            sample.fadingColor = m == 1 ? 0xFF000000u : 0u;
            shot.samples.push_back(sample);
        }
        sequence.shots.push_back(shot);
    }
    sequence.captions.push_back(Caption(WatermarkInfoEnums::MiddleCenter, 0.75f, glm::vec2(0.5f, 0.25f),
                                        glm::vec2(0.125f, 0.5f), 1.5, 3.0, Caption::Fade, 0.5, Caption::None, 0.0,
                                        "<i>Welcome</i>"));
    return sequence;
}

// Compares every field. The asserts on the sizes stop a test before indexing past the shorter
// vector.
void expectSameSequence(const ShowMotionSequence& a, const ShowMotionSequence& b)
{
    EXPECT_EQ(a.keyFramePreview, b.keyFramePreview);
    EXPECT_EQ(a.label, b.label);
    EXPECT_EQ(a.isAutoPlay, b.isAutoPlay);
    ASSERT_EQ(a.shots.size(), b.shots.size());
    for (std::size_t s = 0; s < a.shots.size(); ++s) {
        EXPECT_EQ(a.shots[s].label, b.shots[s].label);
        EXPECT_EQ(a.shots[s].keyFramePreview, b.shots[s].keyFramePreview);
        EXPECT_EQ(a.shots[s].samplingRate, b.shots[s].samplingRate);
        ASSERT_EQ(a.shots[s].samples.size(), b.shots[s].samples.size());
        for (std::size_t m = 0; m < a.shots[s].samples.size(); ++m) {
            EXPECT_EQ(a.shots[s].samples[m].eye, b.shots[s].samples[m].eye);
            EXPECT_EQ(a.shots[s].samples[m].up, b.shots[s].samples[m].up);
            EXPECT_EQ(a.shots[s].samples[m].lookAt, b.shots[s].samples[m].lookAt);
            EXPECT_EQ(a.shots[s].samples[m].fadingColor, b.shots[s].samples[m].fadingColor);
        }
    }
    ASSERT_EQ(a.captions.size(), b.captions.size());
    for (std::size_t k = 0; k < a.captions.size(); ++k) {
        EXPECT_EQ(a.captions[k].anchor, b.captions[k].anchor);
        EXPECT_EQ(a.captions[k].opacity, b.captions[k].opacity);
        EXPECT_EQ(a.captions[k].size, b.captions[k].size);
        EXPECT_EQ(a.captions[k].position, b.captions[k].position);
        EXPECT_EQ(a.captions[k].startTime, b.captions[k].startTime);
        EXPECT_EQ(a.captions[k].duration, b.captions[k].duration);
        EXPECT_EQ(a.captions[k].inTransition, b.captions[k].inTransition);
        EXPECT_EQ(a.captions[k].inTransitionTime, b.captions[k].inTransitionTime);
        EXPECT_EQ(a.captions[k].outTransition, b.captions[k].outTransition);
        EXPECT_EQ(a.captions[k].outTransitionTime, b.captions[k].outTransitionTime);
        EXPECT_EQ(a.captions[k].htmlContent, b.captions[k].htmlContent);
    }
}

TEST_F(ShowMotionManagerTest, WriteThenReadThroughText)
{
    manager.addSequence(makeSequence());
    ShowMotionSequence second = makeSequence();
    second.label = "Old town";
    second.isAutoPlay = false;
    // With no captions, the second record is written without a "captions" member.
    second.captions.clear();
    manager.addSequence(second);

    // Through the text form, as an authoring tool stores it.
    JsonNode node;
    manager.writeToNode(node);
    std::ostringstream text;
    node.write(text);
    const JsonNode reread = parse(text.str());
    ASSERT_TRUE(reread.isArrayType());
    // Version-2 layout whatever was read: 3 samples of 10 numbers.
    EXPECT_EQ(reread[0]["shots"][0]["samples"].size(), 30u);

    ShowMotionManager back;
    // Version 2 matches the written layout; version 1 would split the numbers nine at a time.
    back.readFromNode(reread, 2, logger);
    ASSERT_EQ(back.sequences(), 2u);
    expectSameSequence(*back.sequence(0), *manager.sequence(0));
    expectSameSequence(*back.sequence(1), *manager.sequence(1));
}

TEST_F(ShowMotionManagerTest, SequenceWithoutShotsDoesNotSurviveWrite)
{
    ShowMotionSequence empty;
    empty.label = "Empty";
    empty.keyFramePreview = "e.jpg";
    manager.addSequence(empty);
    manager.addSequence(makeSequence());
    JsonNode node;
    manager.writeToNode(node);
    // The empty sequence is written without "shots", so the reread drops it through hasAll and
    // only "Harbour" remains.
    EXPECT_FALSE(node[0].contains("shots"));

    ShowMotionManager back;
    back.readFromNode(node, 2, logger);
    ASSERT_EQ(back.sequences(), 1u);
    EXPECT_EQ(back.sequence(0)->label, "Harbour");
}

TEST_F(ShowMotionManagerTest, ShotWithoutSamplesSurvivesWrite)
{
    ShowMotionSequence sequence = makeSequence();
    // writeShot still writes "samples": [] for the emptied shot, so it passes hasAll and comes
    // back with zero samples.
    sequence.shots[1].samples.clear();
    manager.addSequence(sequence);
    JsonNode node;
    manager.writeToNode(node);
    ShowMotionManager back;
    back.readFromNode(node, 2, logger);
    ASSERT_EQ(back.sequences(), 1u);
    expectSameSequence(*back.sequence(0), sequence);
}

TEST_F(ShowMotionManagerTest, WriteReplacesWhatTheNodeHeld)
{
    // A tool that edits a loaded description writes into the member it read: three old sequences
    // with 50 samples must not leave stale sequences or samples behind the new, shorter data.
    JsonNode node = parse(R"([{"keyFramePreview": "p", "label": "old0", "shots": [
        {"keyFramePreview": "p", "label": "s", "samplingRate": 1, "samples": )" +
                          numbers(500) + R"(}]},
        {"keyFramePreview": "p", "label": "old1", "shots": []},
        {"keyFramePreview": "p", "label": "old2", "shots": []}])");
    manager.addSequence(makeSequence());
    // writeToNode resets node to an empty array before writing, so nothing of the three old
    // records remains.
    manager.writeToNode(node);
    ShowMotionManager back;
    back.readFromNode(node, 2, logger);
    ASSERT_EQ(back.sequences(), 1u);
    expectSameSequence(*back.sequence(0), *manager.sequence(0));

    // No sequences: an empty array, not the old content.
    ShowMotionManager none;
    // With no sequences, makeEmptyArray still leaves an empty array in node.
    none.writeToNode(node);
    EXPECT_TRUE(node.isArrayType());
    EXPECT_EQ(node.size(), 0u);
}

TEST_F(ShowMotionManagerTest, CopiesAreDeep)
{
    manager.addSequence(makeSequence());
    // The copy duplicates the vector of sequences, so clearing the original leaves the copy's
    // shots in place.
    ShowMotionManager copy(manager);
    manager.clear();
    EXPECT_EQ(manager.sequences(), 0u);
    ASSERT_EQ(copy.sequences(), 1u);
    EXPECT_EQ(copy.sequence(0)->shots.size(), 2u);
}

struct BadShotCase {
    const char* shot;
    bool kept;
    std::size_t samples;
    const char* comment;
};

TEST_F(ShowMotionManagerTest, BadShotsLoadWhatTheyCan)
{
    // -0.5 fails rate >= 0. 1e400 parses as a non-finite value, so doubleOr falls back and floatOr
    // then returns -1. 1e39 is finite as a double but above the float maximum. The string and null
    // rates are not numbers. Rates 0 and 1e30 pass, and samples that are not an array give zero
    // samples.
    const BadShotCase cases[] = {
        {R"("samplingRate": -0.5, "samples": [1,2,3,4,5,6,7,8,9,10])", false, 0,
         "a negative rate would make the player index before the first sample"},
        {R"("samplingRate": 1e400, "samples": [1,2,3,4,5,6,7,8,9,10])", false, 0, "an infinite rate"},
        {R"("samplingRate": 1e39, "samples": [1,2,3,4,5,6,7,8,9,10])", false, 0, "beyond the float range"},
        {R"("samplingRate": "0.5", "samples": [1,2,3,4,5,6,7,8,9,10])", false, 0, "a string rate"},
        {R"("samplingRate": null, "samples": [])", false, 0, "a null rate"},
        {R"("samplingRate": 0, "samples": [1,2,3,4,5,6,7,8,9,10])", true, 1, "0 is a still shot"},
        {R"("samplingRate": 1e30, "samples": [1,2,3,4,5,6,7,8,9,10])", true, 1, "huge but finite"},
        {R"("samplingRate": 1, "samples": {"0": 1})", true, 0, "samples as an object: no samples"},
        {R"("samplingRate": 1, "samples": "1,2,3")", true, 0, "samples as a string: no samples"},
        {R"("samplingRate": 1, "samples": [1,"x",null,true,[],{},1e400,-1e400,9,10])", true, 1,
         "unusable numbers read as 0, the sample is kept"},
        {R"("samplingRate": 1, "samples": [1,2,3,4,5,6,7,8,9,10,11,12,13])", true, 1,
         "13 numbers: the trailing partial sample is never read"},
    };
    for (const BadShotCase& c : cases) {
        SCOPED_TRACE(c.comment);
        // Clearing the logger means each case's expectation sees only that case's output.
        logger.clear();
        // The shot label "Pier" is the text that appears in the expected error message.
        const std::string text =
            std::string(
                R"([{"keyFramePreview": "p", "label": "l", "shots": [{"keyFramePreview": "k", "label": "Pier", )") +
            c.shot + "}]}]";
        manager.readFromNode(parse(text), 2, logger);
        ASSERT_EQ(manager.sequences(), 1u);
        const std::vector<ShowMotionShot>& shots = manager.sequence(0)->shots;
        ASSERT_EQ(shots.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(shots[0].samples.size(), c.samples);
            EXPECT_EQ(logger.text(), "");
        } else {
            // readShot makes three log.error calls (prefix, label and newline), which the capture
            // joins into this one string.
            EXPECT_EQ(logger.text(), "Show-motion shot with an invalid sampling rate skipped: Pier\n");
        }
    }
    // The unusable numbers of the mixed row read as 0.
    manager.readFromNode(parse(R"([{"keyFramePreview": "p", "label": "l", "shots": [{"keyFramePreview": "k",
        "label": "m", "samplingRate": 1, "samples": [1,"x",null,true,[],{},1e400,-1e400,9,10]}]}])"),
                         2, logger);
    // Positions 1 to 5 hold a string, null, a boolean, an array and an object, and positions 6 and
    // 7 hold infinities; all of these read as 0. That gives eye (1, 0, 0), up (0, 0, 0), lookAt
    // (0, 0, 9) and colour 10.
    const CameraPosition& sample = manager.sequence(0)->shots[0].samples[0];
    EXPECT_EQ(sample.eye, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(sample.up, glm::vec3(0.0f));
    EXPECT_EQ(sample.lookAt, glm::vec3(0.0f, 0.0f, 9.0f));
    EXPECT_EQ(sample.fadingColor, 10u);
}

TEST_F(ShowMotionManagerTest, LargeFlightReadsCompletely)
{
    // 20 000 samples of 10 numbers plus 7 left over: the count comes from whole samples only.
    std::string samples = "[";
    // 200 007 numbers, each written as 0.d where d is i % 10.
    for (unsigned int i = 0; i < 200007; ++i)
        samples += (i ? ",0." : "0.") + std::to_string(i % 10);
    samples += "]";
    manager.readFromNode(parse(showMotionWithSamples(samples)), 2, logger);
    const ShowMotionShot* shot = onlyShot();
    ASSERT_NE(shot, nullptr);
    // 200007 / 10 gives 20 000 samples, and the 7 numbers left over are ignored.
    ASSERT_EQ(shot->samples.size(), 20000u);
    // The last sample starts at position 199990, so lookAt.z sits at position 199998, whose digit
    // is 8.
    EXPECT_FLOAT_EQ(shot->samples.back().lookAt.z, 0.8f);
    // The expected duration is 19 999, one less than the sample count, times the rate of 0.5 set
    // by showMotionWithSamples.
    EXPECT_FLOAT_EQ(shot->duration(), 19999 * 0.5f);
}

} // namespace
} // namespace tamov
