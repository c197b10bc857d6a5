#pragma once

#include "core/resource/ArrivalSignal.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace tamov {

class Resource;

/// Turns names relative to a scenario into Resources. request, setBaseDirectory, setSubDir and
/// requests run on the main thread; freeRes on the main thread or the resource processor's worker.
/// Every resource must be returned through freeRes before its queue is destroyed.
class ResourceRequestQueue {
public:
    ResourceRequestQueue() = default;
    ResourceRequestQueue(const ResourceRequestQueue& other);
    ResourceRequestQueue& operator=(const ResourceRequestQueue& other);
    virtual ~ResourceRequestQueue();

    /// A new resource for name (never null), counted as outstanding until freeRes.
    virtual Resource* request(const char* name) = 0;
    /// Forgets and destroys res (null is allowed) and sets the caller's pointer to null. A pointer
    /// this queue does not hold as outstanding is not destroyed.
    virtual void freeRes(Resource*& res);
    /// Sets the base directory and clears the sub directory.
    virtual void setBaseDirectory(const char* dir);
    /// Sets the sub directory ("data/<revision>/") between the base directory and every name.
    virtual void setSubDir(const char* dir);
    /// Number of outstanding resources.
    virtual unsigned int requests() const;
    /// Writes baseDirectory + subDir + name into out, unchanged; an empty string when that and its
    /// terminating zero do not fit into outSize bytes.
    virtual void resolve(const char* name, char* out, unsigned int outSize) const;
    /// Notified when a resource of this queue that was Loading finishes (queues whose resources
    /// finish within request() do not notify). Never null; a copy of a queue has its own.
    const std::shared_ptr<ArrivalSignal>& arrivals() const { return m_arrivals; }

protected:
    /// Records res as outstanding and returns it; request implementations end with this.
    Resource* track(Resource* res);
    /// Destroys a resource; queues call it from freeRes (the destructor is protected).
    static void destroy(Resource* res);

    std::string m_subDir;
    std::string m_baseDirectory;

private:
    std::shared_ptr<ArrivalSignal> m_arrivals = std::make_shared<ArrivalSignal>();
    std::set<Resource*> m_outstanding;
    mutable std::mutex m_outstandingLock;
};

} // namespace tamov
