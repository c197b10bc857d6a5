#pragma once

#include "vis/resource/SceneResource.h"

namespace tamov {

/// A scene file in SFF form ("SFF0" or "SFZ0"). Threads as SceneResource: parse runs on the
/// resource worker.
class SffResource : public SceneResource {
public:
    explicit SffResource(const char* name);

    /// Reads the file into the resource's scene data; false when it does not parse.
    bool parse(void* data, unsigned int size) override;
};

} // namespace tamov
