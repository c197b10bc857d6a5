#pragma once

#include "Vectors.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamov::import {

/// Vector features as compact binary records, for the import's own spill files. Each record
/// starts with its size in bytes (4) and its number in read order (4). Reading checks every size
/// against the bytes at hand: a damaged record is refused, never read beyond.

/// Appends b as a record numbered seq.
void PutFootprint(std::vector<unsigned char>& bytes, const Footprint& b, std::uint32_t seq);

/// Appends p as a record numbered seq.
void PutPlace(std::vector<unsigned char>& bytes, const Place& p, std::uint32_t seq);

/// Where in a place's record its proximity lies (a float), to set it in a record written before.
constexpr std::size_t PlaceProximityAt = 8;

/// The size and number of the record at data, when available bytes hold its start and the size
/// it gives fits; false otherwise.
bool RecordHead(const unsigned char* data, std::size_t available, std::uint32_t& size, std::uint32_t& seq);

/// Reads the record of size bytes at data (its size from RecordHead) into b; false when it is
/// damaged. featureID is left as it was.
bool GetFootprint(const unsigned char* data, std::size_t size, Footprint& b);

/// Reads the record of size bytes at data into p, as GetFootprint.
bool GetPlace(const unsigned char* data, std::size_t size, Place& p);

} // namespace tamov::import
