#pragma once

#include <cstdint>

namespace tamov {

/// Layer names of a scenario; the viewer treats those beginning with "_" and "Ground" specially
/// (annotations come only with the "_POIS" layer's tiles).
struct LayerNames {
    static constexpr const char* Ground = "Ground";
    static constexpr const char* Buildings = "Buildings";
    static constexpr const char* Landmarks = "_LANDMARKS";
    static constexpr const char* ArchModels = "_ARCH_MODELS";
    static constexpr const char* Trees = "Trees";
    static constexpr const char* Water = "Water";
    static constexpr const char* Pois = "_POIS";
};

/// Class IDs of a scenario's pickable features.
enum FeatureClass : std::uint16_t { BuildingClass = 1, LandmarkClass = 2, ModelClass = 3, TreeClass = 4, PoiClass = 5 };

} // namespace tamov
