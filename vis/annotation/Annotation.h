#pragma once

#include "vis/render/FeatureInfo.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace tamov {

class JsonNode;

/// An HTML label attached to a point of the scene and to a feature. A plain record; any thread.
struct Annotation {
    FeatureInfo feature;
    /// Scene coordinates.
    glm::vec3 position{0.0f};
    /// HTML when it begins with '<', plain text otherwise. Comes from the file unchanged, but cut
    /// to OverlayLimits::MaxContentBytes.
    std::string content;
    /// Largest camera distance at which the annotation shows without a selection.
    float proximity = 0.0f;

    /// Reads one element of a file's "Annotations" array; members that are missing read as what
    /// JsonNode's look-ups give (0, empty). Always true: a record is taken as it is.
    bool readFromNode(const JsonNode& node);

    /// Appends the annotations of an annotation file (JSON text of length bytes) to out, in file
    /// order. False, with out unchanged, when the text is not JSON; a document without an
    /// "Annotations" array adds nothing.
    static bool ReadFile(const char* text, std::size_t length, std::vector<Annotation>& out);
};

} // namespace tamov
