/*
 * Converts show-motion sequences between an in-memory vector and JSON description nodes.
 * readFromNode walks an array of sequence records, keeps only those with the required members
 * (checked by hasAll), reads each shot through readShot, and from version 2 on reads captions
 * through Caption::readFromNode. writeToNode resets the target node and rebuilds the array, using
 * writeShot for each shot. Samples are flat arrays of numbers: 9 per sample in version 1, and 10
 * from version 2 on, with a trailing fading colour. Writing always uses the 10-number layout.
 */
#include "core/scenario/ShowMotionManager.h"

#include "core/base/Logger.h"
#include "core/json/JsonNode.h"
#include "core/scenario/ScenarioJson.h"

#include <cmath>
#include <utility>

namespace tamov {

using namespace scenario_json;

namespace {

// The members a record must have before it is read at all; isAutoPlay and captions are optional.
const char* const kSequenceMembers[] = {"keyFramePreview", "label", "shots"};
const char* const kShotMembers[] = {"keyFramePreview", "label", "samplingRate", "samples"};

// member() returns null for any non-object, so elements that are numbers, strings, null or arrays
// fail here as well.
template <std::size_t N>
bool hasAll(const JsonNode& node, const char* const (&names)[N])
{
    for (const char* name : names) {
        if (!member(node, name))
            return false;
    }
    return true;
}

// Each of the three consecutive elements is read as a finite float; a missing, non-numeric or
// out-of-float-range element gives 0. Example: [1, "x", 3] gives (1, 0, 3).
glm::vec3 vec3At(const JsonNode& samples, unsigned int first)
{
    return glm::vec3(floatOr(element(samples, first), 0.0f), floatOr(element(samples, first + 1), 0.0f),
                     floatOr(element(samples, first + 2), 0.0f));
}

/// False for a shot that cannot be played.
bool readShot(const JsonNode& node, unsigned int version, ShowMotionShot& shot, Logger& log)
{
    shot.keyFramePreview = stringOr(member(node, "keyFramePreview"), "");
    shot.label = stringOr(member(node, "label"), "");

    // The player divides by the rate and indexes samples with the quotient: a negative or
    // non-finite rate would send it outside the samples.
    const float rate = floatOr(member(node, "samplingRate"), -1.0f);
    // floatOr returns -1 for a missing rate, a rate of the wrong kind, a non-finite rate or one
    // beyond the float range, so only finite non-negative rates pass. A rate of 0 is accepted.
    if (!(rate >= 0.0f)) {
        log.error("Show-motion shot with an invalid sampling rate skipped: ");
        log.error(shot.label.c_str());
        log.error("\n");
        return false;
    }
    shot.samplingRate = rate;

    // Precondition: the caller has checked kShotMembers with hasAll, so the member exists and
    // dereferencing it is defined.
    const JsonNode& samples = *member(node, "samples");
    const bool withFading = version > 1;
    // Example: 23 numbers in version 2 make 23 / 10 = 2 samples, and the last 3 numbers are never
    // read.
    const unsigned int stride = withFading ? 10 : 9;
    // Trailing numbers that do not make a whole sample are ignored.
    const unsigned int count = samples.isArrayType() ? samples.size() / stride : 0;
    shot.samples.resize(count);
    for (unsigned int m = 0; m < count; ++m) {
        CameraPosition& sample = shot.samples[m];
        const unsigned int first = m * stride;
        sample.eye = vec3At(samples, first);
        sample.up = vec3At(samples, first + 3);
        sample.lookAt = vec3At(samples, first + 6);
        // Example: -1 truncates to int64 -1, and its low 32 bits give 0xFFFFFFFF; a non-number
        // gives 0.
        sample.fadingColor = withFading ? low32Or(element(samples, first + 9), 0) : 0;
    }
    return true;
}

// Writes a shot in the version-2 layout. The setters replace members of the wrong kind, so an old
// string rate, for example, cannot survive.
void writeShot(const ShowMotionShot& shot, JsonNode& node)
{
    setString(node, "keyFramePreview", shot.keyFramePreview.c_str());
    setString(node, "label", shot.label.c_str());
    setNumber(node, "samplingRate", shot.samplingRate);
    // Null only when node is the shared null node, which must not be written to.
    JsonNode* samples = arrayMember(node, "samples");
    if (!samples)
        return;
    // Makes a shot without samples still write "samples": [], so it keeps every member in
    // kShotMembers and is read back.
    makeEmptyArray(*samples);
    // Every sample appends 10 numbers in the order eye, up, lookAt, fading colour; each index one
    // past the end grows the array.
    unsigned int index = 0;
    for (const CameraPosition& sample : shot.samples) {
        const glm::vec3* parts[] = {&sample.eye, &sample.up, &sample.lookAt};
        for (const glm::vec3* part : parts) {
            for (int c = 0; c < 3; ++c)
                setNumber((*samples)[index++], (*part)[c]);
        }
        // Stored as a double, which holds every 32-bit colour exactly.
        setNumber((*samples)[index++], static_cast<double>(sample.fadingColor));
    }
}

} // namespace

unsigned int ShowMotionManager::sequences() const
{
    return static_cast<unsigned int>(m_sequences.size());
}

const ShowMotionSequence* ShowMotionManager::sequence(unsigned int index) const
{
    // Any index from sequences() upward gives null rather than an out-of-range element.
    return index < m_sequences.size() ? &m_sequences[index] : nullptr;
}

void ShowMotionManager::addSequence(const ShowMotionSequence& sequence)
{
    m_sequences.push_back(sequence);
}

void ShowMotionManager::clear()
{
    m_sequences.clear();
}

void ShowMotionManager::readFromNode(const JsonNode& node, unsigned int version, Logger& log)
{
    // Clearing first means that a non-array node, such as the shared null node, leaves no
    // sequences.
    m_sequences.clear();
    // Only an array holds sequences; an object's members are not looked at.
    if (!node.isArrayType())
        return;
    const unsigned int n = node.size();
    m_sequences.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
        const JsonNode& record = node[i];
        // Skipped records leave no gap, so sequence indexes do not match positions in the file.
        if (!hasAll(record, kSequenceMembers))
            continue;

        ShowMotionSequence sequence;
        sequence.keyFramePreview = stringOr(member(record, "keyFramePreview"), "");
        sequence.label = stringOr(member(record, "label"), "");
        sequence.isAutoPlay = boolOr(member(record, "isAutoPlay"), false);

        // hasAll has already confirmed the member, so this dereference is defined.
        const JsonNode& shots = *member(record, "shots");
        // A "shots" value that is not an array keeps the sequence, with no shots.
        if (shots.isArrayType()) {
            sequence.shots.reserve(shots.size());
            for (unsigned int j = 0; j < shots.size(); ++j) {
                const JsonNode& shotNode = shots[j];
                if (!hasAll(shotNode, kShotMembers))
                    continue;
                ShowMotionShot shot;
                // readShot has already logged the reason when it returns false; the shot is simply
                // left out.
                if (readShot(shotNode, version, shot, log))
                    sequence.shots.push_back(std::move(shot));
            }
        }

        // Captions are only read from version 2 on; in version 1 any captions in the file are
        // ignored.
        if (version > 1) {
            const JsonNode* captions = member(record, "captions");
            if (captions && captions->isArrayType()) {
                sequence.captions.reserve(captions->size());
                for (unsigned int k = 0; k < captions->size(); ++k) {
                    const JsonNode& captionNode = (*captions)[k];
                    // Only elements that are not valid nodes are skipped.
                    if (!captionNode.isValid())
                        continue;
                    // Kept even when incomplete, with the defaults where reading stopped.
                    Caption caption;
                    caption.readFromNode(captionNode);
                    sequence.captions.push_back(caption);
                }
            }
        }
        m_sequences.push_back(std::move(sequence));
    }
}

void ShowMotionManager::writeToNode(JsonNode& node) const
{
    // Writing into the shared null node would change the node every look-up on a non-object
    // returns.
    if (isSharedNull(node))
        return;
    // Starting afresh keeps stale sequences, shots or samples of what node held before from
    // surviving beside the new ones.
    node = JsonNode();
    makeEmptyArray(node);
    for (unsigned int i = 0; i < m_sequences.size(); ++i) {
        const ShowMotionSequence& sequence = m_sequences[i];
        // Because the array has exactly i elements at this point, indexing at i appends a new
        // record.
        JsonNode& record = node[i];
        setString(record, "keyFramePreview", sequence.keyFramePreview.c_str());
        setString(record, "label", sequence.label.c_str());
        setBool(record, "isAutoPlay", sequence.isAutoPlay);
        // A sequence without shots gets no "shots" member, so readFromNode skips it on the next
        // read.
        if (!sequence.shots.empty()) {
            JsonNode& shots = record["shots"];
            for (unsigned int j = 0; j < sequence.shots.size(); ++j)
                writeShot(sequence.shots[j], shots[j]);
        }
        if (!sequence.captions.empty()) {
            JsonNode& captions = record["captions"];
            for (unsigned int k = 0; k < sequence.captions.size(); ++k)
                sequence.captions[k].writeToNode(captions[k]);
        }
    }
}

} // namespace tamov
