#pragma once

#include "core/scenario/WatermarkInfoEnums.h"

#include <glm/vec2.hpp>

namespace tamov {

class JsonNode;

/// The anchored, sized, positioned and semi-transparent base of watermarks and captions.
/// A plain record: no locking, one thread at a time.
class Overlay {
public:
    Overlay(const Overlay& other) = default;
    Overlay& operator=(const Overlay& other) = default;

    WatermarkInfoEnums::Anchor anchor;
    /// 0 (invisible) to 1 (opaque).
    float opacity;
    glm::vec2 size;
    /// Offset of the element from its anchor.
    glm::vec2 position;

protected:
    Overlay();
    Overlay(WatermarkInfoEnums::Anchor anchor, float opacity, const glm::vec2& size, const glm::vec2& position);
    ~Overlay() = default;

    /// False, and nothing changed, when "anchor", "opacity", "size" or "position" is missing.
    bool readFromNode(const JsonNode& node);
    void writeToNode(JsonNode& node) const;
};

} // namespace tamov
