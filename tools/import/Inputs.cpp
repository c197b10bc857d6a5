/*
 * Expands the values of one input option into an ordered list of files, each paired with its
 * source system. ResolveInputs binds a Resolver to the caller's output vector and error string and
 * feeds it each value. add strips an @CRS suffix and then dispatches. A folder is checked by GDAL
 * as one source, and otherwise yields its filtered, sorted entries. A list file feeds each line
 * back into add one level deeper. Anything else is appended as a file. The first failure stops
 * resolution and leaves an error naming the value.
 */
#include "Inputs.h"

#include <gdal.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace tamov::import {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& path)
{
    std::string e = path.extension().string();
    // Lower-cases the extension so ".TIF" matches ".tif". The cast through unsigned char keeps
    // tolower defined for bytes above 127.
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

// File name endings of the formats people deliver; sidecars (.tfw, .prj, .aux.xml, .ovr) are not
// among them.
bool usualFile(const fs::path& path, InputKind kind)
{
    // extension() takes only the text after the last dot, so "a.tif.ovr" gives ".ovr" and
    // "a.aux.xml" gives ".xml"; neither is listed.
    static const char* const rasters[] = {".tif", ".tiff", ".asc", ".hgt", ".img", ".vrt", ".jp2",
                                          ".dem", ".bil",  ".bt",  ".flt", ".xyz", ".nc",  ".dt0",
                                          ".dt1", ".dt2",  ".ecw", ".sid", ".png", ".jpg", ".jpeg"};
    static const char* const vectors[] = {".geojson", ".json", ".shp", ".gpkg",   ".osm",     ".pbf",
                                          ".fgb",     ".kml",  ".gml", ".sqlite", ".cityjson"};
    const std::string e = lowerExtension(path);
    if (kind == InputKind::Raster)
        return std::find_if(std::begin(rasters), std::end(rasters), [&](const char* x) { return e == x; }) !=
               std::end(rasters);
    return std::find_if(std::begin(vectors), std::end(vectors), [&](const char* x) { return e == x; }) !=
           std::end(vectors);
}

bool listFile(const fs::path& path)
{
    const std::string e = lowerExtension(path);
    return e == ".txt" || e == ".lst" || e == ".list";
}

// Whether GDAL reads a folder as one source of the kind.
bool oneSource(const fs::path& folder, InputKind kind)
{
    InitGdal();
    const unsigned int flags = (kind == InputKind::Raster ? GDAL_OF_RASTER : GDAL_OF_VECTOR) | GDAL_OF_READONLY;
    GDALDatasetH d = GDALOpenEx(folder.string().c_str(), flags, nullptr, nullptr, nullptr);
    // A vector dataset counts as one source only if it also has at least one layer.
    const bool one = d && (kind == InputKind::Raster || GDALDatasetGetLayerCount(d) > 0);
    if (d)
        GDALClose(d);
    return one;
}

class Resolver {
public:
    // Holds references to crs, files and error, so all three must outlive the Resolver; every add
    // appends to files and writes any message into error.
    Resolver(const std::string& crs, InputKind kind, std::vector<InputFile>& files, std::string& error)
        : m_crs(crs), m_kind(kind), m_files(files), m_error(error)
    {
    }

    bool add(const std::string& value, const SourceSystem* given, int depth)
    {
        std::error_code ec;
        std::string path = value;
        // Starts from --crs. A system passed in from an enclosing list replaces it entirely, so
        // list entries inherit the list's @CRS.
        SourceSystem system;
        system.crs = m_crs;
        if (given)
            system = *given;
        const std::size_t at = value.rfind('@');
        if (at != std::string::npos && at > 0 && !fs::exists(value, ec)) {
            path = value.substr(0, at);
            system.crs = value.substr(at + 1);
            system.overrides = true;
            // A suffix that ReferenceSystem rejects stops everything, with a message naming the
            // path.
            if (!ReferenceSystem(system.crs)) {
                m_error = path + ": " + UnknownSystem(system.crs);
                return false;
            }
        }
        // Check errors in ec are ignored, so a path that cannot be examined falls through to the
        // cases below.
        if (fs::is_directory(path, ec))
            return folder(path, system);
        if (listFile(path) && fs::is_regular_file(path, ec))
            return list(path, system, depth);
        // Any other value, including a path that does not exist, is appended without being
        // checked.
        m_files.push_back(InputFile{path, system});
        return true;
    }

private:
    bool folder(const std::string& path, const SourceSystem& system)
    {
        // A folder GDAL opens as one dataset (a shapefile folder, an ESRI grid) is taken whole,
        // and its contents are not listed.
        if (oneSource(path, m_kind)) {
            m_files.push_back(InputFile{path, system});
            return true;
        }
        std::vector<fs::path> entries;
        std::error_code ec;
        // increment(ec) reports errors instead of throwing, and the loop stops at the first one.
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            // Regular files are kept by extension. Subfolders are kept only for rasters, and only
            // when GDAL reads them as one raster; vector folders never descend.
            if (it->is_regular_file(ec) ? usualFile(p, m_kind)
                                        : m_kind == InputKind::Raster && it->is_directory(ec) && oneSource(p, m_kind))
                entries.push_back(p);
        }
        if (ec) {
            m_error = path + ": cannot be read: " + ec.message();
            return false;
        }
        if (entries.empty()) {
            m_error = path + ": a folder without " + (m_kind == InputKind::Raster ? "raster" : "vector") +
                      " files that the import reads";
            return false;
        }
        // Sorting by path makes the order independent of the directory, e.g. a.TIF, b.tif, c.asc.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& p : entries)
            m_files.push_back(InputFile{p.string(), system});
        return true;
    }

    bool list(const std::string& path, const SourceSystem& system, int depth)
    {
        // The top-level list is read at depth 0, so four levels of lists are read and a fifth is
        // refused. The limit also ends a list that names itself.
        if (depth >= 4) {
            m_error = path + ": lists nest too deep";
            return false;
        }
        // A file that cannot be opened yields no lines and is reported below as a list without
        // files.
        std::ifstream in(path);
        const fs::path base = fs::path(path).parent_path();
        const std::size_t before = m_files.size();
        std::string line;
        while (std::getline(in, line)) {
            const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
            // Trims blanks at both ends, so "  d.tif  " becomes "d.tif" and a "#" after leading
            // blanks still marks a comment.
            line.erase(line.begin(), std::find_if_not(line.begin(), line.end(), blank));
            line.erase(std::find_if_not(line.rbegin(), line.rend(), blank).base(), line.end());
            if (line.empty() || line[0] == '#')
                continue;
            const fs::path entry(line);
            // Relative entries are resolved against the list's folder, not the working folder.
            // Each entry inherits the list's system unless it carries its own @CRS.
            if (!add(entry.is_absolute() ? line : (base / entry).string(), &system, depth + 1))
                return false;
        }
        // Counts files added by this list, including those from nested lists and folders.
        if (m_files.size() == before) {
            m_error = path + ": a list without files";
            return false;
        }
        return true;
    }

    const std::string& m_crs;
    InputKind m_kind;
    std::vector<InputFile>& m_files;
    std::string& m_error;
};

} // namespace

bool ResolveInputs(const std::vector<std::string>& values, const std::string& crs, InputKind kind,
                   std::vector<InputFile>& files, std::string& error)
{
    // Clearing first means files holds only this call's results, even after a failure.
    files.clear();
    Resolver resolver(crs, kind, files, error);
    for (const std::string& value : values)
        if (!resolver.add(value, nullptr, 0))
            return false;
    return true;
}

} // namespace tamov::import
