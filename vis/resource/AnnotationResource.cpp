#include "vis/resource/AnnotationResource.h"

namespace tamov {

AnnotationResource::AnnotationResource(const char* name, std::vector<Annotation>* annotations)
    : RenderResource(name), m_annotations(annotations)
{
}

void AnnotationResource::process()
{
    if (state() != Loaded)
        return;
    // The raw bytes stay held until deletion; the annotation reader will parse them here.
    setState(Ready);
}

} // namespace tamov
