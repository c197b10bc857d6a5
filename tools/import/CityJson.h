#pragma once

#include "Geo.h"
#include "Vectors.h"

#include <string>
#include <vector>

namespace tamov::import {

/// Whether path names a CityJSON file (".json" files whose "type" is "CityJSON", ".city.json").
bool IsCityJson(const std::string& path);

/// The extent (degrees) of a CityJSON file's buildings. Its coordinate system comes from
/// "metadata" → "referenceSystem" unless system names another. False with a message naming the file.
bool CityJsonExtent(const std::string& path, const SourceSystem& system, GeoBox& extent, std::string& error);

/// Reads the solids of a CityJSON file's "Building" and "BuildingPart" objects (their geometry of
/// the highest level of detail: solids, or surfaces) as buildings with their own triangles, each
/// set down with its lowest point at z 0 (the import stands it on the terrain). Objects without
/// usable surfaces are skipped and counted; those outside the tile grid are left out.
bool ReadCityJson(const std::string& path, const SourceSystem& system, const ScenarioFrame& frame,
                  const FootprintSink& keep, VectorStats& stats, std::string& error);

} // namespace tamov::import
