#pragma once

#include "OutputFolder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace tamov::import {

/// The layers of a tile: ground, buildings, places, models.
constexpr int LayerCount = 4;

/// What a tile leaves for the description and the overview: its layers' height ranges and its
/// pixels of the overview image.
struct TileOutcome {
    float ranges[LayerCount][2] = {{1, -1}, {1, -1}, {1, -1}, {1, -1}};
    /// The rectangle of overview pixels and their colours, rows first.
    std::uint32_t lodRect[4] = {0, 0, 0, 0};
    std::vector<std::uint32_t> lodColours;
};


/// The tiles (row-major indices) of part I of N: a block of neighbours in row order, the blocks
/// of equal size; all of them without parts (N = 0).
std::pair<std::size_t, std::size_t> PartTiles(int part, int parts, std::size_t tiles);

/// The tiles first to end in the order they are made: bands of four rows taken column by column.
std::vector<std::size_t> TileOrder(std::size_t first, std::size_t end, int cols);

/// The file (in the staging folder) in which part I of N leaves its tiles' outcomes.
std::string PartFile(int part, int parts);

/// Appends tile t's outcome as parts and resumable runs keep it: its index, ranges and overview
/// pixels.
void PutOutcome(std::vector<unsigned char>& bytes, std::size_t t, const TileOutcome& outcome);
/// Reads the outcome that PutOutcome wrote after its index; false when it is damaged or does not
/// fit a grid of tiles tiles.
bool GetOutcome(std::istream& in, std::uint32_t index, std::size_t tiles, TileOutcome& t);

/// Writes the outcomes of part I of N's tiles, with the run's revision, into PartFile.
bool WritePart(int part, int parts, const std::string& rev, const std::vector<TileOutcome>& tiles, OutputFolder& out);
/// Reads every part's outcomes into tiles; false with a message when a part is missing, broken, of
/// other inputs or options (another revision) or of another count of parts.
bool ReadParts(const std::filesystem::path& staging, const std::string& rev, std::vector<TileOutcome>& tiles,
               std::string& error);

} // namespace tamov::import
