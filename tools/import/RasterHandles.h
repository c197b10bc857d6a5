#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tamov::import {

/// The datasets and transformers one thread has opened to read rasters, kept across tiles: the
/// open, the parse of both systems and the transformer's set-up happen once per thread, source and
/// overview level, not once per tile. At most Capacity entries (file handles stay bounded with
/// hundreds of sources); the least recently used is closed first. Each thread has its own
/// (Local()); only that thread may use it. Entries own their dataset and transformer.
class RasterHandles {
public:
    static constexpr std::size_t Capacity = 48;

    struct Entry {
        std::uint64_t source = 0;
        int level = -1;
        void* dataset = nullptr;     // GDALDatasetH
        void* transformer = nullptr; // a GenImgProj transformer to georeferenced target coordinates
        std::uint64_t used = 0;
    };

    /// The calling thread's handles.
    static RasterHandles& Local();

    /// The entry of source (a Raster's id) at overview level (-1: full resolution); when missing,
    /// made by open, which fills dataset and transformer and returns false on failure (then
    /// nothing is kept and null is returned).
    Entry* find(std::uint64_t source, int level, const std::function<bool(Entry&)>& open);

    /// Closes everything (the calling thread's handles after an import).
    void clear();

    RasterHandles() = default;
    RasterHandles(const RasterHandles&) = delete;
    RasterHandles& operator=(const RasterHandles&) = delete;
    ~RasterHandles();

private:
    static void close(Entry& e);

    std::vector<Entry> m_entries;
    std::uint64_t m_clock = 0;
};

} // namespace tamov::import
