#pragma once

#include "core/camera/HeightField.h"
#include "vis/scenario/ResourceHandler.h"

#include <vector>

namespace tamov {

/// What the terrain file gave.
struct HeightFieldResult {
    /// The file arrived: field holds what was read, empty when it could not be.
    bool read = false;
    HeightField field;
    /// The mesh of a field read whole: meshSide x meshSide vertices as HeightField::meshVtxBuf
    /// writes them; empty otherwise.
    std::vector<float> meshVertices;
    unsigned int meshSide = 0;
    LoadMessages messages;
};

/// Reads the terrain ("hf.grd") into a result for the scenario manager: the height field and the
/// vertices of its terrain mesh. Main (render) thread only.
class HeightFieldHandler : public ResultHandler<HeightFieldResult> {
public:
    using Result = HeightFieldResult;

    /// Requests "hf.grd" from queue.
    explicit HeightFieldHandler(ResourceRequestQueue* queue);

protected:
    void handle(const char* data, unsigned int size) override;
};

} // namespace tamov
