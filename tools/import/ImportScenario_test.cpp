// The import end to end on small rasters and vector files made here.

#include "ImportScenario.h"
#include "FolderLock.h"
#include "Geo.h"
#include "ImportTestSupport.h"

#include "core/base/Logger.h"
#include "core/camera/HeightField.h"
#include "core/json/JsonNode.h"
#include "core/scenario/ScenarioInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

namespace tamov::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteGeoTiff;

// A 40 x 40 elevation model of 25 m cells in UTM 32N (1 km square) sloping 1 m a cell eastwards
// from 100 m, with a hole of no-data cells in the middle.
constexpr double West = 500000.0, North = 5200000.0;
// Returns the path even when the write fails, because EXPECT_TRUE only records the failure; the
// test then fails at the import with its own message. The default name lets tests that need one
// model call slope(work) alone.
std::string slope(const TempFolder& folder, const char* name = "dem.tif")
{
    // Row-major with 40 values a row: row 0 is the northern edge, since North is the top of the
    // raster, and column 0 is the western edge. Index r * 40 + c holds column c of row r.
    std::vector<float> cells(40 * 40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c)
            cells[r * 40 + c] = (r >= 18 && r < 22 && c >= 18 && c < 22) ? -9999.0f : 100.0f + static_cast<float>(c);
    std::string path = folder / name;
    // 25.0 is the cell size in metres and West, North is the top-left corner. The model therefore
    // covers 500000 to 501000 east and 5199000 to 5200000 north. 32632 is the UTM 32N code named
    // above.
    EXPECT_TRUE(WriteGeoTiff(path, 40, 40, West, North, 25.0, 32632, cells));
    return path;
}

std::string read(const fs::path& path)
{
    // Reads the whole file as one string, so comparing two reads compares the files byte for byte.
    return testing::ReadText(path);
}

// The tests build their options from these, varying the output folder and the elevation models.
// Tiles of 250 m give four tile widths across slope()'s 1 km.
ImportOptions options(const std::string& folder, std::vector<std::string> dems)
{
    ImportOptions o;
    o.folder = folder;
    o.dems = std::move(dems);
    o.tileSize = 250.0;
    o.quiet = true;
    // Two jobs work on tiles side by side. SameInputsSameBytes runs one job against this to show
    // that the order of work leaves no trace in the bytes.
    o.jobs = 2;
    return o;
}

TEST(ImportScenarioTest, HeightsFollowTheElevationModelAndFillItsHoles)
{
    TempFolder work;
    const std::string dem = slope(work);
    ImportOptions o = options(work / "out", {dem});
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    // The hole alone is 16 cells, but the message names the margin as well, so the count is not
    // compared with 16.
    EXPECT_GT(summary.heightsFilled, 0u) << "the hole and the margin around the raster";

    ScenarioInfo info;
    const std::string description = read(fs::path(o.folder) / "scenario.json");
    ASSERT_TRUE(info.read(description.data(), static_cast<unsigned int>(description.size()), Logger::Standard()));
    // The system name that the description carries: a model in EPSG:32632 gives "UTM84-32N".
    EXPECT_STREQ(info.getCS(), "UTM84-32N");
    glm::vec3 origin;
    ASSERT_TRUE(info.getOrigin(origin));
    HeightField field;
    // The height field lies under data/<revision>/, and the description names that revision. A
    // path built from getRevGuid therefore finds this import's field.
    ASSERT_TRUE(field.fromFile((fs::path(o.folder) / "data" / info.getRevGuid() / "hf.grd").string().c_str()));
    // Cell centres of the model: height 100 + column; within the model's 25 m (1 m of height).
    for (int c : {2, 10, 30, 37}) {
        // Rows 3, 15 and 35 keep clear of the hole in rows 18 to 21, so each sample reads a cell
        // that had data.
        for (int r : {3, 15, 35}) {
            // Centre of cell (c, r). Column 10, row 15 gives 500000 + 10.5 × 25 = 500262.5 east
            // and 5200000 − 15.5 × 25 = 5199612.5 north, where the model holds 110 m.
            const double e = West + (c + 0.5) * 25.0, n = North - (r + 0.5) * 25.0;
            // HeightField takes float metres relative to the scene origin. Subtracting in double
            // first keeps the large UTM values from losing their fraction.
            const float h = field.query(static_cast<float>(e - origin.x), static_cast<float>(n - origin.y));
            // The 1 m tolerance is one cell's rise. Resampling within a cell passes, while a shift
            // of a whole cell does not.
            EXPECT_NEAR(h, 100.0f + c, 1.0f) << "column " << c << " row " << r;
        }
    }
    // Inside the hole: between its neighbours.
    const float hole = field.query(static_cast<float>(West + 500.0 - origin.x),
                                   static_cast<float>(North - 500.0 - origin.y));
    // 500 m in from the west and north edges is the corner shared by columns 19 and 20, in the
    // middle of the hole. The slope gives 120 m there. The ring of neighbours, columns 17 to 22
    // (117 to 122 m), fits inside the 4 m allowed.
    EXPECT_NEAR(hole, 120.0f, 4.0f);
}

// The height field of an imported scenario and the scene origin it is relative to.
struct Heights {
    HeightField field;
    // Stays zero until read succeeds in taking it from the description.
    glm::vec3 origin{0.0f};

    // Reads the description, then the origin, then the field. && stops at the first failure, so
    // false leaves the later members as they were. The field's path follows the revision, as in
    // the first test.
    bool read(const std::string& folder)
    {
        ScenarioInfo info;
        const std::string description = testing::ReadText(fs::path(folder) / "scenario.json");
        return info.read(description.data(), static_cast<unsigned int>(description.size()), Logger::Standard()) &&
               info.getOrigin(origin) &&
               field.fromFile((fs::path(folder) / "data" / info.getRevGuid() / "hf.grd").string().c_str());
    }
    // Takes absolute UTM easting and northing and shifts them by the origin. Callers can then give
    // positions in the model's own georeference.
    float at(double east, double north) const
    {
        return field.query(static_cast<float>(east - origin.x), static_cast<float>(north - origin.y));
    }
};

// A fixture over the area of slope(): 40 x 40 cells of 25 m in UTM 32N.
testing::RasterFile slopeFile()
{
    // Sets only the size, georeference and system. Callers change these or the storage fields and
    // hand the cells to write.
    testing::RasterFile file;
    file.width = file.height = 40;
    // GDAL's geotransform order: west edge, cell width, row rotation, north edge, column rotation,
    // cell height. The height is negative because rows run southwards.
    const double geo[6] = {West, 25.0, 0, North, 0, -25.0};
    std::copy(geo, geo + 6, file.geo);
    file.srs = "EPSG:32632";
    return file;
}

// Heights at cell centres of slope()'s area: 100 m + 1 m a column, within a cell's rise.
void expectSlope(const Heights& heights, const char* name)
{
    // Column 19, row 19 lies inside the middle 4 x 4 block. For inputs with a hole it checks the
    // filled height against the slope; the other samples read cells with data.
    for (int col : {2, 19, 30, 37})
        for (int r : {3, 19, 35}) {
            // Column 37, row 35 gives 500937.5 east and 5199112.5 north, where 137 m is expected.
            const float h = heights.at(West + (col + 0.5) * 25.0, North - (r + 0.5) * 25.0);
            EXPECT_NEAR(h, 100.0f + col, 1.0f) << name << ": column " << col << " row " << r;
        }
}

// Imports o as a case of a table named name: refused with a message holding refusal (and not
// wrong) when refusal is given, else made. True when it was made.
bool importsAsItShould(const ImportOptions& o, const char* name, const char* refusal, const char* wrong,
                       ImportSummary& summary)
{
    // Each call overwrites error, so the message tested is this import's own.
    std::string error;
    const bool imported = ImportScenario(o, summary, error);
    // No refusal is expected here: the import must succeed, and the result goes back so the caller
    // can check the output.
    if (!refusal) {
        EXPECT_TRUE(imported) << name << ": " << error;
        return imported;
    }
    // A refusal is expected: the message must hold the given words, and must not hold wrong when
    // it is given. This tells a refusal for the right reason from a refusal for another reason.
    EXPECT_FALSE(imported) << name;
    EXPECT_NE(error.find(refusal), std::string::npos) << name << ": " << error;
    if (wrong) {
        EXPECT_EQ(error.find(wrong), std::string::npos) << name << ": " << error;
    }
    // Also false when the import succeeded unexpectedly. The caller then skips its output checks,
    // and the failed expectation above is what reports.
    return false;
}

TEST(ImportScenarioTest, HeightsInTheUnitsAndScaleTheFileStates)
{
    TempFolder work;
    // The slope of slope() (100 m + 1 m a column) stored in other ways; the middle 4 x 4 cells are
    // -9999 where a case says so.
    struct Case {
        const char* name;
        // The GDAL storage type of the cells, so integer types of two widths and floats are all
        // exercised.
        GDALDataType type;
        // The file's scale and offset tags: a reader takes a height as stored × scale + offset.
        double scale, offset;
        // The file's unit tag; an empty string sets none.
        const char* unit;
        // The system written into the file. The US feet case gives a compound system whose
        // vertical part carries the unit.
        const char* srs;
        double metresPerValue; // how the file stores a height: (h - offset) / this (offsets in metres)
        bool hole;             // -9999 in the middle, no no-data tag
        bool noDataOption;     // --nodata -9999
        const char* error;     // part of the message when refused
    } cases[] = {
        {"centimetres as Int32, scale 0.01", GDT_Int32, 0.01, 0, "", "EPSG:32632", 0.01, false, false, nullptr},
        {"centimetres by unit", GDT_Int32, 1, 0, "cm", "EPSG:32632", 0.01, false, false, nullptr},
        {"international feet", GDT_Float32, 1, 0, "ft", "EPSG:32632", 0.3048, false, false, nullptr},
        {"decimetres over an offset", GDT_Int16, 0.1, 50, "metre", "EPSG:32632", 0.1, false, false, nullptr},
        {"US feet of the vertical system", GDT_Float32, 1, 0, "", "EPSG:32632+6360", 1200.0 / 3937.0, false, false,
         nullptr},
        {"-9999 without a tag, --nodata", GDT_Float32, 1, 0, "", "EPSG:32632", 1, true, true, nullptr},
        {"a unit that is no length", GDT_Float32, 1, 0, "furlongs per fortnight", "EPSG:32632", 1, false, false,
         "unknown unit"},
    };
    // Numbers the files and output folders, so each case writes its own and no import meets
    // another case's output.
    int k = 0;
    for (const Case& c : cases) {
        testing::RasterFile file = slopeFile();
        file.srs = c.srs;
        file.type = c.type;
        file.scale = c.scale;
        file.offset = c.offset;
        file.unit = c.unit;
        // Doubles, so one writer call serves the integer types and the float types alike.
        std::vector<double> cells(40 * 40);
        for (int r = 0; r < 40; ++r)
            for (int col = 0; col < 40; ++col) {
                // Only cases marked hole put -9999 in rows and columns 18 to 21. The value is a
                // raw marker and is not divided like the heights.
                const bool hole = c.hole && r >= 18 && r < 22 && col >= 18 && col < 22;
                // Inverts what a reader applies. For "centimetres as Int32, scale 0.01", column 5
                // stores 105 / 0.01 = 10500, which reads back as 10500 × 0.01 = 105 m. For
                // "decimetres over an offset", column 5 stores (105 − 50) / 0.1 = 550, which reads
                // as 550 × 0.1 + 50 = 105 m.
                const double stored = (100.0 + col - c.offset) / c.metresPerValue;
                // Rounded to thousandths, so the feet cases store values a float keeps. The
                // integer cases hold whole values here anyway.
                cells[r * 40 + col] = hole ? -9999.0 : std::round(stored * 1000.0) / 1000.0;
            }
        const std::string dem = work / ("dem" + std::to_string(++k) + ".tif");
        ASSERT_TRUE(file.write(dem, cells)) << c.name;
        ImportOptions o = options(work / ("out" + std::to_string(k)), {dem});
        // Only the case with a hole sets this. The other cases hold no -9999 cell, so the shared
        // noData value has nothing to match.
        o.hasNoData = c.noDataOption;
        o.noData = -9999.0;
        ImportSummary summary;
        // A refused case, such as the unknown unit, has no output to check.
        if (!importsAsItShould(o, c.name, c.error, nullptr, summary))
            continue;
        Heights heights;
        ASSERT_TRUE(heights.read(o.folder)) << c.name;
        expectSlope(heights, c.name);
        // On the slope the middle point is 120 m whether or not the case had a hole, so one check
        // covers both kinds of case.
        EXPECT_NEAR(heights.at(West + 500.0, North - 500.0), 120.0f, 4.0f)
            << c.name << ": the middle, a pit where the model had no data";
    }
}

TEST(ImportScenarioTest, EachInputInItsOwnSystemOrTheOneGivenForIt)
{
    TempFolder work;
    // Builds UTM 32N through GDAL so that one case can name the system as WKT text.
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    char* wkt = nullptr;
    // exportToWkt allocates the text with GDAL's allocator. It is copied into a std::string and
    // then released with CPLFree.
    utm.exportToWkt(&wkt);
    const std::string utmWkt = wkt;
    CPLFree(wkt);
    // The slope of slope(), stored in various systems and named in various ways.
    struct Case {
        const char* name;
        std::string srs;      // the file's own; empty for none
        bool controlPoints;   // georeferenced by control points
        std::string suffix;   // after the path: @CRS
        std::string crs;      // --crs
        const char* error;    // part of the message when refused
        const char* notError; // a wrong message that must not be given
    } cases[] = {
        {"its own system, --crs for others", "EPSG:32632", false, "", "EPSG:4326", nullptr, nullptr},
        {"none, --crs EPSG", "", false, "", "EPSG:32632", nullptr, nullptr},
        {"none, --crs as a PROJ string", "", false, "", "+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs", nullptr,
         nullptr},
        {"none, --crs as WKT", "", false, "", utmWkt, nullptr, nullptr},
        {"a wrong one, FILE@CRS", "EPSG:32633", false, "@EPSG:32632", "", nullptr, nullptr},
        {"none, FILE@CRS before --crs", "", false, "@EPSG:32632", "EPSG:4326", nullptr, nullptr},
        {"control points in its own system", "EPSG:32632", true, "", "", nullptr, nullptr},
        {"control points, FILE@CRS", "", true, "@EPSG:32632", "", nullptr, nullptr},
        {"none, an unknown --crs", "", false, "", "EPSG:999999", "EPSG:999999 is not a coordinate system",
         "has no coordinate system"},
        {"none, an unknown FILE@CRS", "", false, "@EPSG:999999", "", "EPSG:999999 is not a coordinate system",
         "has no coordinate system"},
        {"none and none given", "", false, "", "", "has no coordinate system; name it with --crs", nullptr},
    };
    // One set of cells serves every case; only the georeference and the way the system is named
    // change.
    std::vector<double> cells(40 * 40);
    for (int r = 0; r < 40; ++r)
        for (int col = 0; col < 40; ++col)
            cells[r * 40 + col] = 100.0 + col;
    int k = 0;
    for (const Case& c : cases) {
        testing::RasterFile file = slopeFile();
        // An empty string writes the file without a system, as the field's note says.
        file.srs = c.srs;
        // Control points place the raster instead of a geotransform, and the same slope is
        // expected either way.
        file.controlPoints = c.controlPoints;
        const std::string dem = work / ("dem" + std::to_string(++k) + ".tif");
        ASSERT_TRUE(file.write(dem, cells)) << c.name;
        // The suffix goes after the path. "a wrong one, FILE@CRS" passes the path plus
        // "@EPSG:32632" over the file's own 32633. "none, FILE@CRS before --crs" shows the suffix
        // taking precedence over --crs EPSG:4326.
        ImportOptions o = options(work / ("out" + std::to_string(k)), {dem + c.suffix});
        o.crs = c.crs;
        ImportSummary summary;
        // The unknown-code cases must name the code and must not claim the file has no system. A
        // bad given system is thus not reported as a missing one.
        if (!importsAsItShould(o, c.name, c.error, c.notError, summary))
            continue;
        // However the system arrived, the scene is in UTM 32N. That holds only if 32632 was used
        // and 4326 or 32633 were not.
        EXPECT_EQ(summary.cs, "UTM84-32N") << c.name;
        Heights heights;
        ASSERT_TRUE(heights.read(o.folder)) << c.name;
        expectSlope(heights, c.name);
    }
}

TEST(ImportScenarioTest, ElevationModelInTilesInAFolder)
{
    TempFolder work;
    // slope()'s area in four tiles of 20 x 20 cells, with the side files a delivery has.
    for (int t = 0; t < 4; ++t) {
        testing::RasterFile file = slopeFile();
        file.width = file.height = 20;
        // Tile t starts at column c0 and row r0 of the 40 x 40 grid. t = 3 gives c0 = r0 = 20, the
        // south-east quarter, whose top-left corner is 500 m east and 500 m south of West, North.
        const int c0 = (t % 2) * 20, r0 = (t / 2) * 20;
        file.geo[0] = West + c0 * 25.0;
        file.geo[3] = North - r0 * 25.0;
        std::vector<double> cells(20 * 20);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 20; ++c)
                cells[r * 20 + c] = 100.0 + c0 + c;
        fs::create_directories(work.path() / "dem");
        ASSERT_TRUE(file.write(work / ("dem/tile_" + std::to_string(t) + ".tif"), cells));
        // World file lines: cell width, two rotations, cell height, then the top-left position,
        // which is 0, 0 for every tile. expectSlope passes only if the tiles are placed by their
        // GeoTIFF georeference.
        std::ofstream(work / ("dem/tile_" + std::to_string(t) + ".tfw")) << "25\n0\n0\n-25\n0\n0\n";
    }
    // The input is the folder, so the import gathers the tiles inside it.
    ImportOptions o = options(work / "out", {work / "dem"});
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    Heights heights;
    ASSERT_TRUE(heights.read(o.folder));
    expectSlope(heights, "four tiles");
}

TEST(ImportScenarioTest, HeightsAgreeWithGdalInNationalGridsOfOtherDatums)
{
    TempFolder work;
    // National grids whose datums lie about 100 m from WGS84's: a model in each, rolling hills on
    // a tilt (slopes up to a third: a datum ignored or shifted twice is tens of metres off).
    struct Case {
        const char* name;
        // The EPSG code of the national grid the model is written in.
        int epsg;
        double lon, lat; // the model's south-west corner
    } cases[] = {
        {"DHDN / Gauss-Kruger zone 4", 31468, 11.50, 48.10},
        {"OSGB36 / British National Grid", 27700, -1.50, 52.50},
    };
    // 80 cells of 25 m make a model 2 km across.
    constexpr int Cells = 80;
    constexpr double Size = 25.0;
    // Height in metres at dx east and dy north of the model's south-west corner. It rises 0.05 m a
    // metre eastwards, plus hills of 80 m with wavelengths of 2500 m and 2800 m.
    auto hills = [](double dx, double dy) {
        return 400.0 + 0.05 * dx + 80.0 * std::sin(dx * 2.0 * M_PI / 2500.0) * std::cos(dy * 2.0 * M_PI / 2800.0);
    };
    const auto wgs = Wgs84();
    int k = 0;
    for (const Case& c : cases) {
        OGRSpatialReference grid;
        ASSERT_EQ(grid.importFromEPSG(c.epsg), OGRERR_NONE) << c.name;
        // GDAL 3 otherwise follows the authority's axis order. This keeps easting before northing,
        // and longitude before latitude, in each Transform below.
        grid.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        double x0 = c.lon, y0 = c.lat;
        // Turns the south-west corner from longitude and latitude into grid metres, in place.
        ASSERT_TRUE(Transform(*wgs, grid).apply(x0, y0)) << c.name;
        // Rounded to whole metres. y0 then becomes the north edge, 80 × 25 = 2000 m above the
        // rounded south corner, because the geotransform starts at the top left.
        x0 = std::round(x0);
        y0 = std::round(y0) + Cells * Size;
        testing::RasterFile file;
        file.width = file.height = Cells;
        const double geo[6] = {x0, Size, 0, y0, 0, -Size};
        std::copy(geo, geo + 6, file.geo);
        file.srs = "EPSG:" + std::to_string(c.epsg);
        std::vector<double> cells(Cells * Cells);
        for (int r = 0; r < Cells; ++r)
            for (int col = 0; col < Cells; ++col)
                cells[r * Cells + col] = static_cast<float>(hills((col + 0.5) * Size, (Cells - r - 0.5) * Size));
        const std::string dem = work / ("dem" + std::to_string(++k) + ".tif");
        ASSERT_TRUE(file.write(dem, cells)) << c.name;
        ImportOptions o = options(work / ("out" + std::to_string(k)), {dem});
        // 500 m tiles cover the 2 km model in four a side rather than eight.
        o.tileSize = 500.0;
        ImportSummary summary;
        std::string error;
        ASSERT_TRUE(ImportScenario(o, summary, error)) << c.name << ": " << error;
        Heights heights;
        ASSERT_TRUE(heights.read(o.folder)) << c.name;
        // The scene system must be a UTM zone. The zone follows from the area, so it is read back
        // rather than assumed.
        ASSERT_EQ(summary.cs.rfind("UTM84-", 0), 0u) << c.name;
        OGRSpatialReference utm;
        // For "UTM84-32N" the text after six characters is "32N"; stoi reads 32 and stops at N,
        // giving EPSG 32632. Both cases lie north of the equator, where 32600 + zone is WGS84's
        // UTM code.
        utm.importFromEPSG(32600 + std::stoi(summary.cs.substr(6)));
        utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        // Converts scene positions into the national grid through GDAL/PROJ, which is the
        // reference the import's heights are checked against.
        Transform toGrid(utm, grid);
        // Points of the scene where the model lies well inside, through GDAL/PROJ into the grid and
        // interpolated bilinearly between the model's cell centres.
        int compared = 0;
        // Steps of 170 m over the scene's tile extent in both directions; positions off the model
        // are dropped below.
        for (double e = 0; e < summary.cols * summary.tileSize; e += 170.0)
            for (double n = 0; n < summary.rows * summary.tileSize; n += 170.0) {
                double x = heights.origin.x + e, y = heights.origin.y + n;
                ASSERT_TRUE(toGrid.apply(x, y)) << c.name;
                // Pixel coordinates measured from cell centres: px = 0 is the centre of column 0
                // and py = 0 that of row 0. The integer parts therefore pick the upper-left of the
                // four centres around the point.
                const double px = (x - x0) / Size - 0.5, py = (y0 - y) / Size - 0.5;
                // Skips points within two cells of the edge, so all four neighbours exist and the
                // import's handling of the model's border plays no part.
                if (px < 2 || py < 2 || px > Cells - 3 || py > Cells - 3)
                    continue;
                const int i = static_cast<int>(px), j = static_cast<int>(py);
                // u and v lie in [0, 1): the fractions of the way to the next column and to the
                // next row.
                const double u = px - i, v = py - j;
                auto at = [&](int a, int b) { return cells[static_cast<std::size_t>(b) * Cells + a]; };
                // Bilinear: blends along each row by u, then between the rows by v. A point at u =
                // 0.25, v = 0 gives 0.75 × at(i, j) + 0.25 × at(i + 1, j).
                const double expected = (at(i, j) * (1 - u) + at(i + 1, j) * u) * (1 - v) +
                                        (at(i, j + 1) * (1 - u) + at(i + 1, j + 1) * u) * v;
                // 0.5 m leaves room for interpolation differences. With slopes of this size, a
                // datum shift of about 100 m would be tens of metres off.
                EXPECT_NEAR(heights.at(heights.origin.x + e, heights.origin.y + n), expected, 0.5)
                    << c.name << ": " << e << " m east, " << n << " m north of the origin";
                ++compared;
            }
        // More than 50 points must have been compared, so the test cannot pass by skipping all of
        // them.
        EXPECT_GT(compared, 50) << c.name;
    }
}

TEST(ImportScenarioTest, SummaryNamesTheResolutionsAndTheLimitsThatApplied)
{
    TempFolder work;
    const std::string dem = slope(work);
    ImportOptions o = options(work / "out", {dem});
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    // A 25 m model at 250 m tiles meets no limit. The message after << is built only when the
    // expectation fails, which is when caps has an entry to print.
    EXPECT_TRUE(summary.caps.empty()) << summary.caps.front();
    EXPECT_EQ(summary.demResolution, 25.0);
    const std::string plain = FormatSummary(o.folder, summary);
    // The summary states the model's resolution and the overview size in plain words, and no
    // "limited" line.
    EXPECT_NE(plain.find("elevation models: 25.00 m"), std::string::npos) << plain;
    EXPECT_NE(plain.find("an overview of 512 pixels"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("limited"), std::string::npos) << plain;

    // Photos of 100 m square in the model's area: textures follow them up to 2048 pixels a tile,
    // and a finer one names the tile size that would keep its resolution. An area inside the
    // photos keeps the tiles few.
    o.area = {46.9527, 9.0002, 46.9534, 9.0011};
    // Each case gives the photo's pixels a side, the expected texture edge, and the expected cap
    // text or null. The photos cover 100 m, so 1000 pixels are 0.1 m each and 2000 pixels are 0.05
    // m.
    const struct {
        int pixels;
        unsigned int edge;
        const char* cap;
    } cases[] = {{1000, 2048, nullptr},
                 {2000, 2048,
                  "limited: textures at 0.12 m a pixel, the imagery has 0.05 m: 2048 pixels a tile; "
                  "--tile-size 102 keeps"}};
    for (const auto& c : cases) {
        testing::RasterFile photo = slopeFile();
        photo.width = photo.height = c.pixels;
        // Pixel size is 100 / pixels, so each photo covers the same 100 m square from the model's
        // top-left corner.
        photo.geo[1] = 100.0 / c.pixels;
        photo.geo[5] = -100.0 / c.pixels;
        photo.type = GDT_Byte;
        const std::string name = "photo" + std::to_string(c.pixels) + ".tif";
        ASSERT_TRUE(photo.write(work / name, std::vector<double>(std::size_t(c.pixels) * c.pixels, 200.0)));
        // Only the imagery changes between cases. The output folder stays the same, so each run
        // replaces the scenario the previous run wrote.
        o.imagery = {work / name};
        ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
        // Both photos end at 2048 pixels a tile, the most these cases reach.
        EXPECT_EQ(summary.textureEdge, c.edge) << c.pixels;
        const std::string text = FormatSummary(o.folder, summary);
        EXPECT_NE(text.find("textures of " + std::to_string(c.edge) + " pixels a tile"), std::string::npos) << text;
        if (!c.cap) {
            EXPECT_TRUE(summary.caps.empty()) << text;
            continue;
        }
        ASSERT_EQ(summary.caps.size(), 1u) << text;
        // The 2000-pixel cap in numbers: 250 m over 2048 pixels is 0.122 m a pixel, shown as 0.12.
        // Keeping 0.05 m with 2048 pixels needs 2048 × 0.05 = 102.4 m tiles, shown as 102.
        EXPECT_NE(text.find(c.cap), std::string::npos) << text;
    }

    // A model of 0.1 m: finer than the ground's 1024 cells a tile of 250 m.
    testing::RasterFile fine = slopeFile();
    // 1000 cells of 0.1 m: 100 m of flat model at 120 m, from the same corner.
    fine.width = fine.height = 1000;
    fine.geo[1] = 0.1;
    fine.geo[5] = -0.1;
    ASSERT_TRUE(fine.write(work / "fine.tif", std::vector<double>(1000 * 1000, 120.0)));
    // Imagery is cleared, so the only cap that can apply is the ground's.
    o.imagery.clear();
    o.dems = {work / "fine.tif"};
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    const std::string ground = FormatSummary(o.folder, summary);
    ASSERT_EQ(summary.caps.size(), 1u) << ground;
    // 250 m over 1024 cells is 0.244 m a cell, shown as 0.24. Tiles of 1024 × 0.1 = 102.4 m would
    // keep the model's resolution, shown as 102.
    EXPECT_NE(ground.find("limited: ground at 0.24 m a cell, the elevation models have 0.10 m: 1024 cells a tile; "
                          "--tile-size 102"),
              std::string::npos)
        << ground;
}

TEST(ImportScenarioTest, StripOfLandHasAHeightFieldWithoutPadding)
{
    // A model of 2 km x 250 m: the height field spans the tiles east and north alike, with cells
    // that are not square, rather than a square field that is mostly empty.
    TempFolder work;
    // 80 x 10 cells of 25 m: 2000 m east by 250 m north, the height of one 250 m tile.
    testing::RasterFile strip = slopeFile();
    strip.width = 80;
    strip.height = 10;
    std::vector<double> cells;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 80; ++c)
            cells.push_back(100.0 + c);
    ASSERT_TRUE(strip.write(work / "strip.tif", cells));
    ImportOptions o = options(work / "out", {work / "strip.tif"});
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    Heights heights;
    ASSERT_TRUE(heights.read(o.folder));
    const HeightField& field = heights.field;
    // size() is the count of points along a side, used for both directions, so the extent is the
    // cell size × (points − 1). With equal counts, an area wider than it is tall shows up as
    // unequal cells.
    const float east = field.cellSizeX() * static_cast<float>(field.size() - 1);
    const float north = field.cellSizeY() * static_cast<float>(field.size() - 1);
    EXPECT_FLOAT_EQ(east, static_cast<float>(summary.cols * summary.tileSize));
    EXPECT_FLOAT_EQ(north, static_cast<float>(summary.rows * summary.tileSize));
    // North cells must be under a quarter of the east ones, since the strip is eight times as wide
    // as it is tall.
    EXPECT_LT(field.cellSizeY(), field.cellSizeX() / 4.0f);
    EXPECT_LE(field.cellSizeX(), 25.0f) << "as fine as the model";
    for (int c : {3, 40, 77}) {
        // North − 125 is the strip's middle. Column 40 gives 501012.5 east, where 140 m is
        // expected.
        const float h = heights.at(West + (c + 0.5) * 25.0, North - 125.0);
        EXPECT_NEAR(h, 100.0f + c, 1.0f) << "column " << c;
    }
    // The summary must give the field's point count.
    EXPECT_NE(FormatSummary(o.folder, summary).find("height field of " + std::to_string(field.size())),
              std::string::npos);
}

// Expects the folder actual to hold exactly the files of expected, byte for byte; returns how many.
std::size_t expectSameFiles(const std::string& expected, const std::string& actual)
{
    // Walks expected and compares each regular file with the same relative path under actual, then
    // counts actual's files. A file that only actual has shows up as a count mismatch.
    std::size_t files = 0, actualFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(expected)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const fs::path other = fs::path(actual) / fs::relative(entry.path(), expected);
        EXPECT_EQ(read(entry.path()), read(other)) << other;
    }
    for (const auto& entry : fs::recursive_directory_iterator(actual))
        actualFiles += entry.is_regular_file();
    EXPECT_EQ(files, actualFiles) << actual << ": files " << expected << " does not have";
    // Returned so that callers can require a floor, as SameInputsSameBytes does.
    return files;
}

// Longitude and latitude of the middle of slope()'s area.
void middleOfSlope(double& lon, double& lat)
{
    OGRSpatialReference utm, wgs;
    utm.importFromEPSG(32632);
    // WGS84 longitude and latitude are the target system.
    wgs.SetWellKnownGeogCS("WGS84");
    wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // Both systems take easting or longitude first, matching the order of the two variables passed
    // below.
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformation* t = OGRCreateCoordinateTransformation(&utm, &wgs);
    // The middle's easting and northing, 500 m in from West and North. Transform overwrites them
    // with longitude and latitude.
    lon = West + 500.0;
    lat = North - 500.0;
    t->Transform(1, &lon, &lat);
    OGRCoordinateTransformation::DestroyCT(t);
}

// GeoJSON coordinates of a square of side degrees from (lon, lat).
std::string squareAt(double lon, double lat, double side)
{
    std::ostringstream s;
    // Ten significant digits keep nine decimals at longitudes near 9, much finer than the 0.0001
    // degree offsets the files use.
    s.precision(10);
    // Five positions that close the ring on its first point, going east, north, west, then south.
    // That is anticlockwise, the winding RFC 7946 asks of outer rings.
    s << "[[[" << lon << "," << lat << "],[" << lon + side << "," << lat << "],[" << lon + side << "," << lat + side
      << "],[" << lon << "," << lat + side << "],[" << lon << "," << lat << "]]]";
    return s.str();
}

// A town over the slope's tiles: rows of houses, some of them described by a part standing
// instead, and named places among them; the paths of its buildings and of its places.
std::pair<std::string, std::string> town(const TempFolder& work)
{
    double lon = 0, lat = 0;
    middleOfSlope(lon, lat);
    std::ostringstream houses, places;
    houses.precision(10);
    places.precision(10);
    houses << R"({"type":"FeatureCollection","features":[)";
    places << R"({"type":"FeatureCollection","features":[)";
    // A 10 x 10 grid around the middle. k % 10 − 5 and k / 10 − 5 run from −5 to 4, in steps of
    // 0.0011 degrees of longitude and 0.0008 of latitude. k = 0 lies 0.0055 degrees west and 0.004
    // degrees south of the middle.
    for (int k = 0; k < 100; ++k) {
        const double x = lon + 0.0011 * (k % 10 - 5), y = lat + 0.0008 * (k / 10 - 5);
        // Heights 5 + k % 9 run from 5 to 13 m. Only the first feature is written without a
        // leading comma.
        houses << (k ? "," : "") << R"({"type":"Feature","properties":{"name":"House )" << k << R"(","height":)"
               << 5 + k % 9 << R"(},"geometry":{"type":"Polygon","coordinates":)" << squareAt(x, y, 0.0003) << "}}";
        // k % 4 == 1 holds for 25 of the 100 values (1, 5, …, 97). Each of those houses gets a 30
        // m part inside it, written after the house, so the part's comma is unconditional.
        if (k % 4 == 1)
            houses
                << R"(,{"type":"Feature","properties":{"building:part":"yes","height":30},"geometry":{"type":"Polygon","coordinates":)"
                << squareAt(x + 0.0001, y + 0.0001, 0.0001) << "}}";
        // k % 3 == 0 holds for 34 values from 0 to 99. k = 0 is the first place, so testing k
        // alone decides the comma.
        if (k % 3 == 0)
            places << (k ? "," : "") << R"({"type":"Feature","properties":{"name":"Place )" << k
                   << R"("},"geometry":{"type":"Point","coordinates":[)" << x + 0.0005 << "," << y << "]}}";
    }
    houses << "]}";
    places << "]}";
    // Each temporary stream is flushed and closed at the end of its statement, before the paths
    // are returned.
    std::ofstream(work / "town.geojson") << houses.str();
    std::ofstream(work / "places.geojson") << places.str();
    return {work / "town.geojson", work / "places.geojson"};
}

TEST(ImportScenarioTest, SameInputsSameBytes)
{
    TempFolder work;
    const std::string dem = slope(work);
    ImportOptions a = options(work / "a", {dem}), b = options(work / "b", {dem});
    // One job here against a's two; the bytes must not depend on how tiles were shared out.
    b.jobs = 1;
    // The same name for both, so only the folder and the job count differ.
    a.name = b.name = "same";
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(a, summary, error)) << error;
    ASSERT_TRUE(ImportScenario(b, summary, error)) << error;
    // More than ten files must compare equal, so an output that lost most of its files cannot
    // pass.
    EXPECT_GT(expectSameFiles(a.folder, b.folder), 10u);
}

TEST(ImportScenarioTest, TwoPartsAndAFinishGiveTheSameBytesAsOneRun)
{
    TempFolder work;
    const std::string dem = slope(work);
    std::vector<float> image(3 * 40 * 40);
    for (std::size_t k = 0; k < image.size(); ++k)
        image[k] = static_cast<float>((k * 37) % 251);
    const std::string photo = work / "photo.tif";
    // The trailing 3 writes three bands.
    ASSERT_TRUE(WriteGeoTiff(photo, 40, 40, West, North, 25.0, 32632, image, 3));
    ImportOptions single = options(work / "single", {dem});
    single.imagery = {photo};
    single.name = "parts";
    const auto [buildings, places] = town(work);
    single.buildings = {buildings};
    single.pois = {places};
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(single, summary, error)) << error;
    // 100 buildings: the 75 houses without a part plus the 25 parts, each part standing instead of
    // its house.
    ASSERT_EQ(summary.buildings, 100) << "75 houses and 25 parts standing instead of theirs";
    ASSERT_EQ(summary.places, 34);
    // More than 40 tiles, so each part has a share of tiles to write.
    ASSERT_GT(summary.tiles, 40) << "buildings and places on many tiles";

    // The same inputs and options as the single run, so the result can be compared byte for byte.
    ImportOptions parted = single;
    parted.folder = work / "parted";
    parted.finish = true;
    // A finish with no part made is refused, and its message points at --part.
    EXPECT_FALSE(ImportScenario(parted, summary, error)) << "a finish before any part";
    EXPECT_NE(error.find("--part"), std::string::npos) << error;
    parted.finish = false;
    // Part 2 of 2 comes first: parts may be made in any order.
    parted.parts = 2;
    parted.part = 2;
    ASSERT_TRUE(ImportScenario(parted, summary, error)) << error;
    parted.finish = true;
    parted.parts = parted.part = 0;
    // With part 1 absent the finish refuses, and nothing appears at the folder.
    EXPECT_FALSE(ImportScenario(parted, summary, error)) << "part 1 missing";
    EXPECT_NE(error.find("part 1"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(parted.folder));
    parted.finish = false;
    parted.parts = 2;
    parted.part = 1;
    ASSERT_TRUE(ImportScenario(parted, summary, error)) << error;
    parted.finish = true;
    parted.parts = parted.part = 0;
    // Once both parts exist, the finish publishes the scenario.
    ASSERT_TRUE(ImportScenario(parted, summary, error)) << error;

    // The output must equal the single run's, and the ".parts" staging folder beside it must be
    // gone.
    auto expectSameAsSingle = [&](const std::string& folder) {
        expectSameFiles(single.folder, folder);
        EXPECT_FALSE(fs::exists(folder + ".parts"));
    };
    expectSameAsSingle(parted.folder);

    // The height field and the vectors read once beforehand, then three parts in any order read
    // them, each the vectors of its own tiles.
    ImportOptions prepared = single;
    // prepare reads the inputs once into a store under ".parts" before any part is made; the parts
    // then read from that store.
    prepared.folder = work / "prepared";
    prepared.prepare = true;
    ASSERT_TRUE(ImportScenario(prepared, summary, error)) << error;
    // A prepare run makes no tile; the tiles come from the parts.
    EXPECT_EQ(summary.tiles, 0) << "no tile before the parts";
    EXPECT_TRUE(fs::exists(prepared.folder + ".parts/features/store"));
    prepared.prepare = false;
    prepared.parts = 3;
    // Three parts in the order 3, 1, 2.
    for (int part : {3, 1, 2}) {
        prepared.part = part;
        ASSERT_TRUE(ImportScenario(prepared, summary, error)) << error;
    }
    prepared.parts = prepared.part = 0;
    prepared.finish = true;
    ASSERT_TRUE(ImportScenario(prepared, summary, error)) << error;
    expectSameAsSingle(prepared.folder);
}

TEST(ImportScenarioTest, ResumedRunGivesTheBytesOfOneRun)
{
    TempFolder work;
    const std::string dem = slope(work);
    ImportOptions single = options(work / "single", {dem});
    single.name = "resumed";
    const auto [buildings, places] = town(work);
    single.buildings = {buildings};
    single.pois = {places};
    ImportSummary whole;
    std::string error;
    // The reference that the resumed runs must match.
    ASSERT_TRUE(ImportScenario(single, whole, error)) << error;

    // The store of vectors that the stopped run left, as it was or cut short by a kill.
    ImportOptions stopped = single;
    stopped.folder = work / "stopped";
    // Stops the run after five tiles; the run reports failure.
    stopped.stopAfter = 5;
    // The vector store lies in the ".importing" folder that the stopped run leaves beside the
    // output.
    const fs::path features = stopped.folder + ".importing/features/store";
    ImportSummary summary;
    // Two rounds: first the store as it was left, then the store cut to half its size, as a kill
    // in mid-write could leave it.
    for (const bool cut : {false, true}) {
        EXPECT_FALSE(ImportScenario(stopped, summary, error));
        ASSERT_TRUE(fs::exists(stopped.folder + ".importing")) << "what the stopped run made";
        EXPECT_FALSE(fs::exists(stopped.folder));
        ASSERT_TRUE(fs::exists(features));
        if (cut)
            fs::resize_file(features, fs::file_size(features) / 2);

        ImportOptions resumed = stopped;
        resumed.stopAfter = 0;
        resumed.resume = true;
        ASSERT_TRUE(ImportScenario(resumed, summary, error)) << error;
        // Five tiles are taken from the stopped run in both rounds. The cut store still gives the
        // single run's bytes.
        EXPECT_EQ(summary.tilesResumed, 5);
        EXPECT_EQ(summary.buildings, whole.buildings);
        expectSameFiles(single.folder, resumed.folder);
        // Removed so that the next round's stopped run again finds no output folder.
        fs::remove_all(resumed.folder);
    }

    // Without --resume a new run starts afresh over what a stopped one left.
    EXPECT_FALSE(ImportScenario(stopped, summary, error));
    ImportOptions afresh = single;
    afresh.folder = stopped.folder;
    ASSERT_TRUE(ImportScenario(afresh, summary, error)) << error;
    // Without --resume, no tile is taken over from what was left.
    EXPECT_EQ(summary.tilesResumed, 0);
}

TEST(ImportScenarioTest, PartsOfOtherRunsAreRefused)
{
    TempFolder work;
    const std::string dem = slope(work);
    // Runs of parts (index, count, name) before a finish named "x".
    struct Run {
        // The part index and count given to the run.
        int part, parts;
        // The scenario name; a name that differs from the finish's "x" marks the part as made from
        // other options.
        const char* name;
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;
        const char* refusal;
    } cases[] = {
        {"a part made with other options", {{1, 2, "x"}, {2, 2, "y"}}, "part 2 of 2 was made from other inputs"},
        {"parts of two counts", {{1, 2, "x"}, {2, 2, "x"}, {1, 3, "x"}}, "parts of runs into"},
        {"all parts of one run", {{2, 2, "x"}, {1, 2, "x"}}, nullptr},
        {"a stale part made again", {{1, 2, "x"}, {2, 2, "y"}, {2, 2, "x"}}, nullptr},
    };
    // Each case writes into its own folder. The finish then runs named "x" with part and parts
    // cleared.
    int k = 0;
    for (const Case& c : cases) {
        ImportOptions o = options(work / ("out" + std::to_string(++k)), {dem});
        ImportSummary summary;
        std::string error;
        // Every part run must succeed; a mismatch shows only at the finish.
        for (const Run& r : c.runs) {
            o.part = r.part;
            o.parts = r.parts;
            o.name = r.name;
            ASSERT_TRUE(ImportScenario(o, summary, error)) << c.what << ": " << error;
        }
        o.part = o.parts = 0;
        o.finish = true;
        o.name = "x";
        // On success, data holds one revision. A stale part replaced by its rerun therefore leaves
        // no data from the "y" run behind.
        if (importsAsItShould(o, c.what, c.refusal, nullptr, summary)) {
            std::size_t revisions = 0;
            for (const auto& entry : fs::directory_iterator(fs::path(o.folder) / "data"))
                revisions += entry.is_directory();
            EXPECT_EQ(revisions, 1u) << c.what << ": only this run's data";
        }
    }
}

TEST(ImportScenarioTest, OneImportAtATimeIntoAFolder)
{
    TempFolder work;
    const std::string dem = slope(work);
    const std::string folder = work / "out";
    // Part 1 of 2, with the same options as the single run.
    ImportOptions single = options(folder, {dem}), part = single;
    part.part = 1;
    part.parts = 2;
    ImportSummary summary;
    std::string error;
    {
        // Taken with false, as a single run takes it. The lock is released when the block ends.
        FolderLock running;
        ASSERT_TRUE(running.take(folder, false, error)) << error;
        EXPECT_FALSE(ImportScenario(single, summary, error));
        // The refusal names the other writer.
        EXPECT_NE(error.find("another import is writing"), std::string::npos) << error;
        EXPECT_FALSE(ImportScenario(part, summary, error)) << "a part beside a single run";
    }
    {
        FolderLock otherPart;
        // Taken with true, as parts take it, so another part may join but a single run may not.
        ASSERT_TRUE(otherPart.take(folder, true, error)) << error;
        EXPECT_TRUE(ImportScenario(part, summary, error)) << "parts beside each other: " << error;
        EXPECT_FALSE(ImportScenario(single, summary, error)) << "a single run beside a part";
    }
    // Both locks were released at the ends of their blocks, so this run goes ahead. Afterwards the
    // lock file beside the folder is removed.
    EXPECT_TRUE(ImportScenario(single, summary, error)) << error;
    EXPECT_FALSE(fs::exists(folder + ".lock")) << "the last holder removes the lock";
}

TEST(ImportScenarioTest, BadInputsFailWithOneLineAndWriteNothing)
{
    TempFolder work;
    const std::string dem = slope(work);
    std::vector<float> cells(16, 5.0f);
    const std::string bare = work / "bare.tif";
    // EPSG 0 writes no system, so the raster's georeference is a geotransform with no system.
    ASSERT_TRUE(WriteGeoTiff(bare, 4, 4, 0, 4, 1.0, 0, cells));
    const std::string far = work / "far.tif";
    // In zone 33 at 6000 km north, far from slope()'s model; the note in the cases gives the
    // spacing.
    ASSERT_TRUE(WriteGeoTiff(far, 4, 4, 300000.0, 6000000.0, 25.0, 32633, cells));
    const std::string junk = work / "junk.tif";
    // A file named .tif that holds text.
    std::ofstream(junk) << "not a raster";
    const std::string polygons = work / "houses.geojson";
    // A valid collection with no features.
    std::ofstream(polygons) << R"({"type":"FeatureCollection","features":[]})";

    struct Case {
        std::vector<std::string> dems;
        std::vector<double> area;
        std::vector<std::string> buildings;
        const char* message;
    } cases[] = {
        {{work / "missing.tif"}, {}, {}, "missing.tif: no such file"},
        {{junk}, {}, {}, "junk.tif: "},
        {{}, {}, {work / "missing.geojson"}, "missing.geojson: no such file"},
        {{bare}, {}, {}, "no coordinate system; name it with --crs"},
        {{dem}, {10.0, 10.0, 10.1, 10.1}, {}, "does not overlap the area"},
        {{dem, far}, {}, {}, "tiles"}, // 300 km apart at 50 m tiles: beyond the grid limit
        {{dem}, {46.0, 8.0, 48.0, 12.0}, {}, "over the limit"},
        {{}, {}, {polygons}, "no building footprints"},
    };
    for (const Case& c : cases) {
        ImportOptions o = options(work / "out", c.dems);
        o.area = c.area;
        o.buildings = c.buildings;
        // 50 m tiles need five times as many tiles a side per kilometre as 250 m tiles, so models
        // far apart pass the grid limit.
        o.tileSize = 50.0;
        ImportSummary summary;
        std::string error;
        EXPECT_FALSE(ImportScenario(o, summary, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // No newline in the message, so it stays one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // Neither the output nor its temporary folder is left behind.
        EXPECT_FALSE(fs::exists(o.folder)) << c.message;
        EXPECT_FALSE(fs::exists(o.folder + ".importing")) << c.message;
    }
}

TEST(ImportScenarioTest, ReplacesOnlyWhatItWrote)
{
    TempFolder work;
    const std::string dem = slope(work);
    ImportSummary summary;
    std::string error;
    // An import to copy into targets that should count as earlier imports.
    ASSERT_TRUE(ImportScenario(options(work / "earlier", {dem}), summary, error)) << error;

    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        // Null means the import goes ahead without --overwrite.
        const char* refusal; // part of the message; null when the import may replace it
    } cases[] = {
        {"a folder with a person's file",
         [](const fs::path& p) {
             // A folder that holds a file the import did not write.
             fs::create_directories(p);
             std::ofstream(p / "notes.txt") << "mine";
         },
         "holds notes.txt"},
        {"a regular file", [](const fs::path& p) { std::ofstream(p) << "mine"; }, "is a file"},
        {"a person's file inside an earlier import",
         [&](const fs::path& p) {
             // An earlier import with an extra file in it: earlier output does not cover files
             // that others add.
             fs::copy(work / "earlier", p, fs::copy_options::recursive);
             std::ofstream(p / "notes.txt") << "mine";
         },
         "holds notes.txt"},
        {"a folder shaped like a scenario without the import's metadata",
         [](const fs::path& p) {
             // Has the shape of a scenario but lacks metadata.json.
             fs::create_directories(p / "data");
             std::ofstream(p / "scenario.json") << "{}";
         },
         "not a scenario that import wrote"},
        {"an earlier import", [&](const fs::path& p) { fs::copy(work / "earlier", p, fs::copy_options::recursive); },
         nullptr},
        {"an empty folder", [](const fs::path& p) { fs::create_directories(p); }, nullptr},
    };
    int k = 0;
    for (const Case& c : cases) {
        // Numbered targets, so each case starts from nothing.
        const fs::path target = work / ("out" + std::to_string(++k));
        c.make(target);
        std::map<std::string, std::string> before;
        // Snapshots every file under the target before the import. rfind(prefix, 0) == 0 tests
        // that a path starts with the target.
        for (const auto& entry : fs::recursive_directory_iterator(work.path()))
            if (entry.is_regular_file() && entry.path().string().rfind(target.string(), 0) == 0)
                before[entry.path().string()] = read(entry.path());
        if (fs::is_regular_file(target))
            before[target.string()] = read(target);

        ImportOptions o = options(target.string(), {dem});
        const bool refused = !ImportScenario(o, summary, error);
        // Refused exactly when the case names a refusal.
        EXPECT_EQ(refused, c.refusal != nullptr) << c.name << ": " << error;
        if (!c.refusal) {
            EXPECT_TRUE(fs::exists(target / "scenario.json")) << c.name;
            continue;
        }
        EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
        // A refusal names --overwrite as the way past it.
        EXPECT_NE(error.find("--overwrite"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // A refused import leaves each file it found as it was.
        for (const auto& [path, bytes] : before)
            EXPECT_EQ(read(path), bytes) << c.name << ": " << path << " changed";
        // A refusal leaves no ".importing" folder behind.
        EXPECT_FALSE(fs::exists(target.string() + ".importing")) << c.name;

        // --overwrite replaces the target, the person's file included.
        o.overwrite = true;
        EXPECT_TRUE(ImportScenario(o, summary, error)) << c.name << ": " << error;
        EXPECT_TRUE(fs::exists(target / "scenario.json")) << c.name;
        EXPECT_FALSE(fs::exists(target / "notes.txt")) << c.name;
    }
}

TEST(ImportScenarioTest, PutsBackTheCopyThatAStoppedReplacementLeft)
{
    TempFolder work;
    const std::string dem = slope(work);
    ImportSummary summary;
    std::string error;
    const std::string folder = work / "out";
    ASSERT_TRUE(ImportScenario(options(folder, {dem}), summary, error)) << error;
    // Stopped between publish's renames: the only good copy is the ".replaced" one.
    fs::rename(folder, folder + ".replaced");
    // The rename above leaves the good copy only under ".replaced", as a run stopped between its
    // renames would. This import is made to fail through an area the model does not overlap.
    ImportOptions o = options(folder, {dem});
    o.area = {10.0, 10.0, 10.1, 10.1};
    EXPECT_FALSE(ImportScenario(o, summary, error)) << "an area the model does not overlap";
    // Even a failing import first puts the ".replaced" copy back in place.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "scenario.json")) << "the good copy is back";
    EXPECT_FALSE(fs::exists(folder + ".replaced"));

    // A person's folder of that name is theirs.
    fs::create_directories(folder + ".replaced");
    // A ".replaced" folder holding a file the import did not write is not taken for a copy to put
    // back.
    std::ofstream(fs::path(folder + ".replaced") / "notes.txt") << "mine";
    EXPECT_FALSE(ImportScenario(options(folder, {dem}), summary, error));
    // The refusal names the foreign file, which stays where it was.
    EXPECT_NE(error.find("notes.txt"), std::string::npos) << error;
    EXPECT_TRUE(fs::exists(fs::path(folder + ".replaced") / "notes.txt"));
}

TEST(ImportScenarioTest, BuildingsAndPlacesFromGeoJson)
{
    TempFolder work;
    const std::string dem = slope(work);
    // Two houses in the model's area (WGS84 corners near 47.0 N, 9.0 E lie in zone 32) and one
    // broken ring; one named place with markup in its name.
    double lon = 0, lat = 0;
    // Places the features near the model's middle, in zone 32.
    middleOfSlope(lon, lat);
    // A square offset dLon, dLat degrees from the middle.
    auto square = [&](double dLon, double dLat, double side) { return squareAt(lon + dLon, lat + dLat, side); };
    std::ostringstream houses;
    houses.precision(10);
    houses
        << R"({"type":"FeatureCollection","features":[)"
        << R"({"type":"Feature","properties":{"name":"Town <b>hall</b>","height":20},"geometry":{"type":"Polygon","coordinates":)"
        << square(0, 0, 0.0002) << "}},"
        << R"({"type":"Feature","properties":{"building:levels":"4"},"geometry":{"type":"Polygon","coordinates":)"
        << square(0.001, 0.001, 0.0002) << "}},"
        << R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[)" << lon << "," << lat
        << "],[" << lon << "," << lat << "],[" << lon << "," << lat << "]]]}}]}";
    // Three footprints: a named one 20 m tall, one given as four levels, and one whose ring
    // repeats a single point and so has no area.
    std::ofstream(work / "houses.geojson") << houses.str();
    std::ostringstream places;
    places.precision(10);
    places
        << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Caf\u00e9 <i>&</i>","description":"Open late"},"geometry":{"type":"Point","coordinates":[)"
        << lon + 0.0005 << "," << lat << "]}}]}";
    std::ofstream(work / "places.geojson") << places.str();

    ImportOptions o = options(work / "out", {dem});
    o.buildings = {work / "houses.geojson"};
    o.pois = {work / "places.geojson"};
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    EXPECT_EQ(summary.buildings, 2);
    EXPECT_EQ(summary.buildingsSkipped, 1) << "the ring without area";
    EXPECT_EQ(summary.places, 1);
    std::string annotations;
    // Gathers the text of each "_POIS_" .json file under the output.
    for (const auto& entry : fs::recursive_directory_iterator(o.folder))
        if (entry.path().filename().string().rfind("_POIS_", 0) == 0 && entry.path().extension() == ".json")
            annotations += read(entry.path());
    EXPECT_NE(annotations.find("Caf\xc3\xa9 &lt;i&gt;&amp;&lt;/i&gt;"), std::string::npos) << annotations;
    EXPECT_NE(annotations.find("Open late"), std::string::npos);
    // A named building is written as an annotation too, its markup escaped like the place's.
    EXPECT_NE(annotations.find("Town &lt;b&gt;hall&lt;/b&gt;"), std::string::npos) << "named building";

    // Features far from the area are not read at all: a broken ring half a degree away is not
    // even counted as skipped; a file with nothing in the area is refused.
    std::ostringstream far;
    // One good square at the middle and a broken ring half a degree east, outside the area.
    far.precision(10);
    far << R"({"type":"FeatureCollection","features":[)"
        << R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":)" << square(0, 0, 0.0002)
        << "}},"
        << R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[)" << lon + 0.5 << ","
        << lat << "],[" << lon + 0.5 << "," << lat << "],[" << lon + 0.5 << "," << lat << "]]]}}]}";
    std::ofstream(work / "far.geojson") << far.str();
    std::ofstream(work / "elsewhere.geojson")
        << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":)"
        << square(0.5, 0.5, 0.0002) << "}}]}";
    o.folder = work / "filtered";
    o.buildings = {work / "far.geojson"};
    o.pois.clear();
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    // Only the square at the middle is read.
    EXPECT_EQ(summary.buildings, 1);
    // The broken ring is not counted as skipped, since features outside the area are not read.
    EXPECT_EQ(summary.buildingsSkipped, 0) << "the broken ring lies far outside the area";
    o.buildings = {work / "elsewhere.geojson"};
    // Its only footprint lies half a degree away in both directions, so the file is refused by
    // name.
    EXPECT_FALSE(ImportScenario(o, summary, error));
    EXPECT_NE(error.find("elsewhere.geojson: does not overlap the area"), std::string::npos) << error;
}

TEST(ImportScenarioTest, BuildingPartsStandInsteadOfTheirOutline)
{
    TempFolder work;
    const std::string dem = slope(work);
    double lon = 0, lat = 0;
    middleOfSlope(lon, lat);
    // Builds one GeoJSON polygon feature with the given properties, a square of side degrees
    // offset from the middle.
    auto feature = [&](const char* properties, double dLon, double dLat, double side) {
        return std::string(R"({"type":"Feature","properties":)") + properties +
               R"(,"geometry":{"type":"Polygon","coordinates":)" + squareAt(lon + dLon, lat + dLat, side) + "}}";
    };
    // An outline with two parts inside: one on the ground, one from 8 m up (a bridge); and the
    // bridge alone in another file.
    const std::string outline = feature(R"({"building":"yes","height":30})", 0, 0, 0.0004);
    // The ground part starts 0.00005 degrees in from the outline's corner and the bridge 0.00025
    // degrees in. With sides of 0.0001, both lie inside the 0.0004-degree outline.
    const std::string ground = feature(R"({"building:part":"yes","height":12})", 0.00005, 0.00005, 0.0001);
    const std::string bridge = feature(R"({"building:part":"yes","height":12,"min_height":8})", 0.00025, 0.00025,
                                       0.0001);
    std::ofstream(work / "parts.geojson")
        << R"({"type":"FeatureCollection","features":[)" << outline << "," << ground << "," << bridge << "]}";
    // The bridge alone, to see min_height without a ground part beside it.
    std::ofstream(work / "bridge.geojson") << R"({"type":"FeatureCollection","features":[)" << bridge << "]}";

    ImportOptions o = options(work / "parts", {dem});
    o.buildings = {work / "parts.geojson"};
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    // Two buildings: the parts are imported and the outline that holds them is not.
    EXPECT_EQ(summary.buildings, 2) << "the parts, not the outline";
    // FirstTileRange gives the lowest and highest heights read from the Buildings layer of the
    // first tile.
    auto [lowest, highest] = testing::FirstTileRange(o.folder, "Buildings");
    Heights heights;
    ASSERT_TRUE(heights.read(o.folder));
    // Ground height at the middle, about 120 m on the slope.
    const float under = heights.at(West + 500.0, North - 500.0);
    // The tallest part is 12 m, so the top stays within 16 m of the ground; the outline's 30 m
    // would exceed that.
    EXPECT_LT(highest, under + 16.0f) << "the outline's 30 m are gone";

    o.folder = work / "bridge";
    o.buildings = {work / "bridge.geojson"};
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    std::tie(lowest, highest) = testing::FirstTileRange(o.folder, "Buildings");
    // Starts more than 6 m above the ground, as its min_height of 8 m asks.
    EXPECT_GT(lowest, under + 6.0f) << "from 8 m above the ground";
    // 12 − 8 = 4 m tall, within 6 m.
    EXPECT_LT(highest - lowest, 6.0f) << "4 m of bridge";
}

// The credits that the description of an imported scenario carries.
std::vector<Credit> creditsOf(const std::string& folder)
{
    ScenarioInfo info;
    const std::string description = read(fs::path(folder) / "scenario.json");
    // EXPECT rather than ASSERT, because the function returns a value; a failed read gives the
    // credits of an empty description.
    EXPECT_TRUE(info.read(description.data(), static_cast<unsigned int>(description.size()), Logger::Standard()));
    return info.getCredits();
}

TEST(ImportScenarioTest, CreditsGivenThenOpenStreetMapsThenTheRasters)
{
    TempFolder work;
    // An elevation model with GeoTIFF's copyright tag, imagery with a "Copyright" item, and a
    // named point in OpenStreetMap's format, all in slope()'s area.
    testing::RasterFile dem = slopeFile();
    // Leading spaces, a trailing space and a newline, which the expected credit shows trimmed.
    dem.metadata = {{"TIFFTAG_COPYRIGHT", "  Heights \xc2\xa9 State survey \n"}};
    ASSERT_TRUE(dem.write(work / "dem.tif", std::vector<double>(40 * 40, 100.0)));
    testing::RasterFile photo = slopeFile();
    photo.type = GDT_Byte;
    photo.metadata = {{"Copyright", "Imagery: City survey office"}};
    ASSERT_TRUE(photo.write(work / "photo.tif", std::vector<double>(40 * 40, 120.0)));
    double lon = 0, lat = 0;
    middleOfSlope(lon, lat);
    std::ofstream osm(work / "places.osm");
    osm.precision(10);
    // An OpenStreetMap XML node with a name tag at the middle of slope()'s area.
    osm << R"(<?xml version="1.0" encoding="UTF-8"?><osm version="0.6"><node id="1" lat=")" << lat << R"(" lon=")"
        << lon << R"("><tag k="name" v="Fountain"/></node></osm>)";
    osm.close();

    const Credit survey{"Survey office", "https://survey.example/licence"};
    const Credit openStreetMap{"\xc2\xa9 OpenStreetMap contributors", "https://www.openstreetmap.org/copyright"};
    ImportOptions o;
    std::string error;
    // The same credit given twice is written once.
    ASSERT_TRUE(ParseImportArguments({work / "out", "--dem", work / "dem.tif", "--imagery", work / "photo.tif", "--poi",
                                      work / "places.osm", "--tile-size", "250", "--quiet", "--credit",
                                      survey.text + " " + survey.link, "--credit", survey.text + "  " + survey.link},
                                     o, error))
        << error;
    const std::vector<Credit> expected = {
        survey, openStreetMap, {"Heights \xc2\xa9 State survey", ""}, {"Imagery: City survey office", ""}};
    ImportSummary summary;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    EXPECT_EQ(summary.places, 1);
    EXPECT_EQ(creditsOf(o.folder), expected);
    const std::string closing = FormatSummary(o.folder, summary);
    // The summary lists the credits in the same order, with links in angle brackets.
    EXPECT_NE(closing.find("credits: Survey office <https://survey.example/licence>; \xc2\xa9 OpenStreetMap"),
              std::string::npos)
        << closing;
    // Within the limit, no warning is given.
    EXPECT_EQ(closing.find("warning"), std::string::npos) << closing;

    // Parts and their finish write the same; a part with other credits is not of this scenario.
    ImportOptions part = o;
    // Parts of the same options into another folder; the finish must write the same credits.
    part.folder = work / "parted";
    part.parts = 2;
    part.part = 1;
    ASSERT_TRUE(ImportScenario(part, summary, error)) << error;
    part.part = 2;
    // An extra credit makes part 2 differ from part 1 and from the finish's options.
    part.credits.push_back({"Other", ""});
    ASSERT_TRUE(ImportScenario(part, summary, error)) << error;
    ImportOptions finish = o;
    finish.folder = part.folder;
    finish.finish = true;
    EXPECT_FALSE(ImportScenario(finish, summary, error));
    // The finish names the part that differs.
    EXPECT_NE(error.find("part 2 of 2 was made from other inputs or options"), std::string::npos) << error;
    part.credits = o.credits;
    // Part 2 made again with matching credits replaces the stale one, so the finish succeeds.
    ASSERT_TRUE(ImportScenario(part, summary, error)) << error;
    ASSERT_TRUE(ImportScenario(finish, summary, error)) << error;
    EXPECT_EQ(creditsOf(finish.folder), expected);

    // Beyond the limit the first credits stay, the rest are named in one warning.
    ImportOptions many = options(work / "many", {work / "dem.tif"});
    for (std::size_t k = 1; k <= CreditLimits::MaxCredits; ++k)
        many.credits.push_back({"Credit " + std::to_string(k), ""});
    ASSERT_TRUE(ImportScenario(many, summary, error)) << error;
    EXPECT_EQ(creditsOf(many.folder), many.credits) << "the elevation model's left out";
    EXPECT_NE(FormatSummary(many.folder, summary).find("\n  warning: 1 of the credits left out"), std::string::npos)
        << FormatSummary(many.folder, summary);
}

TEST(ImportScenarioTest, CityJsonSolidsStandOnTheGround)
{
    TempFolder work;
    const std::string dem = slope(work);
    // A 10 x 10 x 6 m box 300 m into the model's area, its faces outwards, at a height of 2000 m
    // in the file (set down on the ground); and an object whose face names a missing vertex.
    std::ofstream(work / "box.city.json")
        << R"({"type":"CityJSON","version":"1.1","metadata":{"referenceSystem":"https://www.opengis.net/def/crs/EPSG/0/32632"},)"
        << R"("transform":{"scale":[0.01,0.01,0.01],"translate":[500300,5199700,2000]},)"
        << R"("vertices":[[0,0,0],[1000,0,0],[1000,1000,0],[0,1000,0],[0,0,600],[1000,0,600],[1000,1000,600],[0,1000,600]],)"
        << R"("CityObjects":{"b1":{"type":"Building","attributes":{"name":"Depot"},"geometry":[{"type":"Solid","lod":"2",)"
        << R"("boundaries":[[[[0,3,2,1]],[[4,5,6,7]],[[0,1,5,4]],[[1,2,6,5]],[[2,3,7,6]],[[3,0,4,7]]]]}]},)"
        << R"("b2":{"type":"Building","geometry":[{"type":"MultiSurface","lod":1,"boundaries":[[[0,1,99]]]}]}}})";
    // The box is stored at a scale of 0.01: 1000 is 10 m and 600 is 6 m, translated to 500300 east
    // and 5199700 north. That is 300 m east and 300 m south of the model's corner, over column 12,
    // where the slope gives about 112 m.
    ImportOptions o = options(work / "out", {dem});
    o.buildings = {work / "box.city.json"};
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    // b1 is imported.
    EXPECT_EQ(summary.buildings, 1);
    // b2's face names vertex 99 of the eight, so b2 is skipped.
    EXPECT_EQ(summary.buildingsSkipped, 1);
    const auto [lowest, highest] = testing::FirstTileRange(o.folder, "Buildings");
    // 6 m tall, within 0.6 m.
    EXPECT_NEAR(highest - lowest, 6.0f, 0.6f);
    // 2000 m in the file, but the box is placed on the slope at about 112 m.
    EXPECT_GT(lowest, 99.0f) << "on the slope, not at the file's 2000 m";
    EXPECT_LT(highest, 150.0f);
}

TEST(ImportScenarioTest, FlightFromKeyFramesWithCaptions)
{
    TempFolder work;
    const std::string dem = slope(work);
    // Two key frames 10 s apart over the model (47.0 N, 9.0 E lies in zone 32).
    std::ofstream(work / "flight.json")
        << R"({"label":"Along the slope","keyframes":[)"
        << R"({"time":2,"eye":[46.9,9.0,400],"lookAt":[46.9,9.01,100],"caption":"Up <the> hill","duration":3},)"
        << R"({"time":12,"eye":[46.9,9.01,400],"lookAt":[46.9,9.02,100]}]})";
    // Key frames at times 5 then 1, running backwards.
    std::ofstream(work / "backwards.json")
        << R"({"keyframes":[{"time":5,"eye":[46.9,9.0,400],"lookAt":[46.9,9.01,100]},)"
        << R"({"time":1,"eye":[46.9,9.01,400],"lookAt":[46.9,9.02,100]}]})";

    ImportOptions o = options(work / "out", {dem});
    o.flight = work / "flight.json";
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    ScenarioInfo info;
    const std::string description = read(fs::path(o.folder) / "scenario.json");
    ASSERT_TRUE(info.read(description.data(), static_cast<unsigned int>(description.size()), Logger::Standard()));
    // The first motion sequence in the description, with the label taken from the file.
    const JsonNode& sequence = info.getShowMotionInfo()[0];
    EXPECT_STREQ(static_cast<const char*>(sequence["label"]), "Along the slope");
    // 10 s at four samples a second, ten numbers a sample.
    EXPECT_EQ(sequence["shots"][0]["samples"].size(), 41u * 10u);
    // The caption's markup is escaped and not written raw.
    EXPECT_NE(description.find("Up &lt;the&gt; hill"), std::string::npos);
    EXPECT_EQ(description.find("<the>"), std::string::npos);

    // Another flight is another revision of the data: a viewer must not keep the old one cached.
    const std::string revision = summary.revision;
    // Only the first eye's height changes, from 400 to 500.
    std::ofstream(work / "flight.json") << R"({"label":"Along the slope","keyframes":[)"
                                        << R"({"time":2,"eye":[46.9,9.0,500],"lookAt":[46.9,9.01,100]},)"
                                        << R"({"time":12,"eye":[46.9,9.01,400],"lookAt":[46.9,9.02,100]}]})";
    o.folder = work / "again";
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    // The changed flight gives a new revision.
    EXPECT_NE(summary.revision, revision);

    o.folder = work / "refused";
    o.flight = work / "backwards.json";
    EXPECT_FALSE(ImportScenario(o, summary, error));
    // The message names the file and the frame whose time goes back.
    EXPECT_NE(error.find("backwards.json: key frame 2"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(o.folder));
}

TEST(ImportScenarioTest, ModelStandsUprightOnTheGround)
{
    TempFolder work;
    const std::string dem = slope(work);
    // A 2 x 8 x 2 m column in an OBJ file, y up as OBJ files have it; and a file that is no model.
    std::ofstream(work / "column.obj") << "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\n"
                                          "v -1 8 -1\nv 1 8 -1\nv 1 8 1\nv -1 8 1\n"
                                          "f 1 2 3 4\nf 8 7 6 5\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n";
    // Text that is no model, for the refusal below.
    std::ofstream(work / "broken.obj") << "this is not a model\n";
    ImportOptions o = options(work / "out", {dem});
    ModelPlacement m;
    m.file = work / "column.obj";
    m.lat = 46.9;
    m.lon = 9.0;
    // Marks the model as placed at lat and lon, which are set below from the probe.
    m.placed = true;
    // The centre of the elevation model's area, from a first import's metadata.
    ImportSummary summary;
    std::string error;
    // A first import of the model alone, whose metadata gives the area's bounding box.
    ASSERT_TRUE(ImportScenario(options(work / "probe", {dem}), summary, error)) << error;
    double south = 0, west = 0, north = 0, east = 0;
    {
        std::istringstream in(read(fs::path(work / "probe") / "metadata.json"));
        const JsonNode meta = JsonNode::Read(in);
        const JsonNode& box = meta["Scenario"]["RegionGeometry"]["BBox"];
        // BBox is read as west, south, east, north.
        west = box[0];
        south = box[1];
        east = box[2];
        north = box[3];
    }
    // The box's centre, so the column stands inside the model's area.
    m.lat = 0.5 * (south + north);
    m.lon = 0.5 * (west + east);
    o.models = {m};
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    EXPECT_EQ(summary.models, 1);
    // Height range of the first tile's model layer.
    const auto [lowest, highest] = testing::FirstTileRange(o.folder, "_ARCH_MODELS");
    // 8 m tall, standing on the slope (100 to 139 m), not at sea level or on its side.
    EXPECT_NEAR(highest - lowest, 8.0f, 0.6f);
    EXPECT_GT(lowest, 99.0f);
    EXPECT_LT(lowest, 140.0f);

    o.folder = work / "refused";
    o.models[0].file = work / "broken.obj";
    EXPECT_FALSE(ImportScenario(o, summary, error));
    // The refusal names the broken file.
    EXPECT_NE(error.find("broken.obj: "), std::string::npos) << error;
    // The refused import leaves no output folder.
    EXPECT_FALSE(fs::exists(o.folder));
}

} // namespace
} // namespace tamov::import
