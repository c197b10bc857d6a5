#pragma once

#include "core/resource/CachedItem.h"

#include <memory>
#include <vector>

namespace tamov {

class Logger;
class ResourceProcessor;
class UploadBudget;

/// Frame-stamped store of CachedItems with a byte budget: every request stamps its entry with the
/// current frame, and reduce() evicts the entries requested longest ago. The unpack token lets one
/// entry per frame step do its expensive unpacking. The cache alone owns its entries, through
/// shared_ptrs, so that a GuardedPtr to an entry (as render lists hold) knows when it was evicted.
/// Render thread only; no locking.
class Cache {
public:
    static constexpr unsigned int Pinned = 0xFFFFFFFFu;

    /// processor: not owned; the subclasses queue their entries' loading on it. log: the viewer's,
    /// which the entries report to; it must outlive the cache.
    Cache(ResourceProcessor* processor, Logger& log);
    /// Destroys every entry.
    virtual ~Cache();

    // The cache owns its entries: two caches sharing them would destroy them twice.
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    /// Evicts the entries requested longest ago, never those stamped with the current frame or
    /// later, until the sizes add up to budget or less. True when the total size changed.
    bool reduce(unsigned int budget);
    /// Destroys every entry; the frame counter stays.
    void clear();
    /// Sum of the entries' sizes (saturates at 0xFFFFFFFF).
    unsigned int memSize() const;
    /// Number of entries.
    unsigned int itemCount() const { return static_cast<unsigned int>(m_items.size()); }

    unsigned int frame() const { return m_frame; }
    /// Next frame step; frees the unpack token.
    void incFrame();
    /// Counter back to 0; the unpack token is untouched.
    void resetFrame();
    /// Without an upload budget: true for the first caller after each incFrame(). With one: true
    /// while the budget lets an upload start (the caller then measures it, see uploadBudget()).
    bool unpack();
    /// Shared by the caches of a scenario; not owned, may be null (the token above).
    void setUploadBudget(UploadBudget* budget) { m_uploadBudget = budget; }
    UploadBudget* uploadBudget() const { return m_uploadBudget; }

    ResourceProcessor* getResourceProcessor() const { return m_processor; }
    Logger& log() const { return m_log; }

protected:
    /// The entry with this id, made by produce() when there is none; stamped with the current frame.
    /// Never null.
    CachedItem* requestImpl(const char* id);
    /// A new entry with exactly this id, made with new; the cache takes ownership.
    virtual CachedItem* produce(const char* id) = 0;

private:
    std::vector<std::shared_ptr<CachedItem>> m_items; // ascending by id, bytewise as strcmp orders
    unsigned int m_frame = 0;
    bool m_unpacked = false;
    ResourceProcessor* m_processor;
    Logger& m_log;
    UploadBudget* m_uploadBudget = nullptr;
};

} // namespace tamov
