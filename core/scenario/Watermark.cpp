/*
 * Reads and writes a watermark record: first the Overlay members, then name, imagePath, active and
 * originalSize, through the scenario_json helpers. Reading is all or nothing for the watermark's
 * own members and marks a failed read in originalSize.
 */
#include "core/scenario/Watermark.h"

#include "core/json/JsonNode.h"
#include "core/scenario/ScenarioJson.h"

namespace tamov {

using namespace scenario_json;

Watermark::Watermark() : originalSize(0.0f, 0.0f), active(false)
{
}

// A null name or imagePath becomes an empty string, since a std::string cannot be built from a
// null pointer.
Watermark::Watermark(const char* name, bool active, const char* imagePath, WatermarkInfoEnums::Anchor anchor,
                     float opacity, const glm::vec2& size, const glm::vec2& position, const glm::vec2& originalSize)
    : Overlay(anchor, opacity, size, position), name(name ? name : ""), imagePath(imagePath ? imagePath : ""),
      originalSize(originalSize), active(active)
{
}

bool Watermark::readFromNode(const JsonNode& node)
{
    const JsonNode* nameNode = member(node, "name");
    const JsonNode* imagePathNode = member(node, "imagePath");
    const JsonNode* activeNode = member(node, "active");
    const JsonNode* originalSizeNode = member(node, "originalSize");
    // Overlay::readFromNode runs first, so the overlay members are kept even when a watermark
    // member is missing; name, imagePath and active are then left as they were.
    if (!Overlay::readFromNode(node) || !nameNode || !imagePathNode || !activeNode || !originalSizeNode) {
        // A negative size marks a record that could not be read completely.
        originalSize = glm::vec2(-1.0f, -1.0f);
        return false;
    }
    name = stringOr(nameNode, "");
    imagePath = stringOr(imagePathNode, "");
    active = boolOr(activeNode, false);
    // The coordinates are keyed X and Y in capitals; a missing or non-numeric one reads as 0.
    originalSize = glm::vec2(floatOr(member(*originalSizeNode, "X"), 0.0f),
                             floatOr(member(*originalSizeNode, "Y"), 0.0f));
    return true;
}

void Watermark::writeToNode(JsonNode& node) const
{
    Overlay::writeToNode(node);
    setString(node, "name", name.c_str());
    setString(node, "imagePath", imagePath.c_str());
    setXY(node, "originalSize", originalSize.x, originalSize.y);
    setBool(node, "active", active);
}

bool Watermark::IsActive(const JsonNode& node)
{
    return boolOr(member(node, "active"), false);
}

} // namespace tamov
