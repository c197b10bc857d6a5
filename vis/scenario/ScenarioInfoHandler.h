#pragma once

#include "vis/scenario/ResourceHandler.h"

namespace tamov {

/// Loads the scenario description ("scenario.json") into its manager. Internal to the scenario
/// manager. Main (render) thread only.
class ScenarioInfoHandler : public ResourceHandler {
public:
    using ResourceHandler::ResourceHandler;

protected:
    void handle(const char* data, unsigned int size) override;
    /// The scenario is dropped: the viewer stays ready for the next load.
    void abandon() override;
};

} // namespace tamov
