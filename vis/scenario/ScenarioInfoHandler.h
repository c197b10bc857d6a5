#pragma once

#include "core/scenario/GeoReference.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/scenario/ResourceHandler.h"

#include <memory>

namespace tamov {

/// How the reading of a description ended.
enum class DescriptionOutcome {
    /// The file did not arrive (missing, failed): there is nothing to take over.
    Unread,
    /// Read into info, but not parsable or with an invalid version: the manager takes info over
    /// and loads nothing from it.
    Refused,
    /// Read and valid within the tile limits: the manager loads the scenario from it.
    Accepted,
    /// Refused after reading (beyond the tile limits, out of memory): the manager takes info over
    /// and drops everything loaded.
    Abandoned,
};

/// What the description gave.
struct ScenarioInfoResult {
    DescriptionOutcome outcome = DescriptionOutcome::Unread;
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
