// The store of vector features: each tile gets back its own, numbered as read, parts standing
// instead of their outlines; a damaged or foreign store is refused.

#include "FeatureStore.h"
#include "ImportTestSupport.h"

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace tamov::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr const char* Revision = "01234567-89ab-4cde-8f01-23456789abcd";

// 6 x 5 tiles of 50 m.
ScenarioFrame smallFrame()
{
    ScenarioFrame frame;
    frame.zone = 32;
    frame.tileSize = 50.0;
    frame.cols = 6;
    frame.rows = 5;
    frame.groundQuads = 4;
    frame.fieldSize = 25;
    return frame;
}

Footprint rectangle(glm::vec2 lo, glm::vec2 hi, bool part, const std::string& label)
{
    Footprint b;
    b.rings = {{lo, {hi.x, lo.y}, hi, {lo.x, hi.y}}};
    b.centre = 0.5f * (lo + hi);
    b.part = part;
    b.label = label;
    b.height = 3.0f + lo.x / 10.0f;
    return b;
}

// What a tile read back: by label, the feature IDs.
using Read = std::map<std::string, std::uint64_t>;

// Every tile read back: each feature must come from the tile of its centre.
Read readAll(const FeatureStore& store, const ScenarioFrame& frame)
{
    Read read;
    for (std::size_t t = 0; t < static_cast<std::size_t>(frame.rows) * static_cast<std::size_t>(frame.cols); ++t) {
        std::vector<Footprint> buildings;
        std::vector<Place> places;
        std::string error;
        EXPECT_TRUE(store.read(t, buildings, places, error)) << error;
        for (const Footprint& b : buildings) {
            EXPECT_EQ(frame.tileAt(b.centre.x, b.centre.y), t) << b.label;
            read[b.label] = b.featureID;
        }
        for (const Place& p : places) {
            EXPECT_EQ(frame.tileAt(p.position.x, p.position.y), t) << p.name;
            read[p.name] = p.featureID;
        }
    }
    return read;
}

TEST(FeatureStoreTest, TilesReadTheirOwnFeaturesNumberedAsRead)
{
    TempFolder work;
    const ScenarioFrame frame = smallFrame();
    const float width = 300.0f, depth = 250.0f;
    // Houses on every tile in a pseudo-random order; outlines of every size up to wider than
    // three tiles, some holding parts whose centre lies tiles away from the outline's own.
    std::vector<Footprint> buildings;
    unsigned int seed = 11;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) / 65536u % 32768u / 32768.0f; };
    for (int k = 0; k < 400; ++k) {
        const glm::vec2 lo(next() * (width - 10.0f), next() * (depth - 10.0f));
        const glm::vec2 size(2.0f + next() * (k % 10 == 0 ? 180.0f : 12.0f), 2.0f + next() * 12.0f);
        const glm::vec2 hi = glm::min(lo + size, glm::vec2(width - 0.5f, depth - 0.5f));
        buildings.push_back(rectangle(lo, hi, k % 7 == 3, "b" + std::to_string(k)));
    }
    std::vector<Place> places(60);
    for (std::size_t k = 0; k < places.size(); ++k) {
        places[k].position = glm::vec2(next() * width, next() * depth);
        places[k].name = "p" + std::to_string(k);
        places[k].description = k % 2 ? "" : "with a description";
    }
    // Which outlines give way: those holding the centre of any part, found here by brute force.
    auto holds = [](const Footprint& outline, glm::vec2 p) {
        const glm::vec2 lo = outline.rings[0][0], hi = outline.rings[0][2];
        return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y;
    };
    std::vector<bool> gone(buildings.size(), false);
    int removed = 0;
    for (std::size_t o = 0; o < buildings.size(); ++o)
        for (const Footprint& part : buildings)
            if (!buildings[o].part && part.part && !gone[o] && holds(buildings[o], part.centre)) {
                gone[o] = true;
                ++removed;
            }
    ASSERT_GT(removed, 10) << "the fixture should replace outlines";

    const fs::path path = work / "features";
    {
        FeatureStoreWriter writer(path, Revision, frame);
        for (const Footprint& b : buildings)
            writer.add(b);
        for (const Place& p : places)
            writer.add(p);
        VectorStats b, p;
        b.read = 400;
        b.skipped = 3;
        p.read = 60;
        std::string error;
        ASSERT_TRUE(writer.finish(b, p, error)) << error;
    }
    EXPECT_FALSE(fs::exists(path.string() + ".spill")) << "the spill file is removed";
    FeatureStore store;
    std::string error;
    ASSERT_TRUE(store.open(path, Revision, 30, error)) << error;
    EXPECT_EQ(store.buildings(), 400u - static_cast<unsigned>(removed));
    EXPECT_EQ(store.places(), 60u);
    EXPECT_EQ(store.buildingStats().read, 400 - removed);
    EXPECT_EQ(store.buildingStats().skipped, 3);

    Read expected;
    std::uint64_t id = 0;
    for (std::size_t k = 0; k < buildings.size(); ++k)
        if (!gone[k])
            expected[buildings[k].label] = ++id;
    for (const Place& p : places)
        expected[p.name] = ++id;
    EXPECT_EQ(readAll(store, frame), expected);

    // Features come back as they went in, the places with their proximities.
    std::vector<glm::vec2> positions;
    for (const Place& p : places)
        positions.push_back(p.position);
    const std::vector<float> proximities = Proximities(positions);
    const std::size_t tile = frame.tileAt(buildings[0].centre.x, buildings[0].centre.y);
    std::vector<Footprint> own;
    std::vector<Place> ownPlaces;
    ASSERT_TRUE(store.read(tile, own, ownPlaces, error)) << error;
    for (const Footprint& b : own)
        if (b.label == "b0") {
            EXPECT_EQ(b.rings, buildings[0].rings);
            EXPECT_EQ(b.height, buildings[0].height);
        }
    for (std::size_t t = 0; t < 30; ++t) {
        ASSERT_TRUE(store.read(t, own, ownPlaces, error)) << error;
        for (const Place& p : ownPlaces) {
            const std::size_t k = std::stoul(p.name.substr(1));
            EXPECT_EQ(p.proximity, proximities[k]) << p.name;
            EXPECT_EQ(p.description, places[k].description) << p.name;
        }
    }
}

// A small store of a few features over the small frame; its path.
fs::path smallStore(const TempFolder& work)
{
    fs::path path = work / "features";
    FeatureStoreWriter writer(path, Revision, smallFrame());
    for (int k = 0; k < 8; ++k) {
        const glm::vec2 lo(5.0f + 37.0f * k, 5.0f + 29.0f * k);
        writer.add(rectangle(lo, lo + glm::vec2(10.0f, 8.0f), k == 5, "house " + std::to_string(k)));
    }
    Place p;
    p.name = "square";
    p.position = glm::vec2(120.0f, 80.0f);
    writer.add(p);
    std::string error;
    EXPECT_TRUE(writer.finish({}, {}, error)) << error;
    return path;
}

// Whether the store at path is refused: on opening, or on reading one of its tiles.
bool refused(const fs::path& path, const char* revision, std::size_t tiles)
{
    FeatureStore store;
    std::string error;
    if (!store.open(path, revision, tiles, error))
        return true;
    std::vector<Footprint> buildings;
    std::vector<Place> places;
    for (std::size_t t = 0; t < tiles; ++t)
        if (!store.read(t, buildings, places, error))
            return true;
    return false;
}

TEST(FeatureStoreTest, RefusesStoresOfOtherRunsAndDamagedOnes)
{
    TempFolder work;
    const fs::path path = smallStore(work);
    EXPECT_FALSE(refused(path, Revision, 30));
    EXPECT_TRUE(refused(path, "11111111-89ab-4cde-8f01-23456789abcd", 30)) << "another revision";
    EXPECT_TRUE(refused(path, Revision, 31)) << "another grid of tiles";
    EXPECT_TRUE(refused(work / "missing", Revision, 30));

    std::string bytes = testing::ReadText(path);
    auto rewrite = [&](const std::string& damaged) { std::ofstream(path, std::ios::binary) << damaged; };
    // Cut short anywhere (a killed run), or one byte changed anywhere: never read as whole.
    for (std::size_t size : {std::size_t{0}, std::size_t{50}, bytes.size() / 2, bytes.size() - 1}) {
        rewrite(bytes.substr(0, size));
        EXPECT_TRUE(refused(path, Revision, 30)) << "cut to " << size << " bytes";
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        rewrite(damaged);
        ASSERT_TRUE(refused(path, Revision, 30)) << "byte " << at << " of " << bytes.size();
    }
    rewrite(bytes + "x");
    EXPECT_TRUE(refused(path, Revision, 30)) << "a byte more";
}

TEST(FeatureStoreTest, NothingUnderItsNameUntilFinished)
{
    TempFolder work;
    const fs::path path = work / "features";
    {
        FeatureStoreWriter writer(path, Revision, smallFrame());
        writer.add(rectangle({1, 1}, {5, 5}, false, "a"));
        // Left without finish, as by an error while reading the inputs.
    }
    EXPECT_TRUE(fs::is_empty(work.path())) << "neither the store nor its spill file";
}

} // namespace
} // namespace tamov::import
