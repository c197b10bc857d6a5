#pragma once

#include "core/resource/Cache.h"
#include "vis/annotation/Annotation.h"
#include "vis/render/FeatureInfo.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tamov {

class AnnotationTile;
class Camera;
class HtmlOverlay;
class Logger;
class ResourceProcessor;

/// The annotation tiles of a scenario and the annotation elements of the page: every frame it
/// collects the annotations of the tiles shown, decides which are visible (by proximity, or only
/// the selected feature's, at most the nearest OverlayLimits::MaxAnnotationsShown) and adds, restyles
/// and removes their page elements. Its tiles count the bytes of their annotations against the
/// budget given to reduce(). Render thread only.
class AnnotationCache : public Cache {
public:
    /// overlay: not owned; without one nothing is shown.
    AnnotationCache(ResourceProcessor* processor, HtmlOverlay* overlay, Logger& log);
    ~AnnotationCache() override;

    /// Starts a frame: forgets the annotations of the previous one.
    void beginFrame();
    /// Requests the annotation tile name and adds its annotations to this frame's.
    void show(const char* name);
    /// Once per frame after every show(): brings the page's annotation elements up to date.
    void layout(const Camera* camera);
    /// Selects a feature (none: class and feature ID -1); an annotation of it in this frame switches
    /// layout to showing that annotation alone.
    void select(const FeatureInfo& feature);
    /// The feature to tint in the 3D view.
    const FeatureInfo& highlighted() const { return m_highlight; }
    /// Removes the annotation elements from the page, clears selection and highlight, and destroys
    /// every tile.
    void removeAll();

    /// This frame's annotations, in the order the tiles were shown.
    const std::vector<Annotation>& getFrameAnnotations() const { return m_frameAnnotations; }

protected:
    CachedItem* produce(const char* name) override;

private:
    /// Where the annotation lands on the page, as an inline style.
    std::string style(const Annotation& annotation, const Camera& camera) const;
    bool frameHasSelection() const;
    /// Leaves the OverlayLimits::MaxAnnotationsShown annotations nearest to eye.
    static void keepNearest(std::map<std::uint64_t, const Annotation*>& visible, const glm::vec3& eye);

    std::vector<Annotation> m_frameAnnotations;
    std::set<std::uint64_t> m_shown; // feature IDs whose element is in the page
    bool m_selectionHasAnnotation = false;
    FeatureInfo m_highlight;
    FeatureInfo m_selected;
    HtmlOverlay* m_overlay;
};

} // namespace tamov
