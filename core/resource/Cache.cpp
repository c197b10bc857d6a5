/*
 * Keeps the entries in a vector sorted by id as strcmp orders them, so requestImpl finds or
 * inserts by binary search and stamps each request with the frame counter. reduce() sorts by
 * stamp, newest first, to pop the oldest entries from the back, then restores id order for later
 * lookups. unpack() gives out one token per incFrame() unless an upload budget decides instead.
 */
#include "core/resource/Cache.h"

#include "core/resource/UploadBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tamov {

namespace {

using Entry = std::shared_ptr<CachedItem>;

bool idLess(const Entry& a, const Entry& b)
{
    return std::strcmp(a->id(), b->id()) < 0;
}

std::uint64_t totalSize(const std::vector<Entry>& items)
{
    std::uint64_t total = 0;
    for (const Entry& item : items)
        total += item->size();
    return total;
}

} // namespace

Cache::Cache(ResourceProcessor* processor, Logger& log) : m_processor(processor), m_log(log)
{
}

Cache::~Cache()
{
    clear();
}

CachedItem* Cache::requestImpl(const char* id)
{
    if (!id)
        id = "";
    // lower_bound yields both the match and the insertion point that keeps the order; with ids "a"
    // and "c" present, "b" goes between them.
    auto pos = std::lower_bound(m_items.begin(), m_items.end(), id,
                                [](const Entry& item, const char* key) { return std::strcmp(item->id(), key) < 0; });
    CachedItem* item = nullptr;
    if (pos != m_items.end() && std::strcmp((*pos)->id(), id) == 0) {
        item = pos->get();
    } else {
        item = produce(id);
        m_items.insert(pos, Entry(item));
    }
    item->setReqFrame(m_frame);
    return item;
}

bool Cache::reduce(unsigned int budget)
{
    // 64-bit, so that many large entries cannot wrap the total below the budget.
    const std::uint64_t total = totalSize(m_items);
    if (total <= budget)
        return false;

    std::sort(m_items.begin(), m_items.end(),
              [](const Entry& a, const Entry& b) { return a->getReqFrame() > b->getReqFrame(); });
    std::uint64_t remaining = total;
    while (!m_items.empty() && remaining > budget) {
        const CachedItem& oldest = *m_items.back();
        // A stamp at or above the current frame, Pinned included, stops eviction, since every
        // entry still in the vector is stamped at least as late.
        if (oldest.getReqFrame() >= m_frame)
            break;
        remaining -= oldest.size();
        m_items.pop_back();
    }
    // Back to id order, which requestImpl's binary search depends on.
    std::sort(m_items.begin(), m_items.end(), idLess);
    // Compares sums rather than counts, so evicting only zero-sized entries reports false.
    return remaining != total;
}

void Cache::clear()
{
    // In order of the ids, as they were always let go; the cache is already empty while they go.
    std::vector<Entry> items;
    items.swap(m_items);
    for (Entry& item : items)
        item.reset();
}

unsigned int Cache::memSize() const
{
    return static_cast<unsigned int>(std::min<std::uint64_t>(totalSize(m_items), 0xFFFFFFFFu));
}

void Cache::incFrame()
{
    ++m_frame;
    m_unpacked = false;
}

void Cache::resetFrame()
{
    m_frame = 0;
}

bool Cache::unpack()
{
    if (m_uploadBudget)
        return m_uploadBudget->mayStart();
    if (m_unpacked)
        return false;
    m_unpacked = true;
    return true;
}

} // namespace tamov
