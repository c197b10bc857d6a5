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

/// What an input option reads: rasters (--dem, --imagery) or vectors (--buildings, --poi).
enum class InputKind { Raster, Vector };

/// The files that the values of one input option name, in order. A value is
/// - a file, taken as it is (a name that exists is never split at an "@");
/// - FILE@CRS: the file in the system CRS whatever it says itself (for a folder or a list: all in it);
/// - a folder: itself when GDAL reads it as one source of the kind (an ESRI grid, a folder of
///   shapefiles), else its files of the kind's usual extensions (and subfolders GDAL reads as one
///   raster), by name;
/// - a list file (.txt, .lst, .list): a value a line, relative to the list's folder; blank lines and
///   lines starting with "#" are skipped.
/// crs (--crs) serves files without a system of their own. False with a one-line message naming the
/// value when a CRS cannot be read, a folder or list holds no file of the kind, or lists nest too
/// deep. Any thread.
bool ResolveInputs(const std::vector<std::string>& values, const std::string& crs, InputKind kind,
                   std::vector<InputFile>& files, std::string& error);

} // namespace tamov::import
