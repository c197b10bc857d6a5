#include "vis/resource/AnnotationResource.h"

#include "core/resource/Resource.h"
#include "vis/annotation/Annotation.h"

#include <iterator>

namespace tamov {

AnnotationResource::AnnotationResource(const char* name, std::vector<Annotation>* annotations)
    : RenderResource(name), m_annotations(annotations)
{
}

void AnnotationResource::process()
{
    if (state() != Loaded)
        return;
    // Only this thread's destructor releases m_res, so its bytes stay valid without the lock while
    // they are parsed; the lock guards the tile's list, which the owner may let go meanwhile.
    unsigned int size = 0;
    const void* data = m_res ? m_res->getData(size) : nullptr;
    std::vector<Annotation> read;
    if (data)
        Annotation::ReadFile(static_cast<const char*>(data), size, read);

    std::lock_guard<std::mutex> lock(m_lock);
    if (m_annotations)
        m_annotations->insert(m_annotations->end(), std::make_move_iterator(read.begin()),
                              std::make_move_iterator(read.end()));
    setState(Ready);
}

void AnnotationResource::freeRes()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_annotations = nullptr;
    }
    RenderResource::freeRes();
}

} // namespace tamov
