#pragma once

#include "core/scenario/Overlay.h"

#include <cstdint>
#include <string>

namespace tamov {

/// A timed HTML caption of a show-motion sequence. A plain record: one thread at a time.
class Caption : public Overlay {
public:
    // A fixed 32-bit base, as for the anchor: every integer in a file is a valid value, and every
    // value other than Fade behaves as None.
    enum Transition : std::int32_t { None = 0, Fade = 1 };

    Caption();
    Caption(WatermarkInfoEnums::Anchor anchor, float opacity, const glm::vec2& size, const glm::vec2& position,
            double startTime, double duration, Transition inTransition, double inTransitionTime,
            Transition outTransition, double outTransitionTime, const char* htmlContent);
    Caption(const Caption& other) = default;
    Caption& operator=(const Caption& other) = default;
    ~Caption() = default;

    /// False when a member of the record is missing; the overlay part keeps what was read.
    bool readFromNode(const JsonNode& node);
    void writeToNode(JsonNode& node) const;

    /// Seconds on the caption time line.
    double startTime;
    double duration;
    Transition inTransition;
    double inTransitionTime;
    Transition outTransition;
    double outTransitionTime;
    /// Shown inside the caption's page element unchanged.
    std::string htmlContent;
};

} // namespace tamov
