#include "TileOutcome.h"

#include "Overview.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace tamov::import {

namespace fs = std::filesystem;

namespace {

// A part file starts with this, the data revision (inputs and options) and its part and count.
constexpr char PartMagic[8] = {'T', 'A', 'M', 'O', 'P', 'R', 'T', '1'};

} // namespace

// The file in which part I of N leaves its tiles' outcomes for the finishing run.
std::string PartFile(int part, int parts)
{
    return "parts/part_" + std::to_string(part) + "_of_" + std::to_string(parts);
}

// The tiles of part I of N: a block of neighbours in row order, the blocks of equal size.
std::pair<std::size_t, std::size_t> PartTiles(int part, int parts, std::size_t tiles)
{
    if (parts <= 0)
        return {0, tiles};
    const auto n = static_cast<std::size_t>(parts), i = static_cast<std::size_t>(part - 1);
    return {i * tiles / n, (i + 1) * tiles / n};
}

// The tiles first to end (row-major indices) in the order they are made: bands of four rows taken
// column by column, so that the tiles being made at once and one after another read neighbouring
// blocks of the sources, which GDAL's block cache still holds, however wide the area is.
std::vector<std::size_t> TileOrder(std::size_t first, std::size_t end, int cols)
{
    constexpr std::size_t BandRows = 4;
    const auto width = static_cast<std::size_t>(cols);
    std::vector<std::size_t> order;
    for (std::size_t t = first; t < end; ++t)
        order.push_back(t);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::size_t bandA = a / width / BandRows, bandB = b / width / BandRows;
        return bandA != bandB ? bandA < bandB : a % width < b % width;
    });
    return order;
}


// A tile's outcome as parts and resumable runs keep it: its index, ranges and overview pixels.
void PutOutcome(std::vector<unsigned char>& bytes, std::size_t t, const TileOutcome& outcome)
{
    auto put = [&](const void* p, std::size_t n) {
        bytes.insert(bytes.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    const std::uint32_t index = static_cast<std::uint32_t>(t);
    put(&index, 4);
    put(outcome.ranges, sizeof outcome.ranges);
    put(outcome.lodRect, sizeof outcome.lodRect);
    put(outcome.lodColours.data(), 4 * outcome.lodColours.size());
}

// Reads the outcome that PutOutcome wrote after its index; false when it is damaged or does not
// fit a grid of tiles tiles.
bool GetOutcome(std::istream& in, std::uint32_t index, std::size_t tiles, TileOutcome& t)
{
    in.read(reinterpret_cast<char*>(t.ranges), sizeof t.ranges);
    in.read(reinterpret_cast<char*>(t.lodRect), sizeof t.lodRect);
    const std::uint32_t* r = t.lodRect;
    const bool fits = r[0] < MaxOverviewEdge && r[1] < MaxOverviewEdge && r[2] <= MaxOverviewEdge - r[0] &&
                      r[3] <= MaxOverviewEdge - r[1];
    if (in && index < tiles && fits) {
        t.lodColours.resize(static_cast<std::size_t>(r[2]) * r[3]);
        in.read(reinterpret_cast<char*>(t.lodColours.data()), 4 * static_cast<std::streamsize>(t.lodColours.size()));
    }
    return in && index < tiles && fits;
}

bool WritePart(int part, int parts, const std::string& rev, const std::vector<TileOutcome>& tiles, OutputFolder& out)
{
    std::vector<unsigned char> bytes;
    auto put = [&](const void* p, std::size_t n) {
        bytes.insert(bytes.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    char revision[36] = {};
    std::copy_n(rev.begin(), std::min<std::size_t>(rev.size(), sizeof revision), revision);
    const std::int32_t which[2] = {part, parts};
    put(PartMagic, sizeof PartMagic);
    put(revision, sizeof revision);
    put(which, sizeof which);
    const auto [first, end] = PartTiles(part, parts, tiles.size());
    for (std::size_t t = first; t < end; ++t)
        PutOutcome(bytes, t, tiles[t]);
    return out.directory("parts") && out.write(PartFile(part, parts), bytes);
}

// Reads every part's outcomes into tiles; false with a message when a part is missing, broken, of
// other inputs or options (another revision) or of another count of parts.
bool ReadParts(const fs::path& staging, const std::string& rev, std::vector<TileOutcome>& tiles, std::string& error)
{
    int parts = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(staging / "parts", ec)) {
        int part = 0, count = 0;
        if (std::sscanf(entry.path().filename().string().c_str(), "part_%d_of_%d", &part, &count) != 2)
            continue;
        if (parts && count != parts) {
            error = "parts of runs into " + std::to_string(parts) + " and into " + std::to_string(count) +
                    " parts in " + staging.string() + ": remove it and run the parts again";
            return false;
        }
        parts = count;
    }
    if (parts <= 0) {
        error = "no parts to finish in " + staging.string() + ": run the --part I/N runs first";
        return false;
    }
    std::vector<bool> seen(tiles.size(), false);
    for (int part = 1; part <= parts; ++part) {
        const std::string name = "part " + std::to_string(part) + " of " + std::to_string(parts);
        std::ifstream in(staging / PartFile(part, parts), std::ios::binary);
        if (!in) {
            error = name + " is missing: run it before --finish";
            return false;
        }
        char magic[sizeof PartMagic] = {}, revision[36] = {};
        std::int32_t which[2] = {0, 0};
        in.read(magic, sizeof magic);
        in.read(revision, sizeof revision);
        in.read(reinterpret_cast<char*>(which), sizeof which);
        if (!in || !std::equal(magic, magic + sizeof magic, PartMagic) || which[0] != part || which[1] != parts) {
            error = name + " is damaged: run it again";
            return false;
        }
        if (std::string(revision, sizeof revision) != rev) {
            error = name + " was made from other inputs or options: run it again with these";
            return false;
        }
        std::uint32_t index = 0;
        while (in.read(reinterpret_cast<char*>(&index), 4)) {
            TileOutcome t;
            if (!GetOutcome(in, index, tiles.size(), t)) {
                error = name + " is damaged: run it again";
                return false;
            }
            tiles[index] = std::move(t);
            seen[index] = true;
        }
    }
    if (std::find(seen.begin(), seen.end(), false) != seen.end()) {
        error = "the parts do not cover every tile: were they run with the same inputs?";
        return false;
    }
    return true;
}

} // namespace tamov::import
