#pragma once

#include "core/scenario/Overlay.h"

#include <string>

namespace tamov {

/// An image laid over the view, as described in "watermarks". A plain record: one thread at a time.
class Watermark : public Overlay {
public:
    Watermark();
    Watermark(const char* name, bool active, const char* imagePath, WatermarkInfoEnums::Anchor anchor, float opacity,
              const glm::vec2& size, const glm::vec2& position, const glm::vec2& originalSize);
    Watermark(const Watermark& other) = default;
    Watermark& operator=(const Watermark& other) = default;
    ~Watermark() = default;

    /// False, with originalSize (-1, -1), when a member of the record is missing.
    bool readFromNode(const JsonNode& node);
    void writeToNode(JsonNode& node) const;
    /// The boolean "active" of a watermark object; false when missing or not a boolean.
    static bool IsActive(const JsonNode& node);

    std::string name;
    /// The image without extension; the texture file is imagePath + ".dds".
    std::string imagePath;
    glm::vec2 originalSize;
    bool active;
};

} // namespace tamov
