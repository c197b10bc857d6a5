#pragma once

#include "Geo.h"

#include <string>
#include <vector>

namespace tamov::import {

/// One input file and the reference system the command line gives it.
struct InputFile {
    std::string path;
    SourceSystem system;
};

/// The files that the values of one input option name, in order: a file as it is; FILE@CRS for a
/// file in the system CRS whatever it says itself (a name that exists as a file is never split);
/// crs (--crs) for files without a system of their own. False with a one-line message naming the
/// value when a CRS cannot be read. Any thread.
bool ResolveInputs(const std::vector<std::string>& values, const std::string& crs, std::vector<InputFile>& files,
                   std::string& error);

} // namespace tamov::import
