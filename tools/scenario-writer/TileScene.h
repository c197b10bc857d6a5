#pragma once

#include "vis/sff/SffWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace tamov {

/// One tile of one layer as a tool writes it: its scene file, the height range of everything it
/// draws (instanced models included) and, for points of interest, its annotation file.
struct TileScene {
    SffWriter file;
    /// The empty range (1, -1) when the tile has no content.
    float lowest = 1.0f;
    float highest = -1.0f;
    /// Buildings, trees or markers, one feature each.
    int features = 0;
    /// JSON text of the annotation file; empty when the layer has none.
    std::string annotations;

    bool empty() const { return highest < lowest; }

    /// Widens the height range outwards to quarter metres: exact in JSON, and never cuts geometry.
    void roundRangeOutwards()
    {
        if (empty())
            return;
        lowest = std::floor(lowest * 4.0f) / 4.0f;
        highest = std::ceil(highest * 4.0f) / 4.0f;
    }
};

/// The feature IDs of things that carry one (buildings, landmarks, places), in their order.
template <class Thing>
std::vector<std::uint64_t> FeatureIdsOf(const std::vector<const Thing*>& things)
{
    std::vector<std::uint64_t> ids;
    ids.reserve(things.size());
    std::transform(things.begin(), things.end(), std::back_inserter(ids),
                   [](const Thing* thing) { return thing->featureID; });
    return ids;
}

} // namespace tamov
