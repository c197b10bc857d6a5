#pragma once

#include "Geo.h"
#include "Vectors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tamov::import {

/// Writes the vector features of a run into a store file, bucketed by the tile of each
/// footprint's centre and each place's position, so that a tile reads back only its own. In
/// memory it keeps a few numbers a tile, the position of each place (for their proximities) and
/// the outer rings of the rare outlines wider than a tile; the features themselves go to disk as
/// they come. Nothing stands under the store's name until finish succeeds.
class FeatureStoreWriter {
public:
    FeatureStoreWriter(const std::filesystem::path& path, const std::string& revision, const ScenarioFrame& frame);
    ~FeatureStoreWriter();
    FeatureStoreWriter(const FeatureStoreWriter&) = delete;
    FeatureStoreWriter& operator=(const FeatureStoreWriter&) = delete;

    /// Adds footprints and places in the order read: that order numbers their feature IDs.
    void add(const Footprint& building);
    void add(const Place& place);

    /// Buckets the features by tile, lets the parts of buildings stand instead of the outlines
    /// that hold their centres, sets the places' proximities and puts the store in place with the
    /// counts given. False with a message when the disk refuses.
    bool finish(const VectorStats& buildings, const VectorStats& places, std::string& error);

private:
    struct Tile {
        std::uint64_t buildingBytes = 0;
        std::uint64_t placeBytes = 0;
        std::uint32_t buildings = 0;
        std::uint32_t places = 0;
        bool parts = false;
    };
    struct WideOutline {
        std::uint32_t seq = 0;
        std::vector<glm::vec2> outer;
    };
    void spill(std::size_t tile, std::uint8_t kind);
    bool bucket(std::string& error);
    bool replaceOutlines(std::vector<std::uint32_t>& removed, std::string& error);
    bool readBucket(std::size_t tile, std::vector<unsigned char>& bytes) const;

    std::filesystem::path m_path, m_spillPath, m_writingPath;
    std::string m_revision;
    ScenarioFrame m_frame;
    std::vector<Tile> m_tiles;
    std::vector<std::uint64_t> m_offsets;
    std::vector<WideOutline> m_wide;
    std::vector<glm::vec2> m_placePositions;
    std::uint32_t m_buildings = 0;
    std::uint32_t m_places = 0;
    std::vector<unsigned char> m_record;
    std::FILE* m_spill = nullptr;
    int m_file = -1;
    bool m_failed = false;
    bool m_finished = false;
};

/// Reads a store that FeatureStoreWriter made: a tile's own features, on any thread.
class FeatureStore {
public:
    FeatureStore() = default;
    ~FeatureStore();
    FeatureStore(const FeatureStore&) = delete;
    FeatureStore& operator=(const FeatureStore&) = delete;

    /// Opens the store at path when it is whole, was made for this revision (inputs and options)
    /// and has tiles buckets; false with the reason otherwise.
    bool open(const std::filesystem::path& path, const std::string& revision, std::size_t tiles, std::string& error);
    bool isOpen() const { return m_file >= 0; }

    /// The buildings and places of tile with their feature IDs; false with a message when its
    /// bucket is damaged.
    bool read(std::size_t tile, std::vector<Footprint>& buildings, std::vector<Place>& places,
              std::string& error) const;

    /// The buildings that stand (parts replaced their outlines) and the places: the feature IDs
    /// that they take, from 1.
    std::uint64_t buildings() const { return m_buildings - m_removed.size(); }
    std::uint64_t places() const { return m_places; }
    const VectorStats& buildingStats() const { return m_buildingStats; }
    const VectorStats& placeStats() const { return m_placeStats; }

private:
    struct Bucket {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
        std::uint32_t buildings = 0;
        std::uint32_t places = 0;
        std::uint64_t checksum = 0;
    };
    std::filesystem::path m_path;
    std::vector<Bucket> m_buckets;
    std::vector<std::uint32_t> m_removed;
    std::uint64_t m_dataStart = 0;
    std::uint64_t m_buildings = 0;
    std::uint64_t m_places = 0;
    VectorStats m_buildingStats;
    VectorStats m_placeStats;
    int m_file = -1;
};

} // namespace tamov::import
