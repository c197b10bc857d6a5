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
    /// annotations: the owning tile's list, not owned; written by process() until freeRes().
    AnnotationResource(const char* name, std::vector<Annotation>* annotations);

    /// Appends the file's annotations to the tile's list, then marks the resource Ready, also when
    /// the text does not parse (the tile then has none).
    void process() override;
    /// Also forgets the tile's list, so that a tile destroyed while process() runs is never written.
    void freeRes() override;

protected:
    std::vector<Annotation>* m_annotations; // guarded by m_lock
};

} // namespace tamov
