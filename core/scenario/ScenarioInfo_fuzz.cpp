// Untrusted scenario descriptions through everything the loader does with them: the description's
// getters, the show-motion sequences, the watermarks and the captions' page statements. Also checks
// that a sequence model survives being written and read back.

#include "core/scenario/ScenarioInfo.h"
#include "core/base/Logger.h"
#include "core/scenario/CaptionRenderer.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/ScenarioMetadata.h"
#include "core/scenario/ShowMotionManager.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tamov;

// Drops every notification, so malformed input produces no output while each read still runs its
// reporting paths.
class QuietLogger : public Logger {
public:
    void notify(Level, const char*) override {}
};

// One instance serves every read; it keeps no state, so sharing it across inputs changes nothing.
QuietLogger quiet;

/// Counts what the page would receive and keeps the width changeable.
class CountingOverlay : public HtmlOverlay {
public:
    // Each page call adds the length of its argument to bytes, so every statement the renderer
    // produces is read up to its terminator.
    void appendHtml(const char* html) override { bytes += std::string(html).size(); }
    void removeElement(const char* id) override { bytes += std::string(id).size(); }
    void runScript(const char* script) override { bytes += std::string(script).size(); }
    // The width comes from pixelWidth so the caption loop can change it between updates; the
    // height stays fixed.
    float width() override { return pixelWidth; }
    float height() override { return 600.0f; }

    float pixelWidth = 800.0f;
    std::size_t bytes = 0;
};

// Traps instead of asserting, so a broken expectation becomes a crash the fuzzer records in any
// build.
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Plays at most four sequences and at most eight captions of each through a renderer backed by a
// counting overlay. Each caption is sampled at six times: its start, the end of its in-transition,
// its middle, the start of its out-transition, its end and one second later. For a caption
// starting at 10 with duration 4 and transitions of 1, these are 10, 11, 12, 13, 14 and 15. The
// caps keep a single input's run short however many captions it declares.
void playCaptions(const ShowMotionManager& manager)
{
    CountingOverlay overlay;
    CaptionRenderer renderer(&overlay);
    for (unsigned int i = 0; i < manager.sequences() && i < 4; ++i) {
        const ShowMotionSequence* sequence = manager.sequence(i);
        // The renderer is pointed at the sequence before any of its captions are updated.
        renderer.resetContent(sequence);
        const std::size_t count = sequence->captions.size() < 8 ? sequence->captions.size() : 8;
        for (std::size_t k = 0; k < count; ++k) {
            const Caption& caption = sequence->captions[k];
            const double times[] = {caption.startTime,
                                    caption.startTime + caption.inTransitionTime,
                                    caption.startTime + caption.duration / 2,
                                    caption.startTime + caption.duration - caption.outTransitionTime,
                                    caption.startTime + caption.duration,
                                    caption.startTime + caption.duration + 1};
            for (double time : times)
                renderer.updateOpacityAndLayout(time);
            overlay.pixelWidth += 1.0f; // recreates every shown caption on the next update
        }
        // Looks up the shot at the sequence's midpoint; the result is discarded, only the lookup
        // is exercised.
        float time = sequence->duration() / 2;
        sequence->shotByTime(time);
    }
    // Ends with no content, so the renderer's empty case runs as well.
    renderer.resetContent(nullptr);
}

// Writes the manager into a JSON node, reads that into a fresh manager at the current version and
// compares the two sequence by sequence.
void roundTrip(const ShowMotionManager& manager)
{
    JsonNode node;
    manager.writeToNode(node);
    ShowMotionManager back;
    back.readFromNode(node, ScenarioInfo::CurrentVersion(), quiet);

    // Only sequences without shots are lost; everything else comes back as it was.
    unsigned int kept = 0;
    for (unsigned int i = 0; i < manager.sequences(); ++i) {
        const ShowMotionSequence& original = *manager.sequence(i);
        if (original.shots.empty())
            continue;
        // The index into the copy advances only for sequences with shots, because those without
        // are not read back; kept ends as the number of sequences the copy must hold.
        const ShowMotionSequence* copy = back.sequence(kept++);
        check(copy != nullptr);
        check(copy->label == original.label && copy->isAutoPlay == original.isAutoPlay);
        check(copy->shots.size() == original.shots.size());
        check(copy->captions.size() == original.captions.size());
        for (std::size_t s = 0; s < original.shots.size(); ++s) {
            check(copy->shots[s].samples.size() == original.shots[s].samples.size());
            check(copy->shots[s].samplingRate == original.shots[s].samplingRate);
            if (!original.shots[s].samples.empty()) {
                // Only the last sample of each shot is compared member by member; the sample
                // counts are already compared for every shot.
                const CameraPosition& a = original.shots[s].samples.back();
                const CameraPosition& b = copy->shots[s].samples.back();
                check(a.eye == b.eye && a.up == b.up && a.lookAt == b.lookAt);
                check(a.fadingColor == b.fadingColor);
            }
        }
        for (std::size_t k = 0; k < original.captions.size(); ++k)
            check(copy->captions[k].htmlContent == original.captions[k].htmlContent &&
                  copy->captions[k].startTime == original.captions[k].startTime);
    }
    // The copy must hold no sequence beyond the kept ones.
    check(back.sequences() == kept);
}

} // namespace

// Reads the input as a description, calls every getter, reads its show-motion info in both sample
// layouts with a round trip after each, collects watermarks, and finally parses the same bytes as
// scenario metadata.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{

    // The input has no terminator, so it is copied into a string of exactly size bytes before
    // being read.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    ScenarioInfo info;
    info.read(in, quiet);

    const ScenarioInfo& constInfo = info;
    glm::vec3 v;
    const unsigned int version = info.getVersion();
    const char* cs = info.getCS();
    const char* revGuid = info.getRevGuid();
    // A string read from the input can't be as long as the whole input, since the surrounding text
    // takes bytes too.
    check(!cs || std::string(cs).size() < size);
    check(!revGuid || std::string(revGuid).size() < size);
    info.getOrigin(v);
    info.getHomeCamPosition(v);
    info.getHomeCamLookAt(v);
    info.getWatermarkVisibilityOverride();
    info.getTerrainLock();
    info.getLayerLabel("Ground");
    info.getLayerLabel("_LANDMARKS");
    // Each key the input puts under the tiling's layers is also looked up as a layer name.
    for (const auto& layer : constInfo.getTiling()["layers"])
        info.getLayerLabel(layer.first.c_str());

    ShowMotionManager manager;
    manager.readFromNode(constInfo.getShowMotionInfo(), version, quiet);
    playCaptions(manager);
    roundTrip(manager);
    // The other sample layout over the same numbers.
    manager.readFromNode(constInfo.getShowMotionInfo(), version > 1 ? 1 : 2, quiet);
    roundTrip(manager);

    std::vector<Watermark> watermarks;
    info.getWatermarks(watermarks);

    ScenarioMetadata metadata;
    // The same bytes are parsed again as metadata, with their length given explicitly.
    metadata.read(text.data(), static_cast<unsigned int>(text.size()));
    // Starting at -1 passes an index below the range too; the loop stops after index 2 at most.
    for (int i = -1; i < metadata.numScenarios() && i < 3; ++i) {
        double a, b, c, d;
        metadata.getScenarioName(i);
        metadata.getScenarioAccountId(i);
        metadata.getScenarioModificationDate(i);
        metadata.getScenarioSize(i);
        metadata.getPublicStatus(i);
        metadata.getRegionBBox(i, a, b, c, d);
    }
    return 0;
}
