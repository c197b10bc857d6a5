#pragma once

#include "vis/scenario/ResourceHandler.h"

namespace tamov {

/// Loads the terrain ("hf.grd") into its manager's height field and terrain mesh. Internal to the
/// scenario manager. Main (render) thread only, with the GL context current.
class HeightFieldHandler : public ResourceHandler {
public:
    using ResourceHandler::ResourceHandler;

protected:
    void handle(const char* data, unsigned int size) override;
};

} // namespace tamov
