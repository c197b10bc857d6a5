/*
 * Constructs cache entries, taking a null id as empty, and reports their byte size.
 */
#include "core/resource/CachedItem.h"

namespace tamov {

CachedItem::CachedItem(const char* id) : m_id(id ? id : "")
{
}

CachedItem::~CachedItem() = default;

unsigned int CachedItem::size() const
{
    return m_size;
}

} // namespace tamov
