#pragma once

#include "core/resource/CachedItem.h"
#include "vis/render/FeatureInfo.h"
#include "vis/sff/SceneData.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <memory>

namespace tamov {

class Logger;
class RenderList;
class SceneCache;
class SceneResource;

/// One scene file of the scene cache: loads in the background, uploads its meshes, and appends one
/// render item per primitive (and, recursively, the scenes it instances) to a render list on every
/// frame it is drawn. Render thread only (GL context current).
class Scene : public CachedItem {
public:
    /// Instance levels followed below the scene appended; deeper ones are not drawn.
    static constexpr unsigned int MaxInstanceDepth = 32;
    /// Render items plus instances followed in one outermost append; the rest is not drawn.
    static constexpr std::size_t MaxAppendWork = std::size_t(1) << 20;

    /// A name ending in ".sff" queues the loading of that file on the cache's processor; any other
    /// name is logged as unknown and never has data. log: the viewer's, reported to from the
    /// render thread.
    Scene(const char* name, SceneCache* cache, Logger& log);
    /// Lets go of a resource still pending; deletes the data and so the meshes' GL buffers.
    ~Scene() override;

    // Owns GL buffers through its meshes.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// Bytes of the meshes once the data has arrived, plus raw bytes still held.
    unsigned int size() const override;
    /// Appends the scene and its instances without feature identity; while its data is not ready it
    /// appends nothing and flags list incomplete. list may be null (the scene still loads).
    void appendTo(RenderList* list, const glm::mat4& model);
    /// Whether the scene, once its data has arrived, fills the rectangle from min to max when seen
    /// from above (with its own surfaces; instances are not counted).
    bool fills(const glm::vec2& min, const glm::vec2& max) const
    {
        return unpacked() && m_data && m_data->footprint.fills(min, max);
    }

protected:
    /// True once the scene no longer waits for its resource.
    bool unpacked() const { return m_resource == nullptr; }
    /// Unpacks when the cache's once-per-step token is free; true when the scene can be appended.
    bool prepareAppendTo(RenderList* list);
    /// Appends the scene and its instances, everything tagged with feature.
    void appendTo(RenderList* list, const glm::mat4& model, const FeatureInfo& feature);
    /// Appends one node and its children.
    void appendTo(const SceneData::Node& node, RenderList* list, const glm::mat4& parent, const FeatureInfo& feature);
    /// First uploads the arrived meshes, then, at a later call, takes the data over and lets go of
    /// the resource; a failed file is logged and taken over as it is.
    void unpackResource();

    SceneCache* m_cache;
    Logger& m_log;
    SceneResource* m_resource = nullptr; // until the data is taken over
    std::unique_ptr<SceneData> m_data;

private:
    void releaseResource();

    bool m_appending = false; // being appended now: an instance of itself is not followed
    bool m_truncationReported = false;
};

} // namespace tamov
