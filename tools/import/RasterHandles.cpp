/*
 * Keeps each thread's opened raster datasets and their transformers, keyed by source and overview
 * level, in a list of at most Capacity entries. find reuses a matching entry; otherwise it first
 * evicts the entry with the oldest use stamp when the list is full, then has the caller's open
 * fill a new one. close releases what an entry owns, and clear and the destructor close every
 * entry.
 */
#include "RasterHandles.h"

#include <gdal.h>
#include <gdal_alg.h>

#include <algorithm>

namespace tamov::import {

RasterHandles& RasterHandles::Local()
{
    thread_local RasterHandles handles;
    return handles;
}

RasterHandles::Entry* RasterHandles::find(std::uint64_t source, int level, const std::function<bool(Entry&)>& open)
{
    // One tick per lookup: a hit or a new entry takes the current tick, so the smallest used value
    // marks the least recently used entry.
    ++m_clock;
    for (Entry& e : m_entries)
        if (e.source == source && e.level == level) {
            e.used = m_clock;
            return &e;
        }
    if (m_entries.size() >= Capacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.used < b.used; });
        close(*oldest);
        m_entries.erase(oldest);
    }
    Entry e;
    e.source = source;
    e.level = level;
    e.used = m_clock;
    if (!open(e)) {
        // Releases whatever open set before it failed, so nothing leaks.
        close(e);
        return nullptr;
    }
    m_entries.push_back(e);
    // Points into m_entries, so a later find that erases or appends may invalidate it.
    return &m_entries.back();
}

void RasterHandles::close(Entry& e)
{
    if (e.transformer)
        GDALDestroyGenImgProjTransformer(e.transformer);
    if (e.dataset)
        GDALClose(e.dataset);
    // Nulled so that closing the same entry again releases nothing twice.
    e.transformer = e.dataset = nullptr;
}

void RasterHandles::clear()
{
    for (Entry& e : m_entries)
        close(e);
    m_entries.clear();
}

RasterHandles::~RasterHandles()
{
    clear();
}

} // namespace tamov::import
