#include "vis/annotation/AnnotationTile.h"

#include "core/base/Logger.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/resource/AnnotationResource.h"
#include "vis/resource/ResourceProcessor.h"

namespace tamov {

namespace {

// What the list holds, as the cache's budget counts it.
unsigned int bytesOf(const std::vector<Annotation>& annotations)
{
    std::size_t bytes = annotations.capacity() * sizeof(Annotation);
    for (const Annotation& a : annotations)
        bytes += a.content.capacity();
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(bytes);
}

} // namespace

AnnotationTile::AnnotationTile(const char* name, AnnotationCache* cache, Logger& log) : CachedItem(name), m_log(log)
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
        case RenderResource::Ready:
            releaseResource();
            m_size = bytesOf(m_annotations);
            break;
        case RenderResource::LoadFailed:
        case RenderResource::ProcessFailed:
        case RenderResource::NotFound:
            m_log.error("Annotation unpacking failed: ");
            m_log.error(id());
            m_log.error("\n");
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
