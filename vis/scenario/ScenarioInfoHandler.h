#pragma once

#include "core/scenario/GeoReference.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/scenario/ResourceHandler.h"

#include <memory>

namespace tamov {

/// What the description gave.
struct ScenarioInfoResult {
    /// The file arrived and was read into info (valid or not): the manager takes it over.
    bool read = false;
    /// The version and the tile limits passed: the manager loads the scenario from it.
    bool accepted = false;
    /// The scenario was refused after reading (beyond the tile limits, out of memory): the
    /// manager drops everything loaded.
    bool abandoned = false;
    ScenarioInfo info;
    /// Null without a valid tiling; its landmark and architecture layers are always drawn.
    std::unique_ptr<TileManager> tiles;
    GeoReference geoReference;
    ShowMotionManager showMotion;
    /// "data/<revision>/" for the scenario's other files; empty without a revision.
    std::string subDir;
    LoadMessages messages;
};

/// Reads the scenario description ("scenario.json") into a result for the scenario manager. Main
/// (render) thread only.
class ScenarioInfoHandler : public ResultHandler<ScenarioInfoResult> {
public:
    using Result = ScenarioInfoResult;

    /// Requests "scenario.json" from queue.
    explicit ScenarioInfoHandler(ResourceRequestQueue* queue);

protected:
    void handle(const char* data, unsigned int size) override;
    void abandon() override;
};

} // namespace tamov
