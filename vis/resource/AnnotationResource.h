#pragma once

#include "vis/resource/RenderResource.h"

#include <vector>

namespace tamov {

struct Annotation;

/// A tile's annotation file. process() runs on the worker and fills the tile's list; the tile reads
/// the list on the render thread only once the state is Ready. The raw bytes stay held until the
/// resource is deleted.
class AnnotationResource : public RenderResource {
public:
    /// annotations: the owning tile's list, not owned; it must outlive the resource's processing.
    AnnotationResource(const char* name, std::vector<Annotation>* annotations);

    /// Marks a Loaded resource Ready. The annotation reader is not there yet, so the list stays
    /// empty; it will be filled here, under m_lock, from the raw bytes.
    void process() override;

protected:
    std::vector<Annotation>* m_annotations;
};

} // namespace tamov
