#pragma once

#include "vis/render/FeatureInfo.h"

namespace tamov {

class AnnotationCache;
class SceneManager;

/// Picking for the page: the feature under a window pixel becomes the annotations' selection, and
/// picking the highlighted feature again clears it. Neither part is owned. Main (render) thread
/// only, with the GL context current.
class FeaturePicker {
public:
    FeaturePicker(SceneManager& scene, AnnotationCache& annotations);

    void enablePicking(bool on);
    /// info receives the feature at window pixel (x, y) (y grows downwards) of a width x height
    /// window, or keeps its value when there is none.
    void pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& info) const;
    /// As pickAt; layer receives the tiling layer of the feature, or -1.
    void pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& info,
                int& layer) const;
    /// The feature the material shaders tint.
    void highlightFeature(const FeatureInfo& feature) const;

private:
    SceneManager& m_scene;
    AnnotationCache& m_annotations;
};

} // namespace tamov
