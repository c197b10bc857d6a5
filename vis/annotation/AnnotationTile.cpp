#include "vis/annotation/AnnotationTile.h"

#include "core/base/Logger.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/resource/AnnotationResource.h"
#include "vis/resource/ResourceProcessor.h"

namespace tamov {

AnnotationTile::AnnotationTile(const char* name, AnnotationCache* cache) : CachedItem(name)
{
    ResourceProcessor* processor = cache ? cache->getResourceProcessor() : nullptr;
    // Without a processor nobody would ever delete the resource.
    if (processor) {
        m_resource = new AnnotationResource(id(), &m_annotations);
        processor->add(m_resource);
    }
}

AnnotationTile::~AnnotationTile()
{
    releaseResource();
}

void AnnotationTile::releaseResource()
{
    if (m_resource)
        m_resource->freeRes();
    m_resource = nullptr;
}

void AnnotationTile::appendTo(std::vector<Annotation>& list)
{
    if (m_resource) {
        switch (m_resource->state()) {
        case RenderResource::Ready: releaseResource(); break;
        case RenderResource::LoadFailed:
        case RenderResource::ProcessFailed:
        case RenderResource::NotFound:
            Logger::Notify(Logger::Error, "Annotation unpacking failed: ");
            Logger::Notify(Logger::Error, id());
            Logger::Notify(Logger::Error, "\n");
            releaseResource();
            // A processing run that failed half-way must not leave a part of the file behind.
            m_annotations.clear();
            break;
        default: break;
        }
    }
    if (!m_resource)
        list.insert(list.end(), m_annotations.begin(), m_annotations.end());
}

} // namespace tamov
