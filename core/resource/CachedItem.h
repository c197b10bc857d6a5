#pragma once

#include <memory>
#include <string>

namespace tamov {

/// An entry of a Cache: an id, the frame of its last request and a byte size kept by the subclass.
/// Held by its cache in a shared_ptr, so that pointers to it can be guarded (GuardedPtr). Render
/// thread only, like its cache.
class CachedItem : public std::enable_shared_from_this<CachedItem> {
public:
    explicit CachedItem(const char* id);
    virtual ~CachedItem();

    CachedItem(const CachedItem&) = default;
    CachedItem& operator=(const CachedItem&) = default;

    const char* id() const { return m_id.c_str(); }
    unsigned int getReqFrame() const { return m_reqFrame; }
    /// 0xFFFFFFFF pins the entry: reduce never evicts it until it is requested again.
    void setReqFrame(unsigned int frame) { m_reqFrame = frame; }
    /// Bytes the entry holds; counted against the cache's budget.
    virtual unsigned int size() const;

protected:
    unsigned int m_reqFrame = 0;
    std::string m_id;
    unsigned int m_size = 0;
};

} // namespace tamov
