/*
 * Parses annotation files straight from their raw bytes. ReadFile wraps the bytes in a read-only
 * streambuf without copying them and reads them as JSON. It then hands each element of
 * "Annotations" to readFromNode.
 */
#include "vis/annotation/Annotation.h"

#include "core/json/JsonNode.h"
#include "core/scenario/OverlayLimits.h"

#include <cstdint>
#include <istream>
#include <iterator>
#include <streambuf>

namespace tamov {

namespace {

// Reads the raw file bytes in place: annotation files are parsed straight from the queue's buffer.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const char* text, std::size_t length)
    {
        // setg takes non-const pointers; the buffer is only ever read through get operations.
        char* begin = const_cast<char*>(text);
        setg(begin, begin, begin + length);
    }
};

} // namespace

bool Annotation::readFromNode(const JsonNode& node)
{
    feature.classID = static_cast<std::int16_t>(static_cast<int>(node["ClassID"]));
    // Reads the ID as unsigned, so values above the signed 64-bit range wrap into negative IDs
    // instead of being cut.
    feature.featureID = static_cast<std::int64_t>(static_cast<unsigned long long>(node["FeatureID"]));
    const JsonNode& p = node["Position"];
    position = glm::vec3(static_cast<float>(p[0u]), static_cast<float>(p[1u]), static_cast<float>(p[2u]));
    content = cappedContent(static_cast<const char*>(node["Content"]));
    proximity = static_cast<float>(node["Proximity"]);
    return true;
}

bool Annotation::ReadFile(const char* text, std::size_t length, std::vector<Annotation>& out)
{
    // A null text is read as zero bytes of an empty literal.
    if (!text)
        length = 0;
    MemoryBuffer buffer(text ? text : "", length);
    std::istream in(&buffer);
    const JsonNode document = JsonNode::Read(in);
    if (!document.isValid())
        return false;
    const JsonNode& list = document["Annotations"];
    // size() also counts the members of an object, which are no annotations.
    const unsigned int count = list.isArrayType() ? list.size() : 0;
    // Annotations gather in a local vector and are moved into out in one step, so out grows only
    // after the whole array has been read.
    std::vector<Annotation> read;
    read.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        read.emplace_back();
        read.back().readFromNode(list[i]);
    }
    out.insert(out.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return true;
}

} // namespace tamov
