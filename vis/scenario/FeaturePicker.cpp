/*
 * Passes picking and highlighting to the scene manager and turns each pick into the annotation
 * cache's selection, toggling it off on a repeat.
 */
#include "vis/scenario/FeaturePicker.h"

#include "vis/annotation/AnnotationCache.h"
#include "vis/render/SceneManager.h"

namespace tamov {

FeaturePicker::FeaturePicker(SceneManager& scene, AnnotationCache& annotations)
    : m_scene(scene), m_annotations(annotations)
{
}

void FeaturePicker::enablePicking(bool on)
{
    m_scene.enablePicking(on);
}

void FeaturePicker::pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                           FeatureInfo& info) const
{
    // The layer is not returned to the caller; it only gives the full overload somewhere to write.
    int layer = -1;
    pickAt(x, y, width, height, info, layer);
}

void FeaturePicker::pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& info,
                           int& layer) const
{
    m_scene.pickAt(x, y, width, height, info, layer);
    // A pick equal to the highlighted feature selects an empty FeatureInfo, which clears the
    // selection; any other result becomes the selection, including an info the scene left
    // unchanged.
    if (info == m_annotations.highlighted())
        m_annotations.select(FeatureInfo());
    else
        m_annotations.select(info);
}

void FeaturePicker::highlightFeature(const FeatureInfo& feature) const
{
    m_scene.highlightFeature(feature);
}

} // namespace tamov
