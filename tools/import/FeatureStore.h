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

/// The tile of a scene position, clamped into the frame's grid: row * cols + col.
std::size_t FeatureTile(const ScenarioFrame& frame, float x, float y);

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

    std::filesystem::path path_, spillPath_, writingPath_;
    std::string revision_;
    ScenarioFrame frame_;
    std::vector<Tile> tiles_;
    std::vector<std::uint64_t> offsets_;
    std::vector<WideOutline> wide_;
    std::vector<glm::vec2> placePositions_;
    std::uint32_t buildings_ = 0;
    std::uint32_t places_ = 0;
    std::vector<unsigned char> record_;
    std::FILE* spill_ = nullptr;
    int file_ = -1;
    bool failed_ = false;
    bool finished_ = false;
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
    bool isOpen() const { return file_ >= 0; }

    /// The buildings and places of tile with their feature IDs; false with a message when its
    /// bucket is damaged.
    bool read(std::size_t tile, std::vector<Footprint>& buildings, std::vector<Place>& places,
              std::string& error) const;

    /// The buildings that stand (parts replaced their outlines) and the places: the feature IDs
    /// that they take, from 1.
    std::uint64_t buildings() const { return buildings_ - removed_.size(); }
    std::uint64_t places() const { return places_; }
    const VectorStats& buildingStats() const { return buildingStats_; }
    const VectorStats& placeStats() const { return placeStats_; }

private:
    struct Bucket {
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
        std::uint32_t buildings = 0;
        std::uint32_t places = 0;
        std::uint64_t checksum = 0;
    };
    std::filesystem::path path_;
    std::vector<Bucket> buckets_;
    std::vector<std::uint32_t> removed_;
    std::uint64_t dataStart_ = 0;
    std::uint64_t buildings_ = 0;
    std::uint64_t places_ = 0;
    VectorStats buildingStats_;
    VectorStats placeStats_;
    int file_ = -1;
};

} // namespace tamov::import
