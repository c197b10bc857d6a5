#pragma once

#include "core/scenario/Credit.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tamov::import {

/// A model to place: its file and where it stands.
struct ModelPlacement {
    std::string file;
    double lat = 0.0;
    double lon = 0.0;
    /// Metres above the terrain at the position.
    double height = 0.0;
    /// Degrees clockwise from north.
    double heading = 0.0;
    /// Whether --at followed.
    bool placed = false;
};

/// The command line of the import tool.
struct ImportOptions {
    std::string folder;
    std::vector<std::string> dems;
    std::vector<std::string> imagery;
    std::vector<std::string> buildings;
    std::vector<std::string> pois;
    std::vector<ModelPlacement> models;
    std::string flight;
    /// South-west and north-east corners (lat0, lon0, lat1, lon1); empty for the inputs' extent.
    std::vector<double> area;
    double tileSize = 500.0;
    std::string name;
    /// --credit, in the order given: credits the scenario shows before those of its inputs.
    std::vector<Credit> credits;
    /// The CRS of inputs that carry none (anything GDAL/PROJ reads); empty when not given.
    std::string crs;
    /// --nodata: the no-data value of raster bands that carry no no-data tag.
    bool hasNoData = false;
    double noData = 0;
    /// Imagery bands shown as red, green and blue (1-based); empty for the file's own colours.
    std::vector<int> bands;
    /// Worker threads; 0 for one per core.
    unsigned int jobs = 0;
    /// --part I/N: index from 1 and count; 0 when the whole scenario is made at once.
    int part = 0;
    int parts = 0;
    /// --prepare: before the parts, the height field that every part then reads.
    bool prepare = false;
    bool finish = false;
    /// Replace the output path even when it holds something the import did not write.
    bool overwrite = false;
    /// --resume: a single run takes the tiles that a stopped run with the same inputs and options
    /// left in the staging folder.
    bool resume = false;
    /// For tests: stop as a killed run would after this many tiles (0: never), leaving the staging folder.
    std::size_t stopAfter = 0;
    bool quiet = false;
};

/// The text of --help.
extern const char* const ImportUsage;

/// Reads the command line after the program name. False with a one-line message for anything it
/// cannot use: unknown options, missing or malformed values, no input at all.
bool ParseImportArguments(const std::vector<std::string>& args, ImportOptions& options, std::string& error);

} // namespace tamov::import
