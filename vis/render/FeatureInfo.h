#pragma once

#include <cstdint>

namespace tamov {

/// Identity of a pickable feature: a class ID and a feature ID, -1 (all bits set) meaning none.
/// A plain value; any thread.
struct FeatureInfo {
    std::int16_t classID = -1;
    std::int64_t featureID = -1;

    FeatureInfo() = default;
    FeatureInfo(std::int16_t classId, std::int64_t featureId) : classID(classId), featureID(featureId) {}

    bool isValid() const { return classID != -1 && featureID != -1; }
    bool operator==(const FeatureInfo& other) const { return classID == other.classID && featureID == other.featureID; }
    bool operator!=(const FeatureInfo& other) const { return !(*this == other); }
};

} // namespace tamov
