#pragma once

#include "vis/scenario/ScenarioManager.h"

namespace tamov::testing {

/// The owned parts of a scenario manager, for tests that check what a frame put where. Hosts use
/// the manager's own interface. Main (render) thread only, like the manager.
class ScenarioManagerProbe {
public:
    explicit ScenarioManagerProbe(ScenarioManager& manager) : m_manager(manager) {}

    SceneManager& sceneManager() const { return *m_manager.m_sceneManager; }
    TextureCache& textureCache() const { return *m_manager.m_textureCache; }
    SceneCache& sceneCache() const { return *m_manager.m_sceneCache; }
    AnnotationCache& annotationCache() const { return *m_manager.m_annotationCache; }
    ResourceProcessor& processor() const { return *m_manager.m_processor; }
    /// Null without a valid tiling.
    TileManager* tileManager() const { return m_manager.m_tileManager.get(); }

private:
    ScenarioManager& m_manager;
};

} // namespace tamov::testing
