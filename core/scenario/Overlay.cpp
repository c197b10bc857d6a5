/*
 * Reads and writes the anchor, opacity, size and position that watermarks and captions share, in
 * the same JSON shape both ways: the anchor as its number, opacity as a number, and size and
 * position as objects with "X" and "Y". readFromNode looks up all four members before assigning
 * any, so a record missing one leaves the overlay unchanged. A member that is present but
 * unreadable falls back to 0.
 */
#include "core/scenario/Overlay.h"

#include "core/scenario/ScenarioJson.h"

namespace tamov {

using namespace scenario_json;

Overlay::Overlay() : anchor(WatermarkInfoEnums::TopLeft), opacity(0.0f), size(0.0f, 0.0f), position(0.0f, 0.0f)
{
}

Overlay::Overlay(WatermarkInfoEnums::Anchor anchor, float opacity, const glm::vec2& size, const glm::vec2& position)
    : anchor(anchor), opacity(opacity), size(size), position(position)
{
}

bool Overlay::readFromNode(const JsonNode& node)
{
    const JsonNode* anchorNode = member(node, "anchor");
    const JsonNode* opacityNode = member(node, "opacity");
    const JsonNode* sizeNode = member(node, "size");
    const JsonNode* positionNode = member(node, "position");
    if (!anchorNode || !opacityNode || !sizeNode || !positionNode)
        return false;

    // Any integer is stored as it stands; sidesOf lays out values outside 0 to 8 as the top left.
    anchor = static_cast<WatermarkInfoEnums::Anchor>(intOr(anchorNode, 0));
    opacity = floatOr(opacityNode, 0.0f);
    size = glm::vec2(floatOr(member(*sizeNode, "X"), 0.0f), floatOr(member(*sizeNode, "Y"), 0.0f));
    position = glm::vec2(floatOr(member(*positionNode, "X"), 0.0f), floatOr(member(*positionNode, "Y"), 0.0f));
    return true;
}

void Overlay::writeToNode(JsonNode& node) const
{
    setNumber(node, "anchor", static_cast<double>(anchor));
    setNumber(node, "opacity", opacity);
    setXY(node, "size", size.x, size.y);
    setXY(node, "position", position.x, position.y);
}

} // namespace tamov
