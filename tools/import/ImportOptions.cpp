/*
 * Turns the import tool's command line into an ImportOptions and holds the help text.
 * ParseImportArguments resets the options, then walks the arguments once. An option that takes a
 * value consumes the next argument, and the four input options also take every following argument
 * that does not start with '-'. Flags just set a field, and the first argument that is not an
 * option becomes the output folder. After the walk, checks that span several options run: a folder
 * is given, run modes are not mixed, and there is something to import. The first problem stops
 * parsing with a one-line message and leaves the options partly filled.
 */
#include "ImportOptions.h"

#include "Credits.h"
#include "Geo.h"

#include <ogr_spatialref.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tamov::import {

// The help text; its option list names the same options that ParseImportArguments accepts, so a
// new option needs an entry in both.
const char* const ImportUsage =
    "usage: import <out folder> [--dem FILE...]... [--imagery FILE...]... [--buildings FILE...]...\n"
    "              [--poi FILE...]...\n"
    "              [--model FILE --at lat,lon[,height[,heading]]]... [--flight FILE]\n"
    "              [--area lat0,lon0,lat1,lon1] [--tile-size METRES] [--name TEXT] [--crs CRS]\n"
    "              [--nodata VALUE] [--credit TEXT]...\n"
    "              [--bands R,G,B] [--jobs N] [--prepare | --part I/N | --finish]\n"
    "              [--resume] [--overwrite] [--quiet]\n"
    "Turns geodata into a scenario folder that the viewer opens. At least one of --dem, --imagery,\n"
    "--buildings, --poi or --model. Each of --dem, --imagery, --buildings and --poi takes one value or\n"
    "more up to the next option (ortho/*.tif); a value is a file, a folder (its files of the kind),\n"
    "a list file (.txt, .lst: a value a line) or any of them as VALUE@CRS (in that coordinate system).\n"
    "  --dem FILE        elevation model, any raster GDAL reads (GeoTIFF, SRTM .hgt, ASCII grid, ...);\n"
    "                    several files mosaic, the first given wins where they overlap; the band's\n"
    "                    scale, offset and unit (metres, centimetres, millimetres, feet) are applied\n"
    "  --imagery FILE    aerial or satellite image, any raster GDAL reads (1, 3 or 4 bands, 8 or 16 bit)\n"
    "  --bands R,G,B     the imagery bands shown as red, green and blue (e.g. 3,2,1 for Landsat)\n"
    "  --buildings FILE  footprints: GeoJSON, OpenStreetMap (.osm, .osm.pbf) or any OGR vector source;\n"
    "                    heights from \"height\", \"building:levels\" x 3 m, else 10 m; bottoms from\n"
    "                    \"min_height\" or \"building:min_level\"; building:part polygons replace outlines\n"
    "  --poi FILE        named points (GeoJSON, OpenStreetMap, OGR): annotations with name and description\n"
    "  --model FILE --at lat,lon[,height[,heading]]\n"
    "                    a 3D model (glTF/GLB, OBJ, COLLADA/KMZ) placed on the terrain\n"
    "  --flight FILE     camera flight as JSON keyframes; without it an orbit over the area\n"
    "  --area ...        clip to this box (degrees); default the extent of the rasters (or vectors)\n"
    "  --tile-size M     edge of a tile in metres (default 500)\n"
    "  --name TEXT       the scenario's name in its metadata\n"
    "  --credit TEXT     a credit the view shows in its corner (repeatable); a last word that is a web\n"
    "                    address becomes its link: --credit \"Heights: State survey https://survey.example\"\n"
    "                    Written first, then OpenStreetMap's for OpenStreetMap inputs and the copyright\n"
    "                    that rasters carry; each once, at most 16\n"
    "  --crs CRS         coordinate system of inputs that carry none: EPSG:N, WKT, a PROJ string or a\n"
    "                    .prj file; FILE@CRS (for any input) gives one file its system, whatever it says\n"
    "  --nodata VALUE    the no-data value of rasters whose bands have no no-data tag (e.g. -9999)\n"
    "  --jobs N          worker threads (default: one per core); the output stays the same\n"
    "  --prepare         before the parts: make the height field once, for every part to read\n"
    "  --part I/N        make only the I-th of N blocks of tiles into the folder (array jobs)\n"
    "  --finish          after all parts: write the description, overview and metadata\n"
    "  --resume          after a run that stopped (killed, out of time): make only the tiles it did\n"
    "                    not finish; the same inputs and options give the same bytes\n"
    "  --overwrite       replace the output path even when it is not a scenario that import wrote\n"
    "                    (a file, a folder with other content); without it such a path is refused\n"
    "  --quiet           no progress on the terminal\n";

namespace {

// Reads a whole text as one double. It fails on empty text, on anything after the number ("12m"),
// on a range error reported through errno, and on infinities or NaN, which strtod would otherwise
// accept; leading white space still passes, as strtod skips it.
bool number(const std::string& text, double& out)
{
    // On an empty string strtod leaves end at the start, where '\0' would pass the end test below,
    // so empty text is refused first.
    if (text.empty())
        return false;
    char* end = nullptr;
    // Cleared so that only this call's ERANGE counts.
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(out);
}

// Splits comma-separated text into numbers, each checked by number: "47,9,47.2,9.6" gives four
// values, while "1,,2" fails at its empty item.
bool numbers(const std::string& text, std::vector<double>& out)
{
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        double v = 0;
        if (!number(item, v))
            return false;
        out.push_back(v);
    }
    // getline yields no empty item after a trailing comma, so "1,2," would otherwise read as two
    // numbers; the last-character test refuses it. Callers pass only non-empty values, so back()
    // has a character.
    return !out.empty() && text.back() != ',';
}

// Inclusive bounds: the poles and longitude ±180 pass.
bool latLon(double lat, double lon)
{
    return lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

} // namespace

bool ParseImportArguments(const std::vector<std::string>& args, ImportOptions& options, std::string& error)
{
    // Starts from defaults so nothing from an earlier parse survives, such as inputs appended to
    // the lists.
    options = ImportOptions();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takesValue = a == "--dem" || a == "--imagery" || a == "--buildings" || a == "--poi" ||
                                a == "--model" || a == "--at" || a == "--flight" || a == "--area" ||
                                a == "--tile-size" || a == "--name" || a == "--crs" || a == "--jobs" || a == "--part" ||
                                a == "--bands" || a == "--nodata" || a == "--credit";
        if (takesValue) {
            // The value is taken even when it starts with '-', which is how --nodata -9999 reads a
            // negative number; only an absent or empty argument is refused.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            const std::string& v = args[++i];
            std::vector<double> list;
            // Points at the list for the four input options and is null for the rest, so those
            // four share one branch.
            std::vector<std::string>* inputs = a == "--dem"         ? &options.dems
                                               : a == "--imagery"   ? &options.imagery
                                               : a == "--buildings" ? &options.buildings
                                               : a == "--poi"       ? &options.pois
                                                                    : nullptr;
            if (inputs) {
                // Every value up to the next option: a shell's expansion of ortho/*.tif.
                inputs->push_back(v);
                // Stops at an empty argument or one beginning with '-', so a file name starting
                // with '-' ends the list and is then read as an option.
                while (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
                    inputs->push_back(args[++i]);
            } else if (a == "--model") {
                options.models.push_back(ModelPlacement());
                options.models.back().file = v;
                // Demands that --at comes next with a value after it; the placement itself is
                // filled when the loop reaches that --at. Example: --model m.glb --at
                // 47.1,9.5,2,90 stands m.glb 2 m up, turned 90 degrees.
                if (i + 2 >= args.size() || args[i + 1] != "--at") {
                    error = "--model " + v + " needs --at lat,lon[,height[,heading]] after it";
                    return false;
                }
            } else if (a == "--at") {
                // The placement goes to the most recent --model, so --at before any model is
                // refused; it needs two to four numbers, the first two a valid latitude and
                // longitude.
                if (options.models.empty() || !numbers(v, list) || list.size() < 2 || list.size() > 4 ||
                    !latLon(list[0], list[1])) {
                    error = "--at needs lat,lon[,height[,heading]] after a --model, not " + v;
                    return false;
                }
                ModelPlacement& m = options.models.back();
                m.lat = list[0];
                m.lon = list[1];
                // Left out, height and heading are 0: "47.1,9.5" stands on the terrain facing
                // north.
                m.height = list.size() > 2 ? list[2] : 0.0;
                m.heading = list.size() > 3 ? list[3] : 0.0;
                m.placed = true;
            } else if (a == "--flight")
                options.flight = v;
            else if (a == "--area") {
                // South must lie strictly below north and west strictly below east, so a box of
                // zero size, or one whose western longitude exceeds its eastern, is refused.
                // Example: 5,2,3,4 fails because 5 >= 3.
                if (!numbers(v, list) || list.size() != 4 || !latLon(list[0], list[1]) || !latLon(list[2], list[3]) ||
                    list[0] >= list[2] || list[1] >= list[3]) {
                    error = "--area needs lat0,lon0,lat1,lon1 (south-west, then north-east corner), not " + v;
                    return false;
                }
                options.area = list;
            } else if (a == "--tile-size") {
                double size = 0;
                // Any finite number of metres in [50, 10000], fractions allowed.
                if (!number(v, size) || size < 50.0 || size > 10000.0) {
                    error = "--tile-size needs metres from 50 to 10000, not " + v;
                    return false;
                }
                options.tileSize = size;
            } else if (a == "--name")
                options.name = v;
            else if (a == "--credit") {
                // CreditOf splits off a trailing web address as the link; a value of only white
                // space leaves no text and is refused.
                options.credits.push_back(CreditOf(v));
                if (options.credits.back().text.empty()) {
                    error = "--credit needs a text to show, not only white space";
                    return false;
                }
            } else if (a == "--crs") {
                // ReferenceSystem decides whether the text names a coordinate system,
                // UnknownSystem words the refusal (as for 4326 without EPSG:), and only the text
                // itself is stored.
                if (!ReferenceSystem(v)) {
                    error = "--crs " + UnknownSystem(v);
                    return false;
                }
                options.crs = v;
            } else if (a == "--nodata") {
                // number writes straight into noData; hasNoData marks it as given, since any
                // value, 0 included, can be a no-data value.
                if (!number(v, options.noData)) {
                    error = "--nodata needs a number, not " + v;
                    return false;
                }
                options.hasNoData = true;
            } else if (a == "--bands") {
                if (!numbers(v, list) || list.size() != 3) {
                    error = "--bands needs three band numbers R,G,B, not " + v;
                    return false;
                }
                for (double b : list) {
                    if (b < 1 || b > 64 || b != std::floor(b)) {
                        error = "--bands needs three band numbers R,G,B, not " + v;
                        return false;
                    }
                    options.bands.push_back(static_cast<int>(b));
                }
            } else if (a == "--jobs") {
                double jobs = 0;
                // Whole numbers from 1 to 64; the default 0 (one thread per core) cannot be given
                // on the command line.
                if (!number(v, jobs) || jobs < 1 || jobs > 64 || jobs != std::floor(jobs)) {
                    error = "--jobs needs a number from 1 to 64, not " + v;
                    return false;
                }
                options.jobs = static_cast<unsigned int>(jobs);
            } else if (a == "--part") {
                const std::size_t slash = v.find('/');
                double p = 0, n = 0;
                // Splits at the first slash; both sides must be whole with 1 <= I <= N <= 100000.
                // Example: 2/3 gives part 2 of 3, while 3/2 and /3 are refused.
                if (slash == std::string::npos || !number(v.substr(0, slash), p) || !number(v.substr(slash + 1), n) ||
                    n < 1 || n > 100000 || p < 1 || p > n || p != std::floor(p) || n != std::floor(n)) {
                    error = "--part needs I/N with 1 <= I <= N, not " + v;
                    return false;
                }
                options.part = static_cast<int>(p);
                options.parts = static_cast<int>(n);
            }
        } else if (a == "--finish") {
            options.finish = true;
        } else if (a == "--prepare") {
            options.prepare = true;
        } else if (a == "--overwrite") {
            options.overwrite = true;
        } else if (a == "--resume") {
            options.resume = true;
        } else if (a == "--quiet") {
            options.quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (options.folder.empty() && !a.empty()) {
            options.folder = a;
        } else {
            // An empty argument while no folder is set, or a second folder, ends the parse.
            error = options.folder.empty() ? "the folder is empty" : "more than one folder given: " + a;
            return false;
        }
    }
    // These checks wait until every argument is read, since the options they relate may come in
    // any order.
    if (options.folder.empty()) {
        error = "no output folder given (it comes first, before the options)";
        return false;
    }
    for (const ModelPlacement& m : options.models)
        if (!m.placed) {
            error = "--model " + m.file + " needs --at lat,lon[,height[,heading]] after it";
            return false;
        }
    if (options.resume && (options.part > 0 || options.finish || options.prepare)) {
        error = "--resume is for a single run (parts resume by running the missing ones again)";
        return false;
    }
    // Bools add as 0 or 1, so this counts the run modes given: --part 1/2 --finish sums to 2 and
    // is refused.
    if ((options.part > 0) + options.finish + options.prepare > 1) {
        error = "--prepare, --part and --finish are separate runs";
        return false;
    }
    // Any one kind of input is enough; --flight, --area or --name alone give nothing to import.
    if (options.dems.empty() && options.imagery.empty() && options.buildings.empty() && options.pois.empty() &&
        options.models.empty()) {
        error = "nothing to import: give at least one --dem, --imagery, --buildings, --poi or --model";
        return false;
    }
    return true;
}

} // namespace tamov::import
