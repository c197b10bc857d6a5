#pragma once

#include "vis/resource/SceneResource.h"

namespace tamov {

/// A scene format without a reader: every parse fails, so the resource ends ProcessFailed. Threads as
/// SceneResource.
class AssImpResource : public SceneResource {
public:
    explicit AssImpResource(const char* name);

    bool parse(void* data, unsigned int size) override;
};

} // namespace tamov
