#pragma once

#include "vis/resource/RenderResource.h"
#include "vis/sff/SceneData.h"

#include <memory>

namespace tamov {

/// A scene file parsed on the worker thread into SceneData; subclasses supply the parser. Polled
/// and emptied (transferSceneData) on the render thread once Ready; process() runs on the worker.
class SceneResource : public RenderResource {
public:
    using SceneData = tamov::SceneData;

    ~SceneResource() override;

    /// Parses the Loaded bytes, then hands the raw resource back whatever the outcome.
    void process() override;
    /// Fills sceneData from size bytes at data; false when they do not parse.
    virtual bool parse(void* data, unsigned int size) = 0;

    /// The parsed data, still owned by the resource (null after transferSceneData).
    const SceneData* accessSceneData() const { return m_sceneData.get(); }
    /// Hands the parsed data to the caller.
    std::unique_ptr<SceneData> transferSceneData() { return std::move(m_sceneData); }

protected:
    explicit SceneResource(const char* name);

    std::unique_ptr<SceneData> m_sceneData;
};

} // namespace tamov
