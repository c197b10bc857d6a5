#pragma once

#include "core/resource/CachedItem.h"
#include "vis/annotation/Annotation.h"

#include <vector>

namespace tamov {

class AnnotationCache;
class AnnotationResource;
class Logger;

/// The annotations of one tile's annotation file, loaded through the cache's resource processor.
/// Render thread only; the worker writes the list only until the resource reports Ready.
class AnnotationTile : public CachedItem {
public:
    /// Queues the loading of the file name on the cache's processor (nothing without one). A
    /// failed file is reported to log, the viewer's.
    AnnotationTile(const char* name, AnnotationCache* cache, Logger& log);
    /// Lets go of a resource still pending.
    ~AnnotationTile() override;

    // The resource writes into this tile's own list.
    AnnotationTile(const AnnotationTile&) = delete;
    AnnotationTile& operator=(const AnnotationTile&) = delete;

    /// Takes the loaded annotations over once they are there (a failed file is logged once) and
    /// then appends copies of them to list; appends nothing while the file is still loading.
    void appendTo(std::vector<Annotation>& list);

protected:
    AnnotationResource* m_resource = nullptr; // until the file is done
    std::vector<Annotation> m_annotations;    // written by the resource until it is Ready

private:
    void releaseResource();

    Logger& m_log;
};

} // namespace tamov
