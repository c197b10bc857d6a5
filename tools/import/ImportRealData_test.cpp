// The import on real places shipped in Debian packages (./tamo import-test fetches them into
// .cache/import-data and names the folder in TAMO_IMPORT_DATA): Olinda's SRTM elevation model and
// Landsat image, the OpenStreetMap extract of Liechtenstein, a university auditorium as a KMZ.
// Skipped without the data.

#include "ImportScenario.h"
#include "ImportTestSupport.h"
#include "RenderJob.h"

#include "core/base/Logger.h"
#include "core/camera/HeightField.h"
#include "core/scenario/ScenarioInfo.h"
#include "egl/KeepDriverLoaded.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tamov::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Path of a file in the folder named by TAMO_IMPORT_DATA; empty when the variable is unset, which
// makes REQUIRE_DATA skip.
std::string data(const char* name)
{
    const char* folder = std::getenv("TAMO_IMPORT_DATA");
    return folder ? (fs::path(folder) / name).string() : std::string();
}

// Skips unless the variable is set and the folder holds a file named complete.
#define REQUIRE_DATA()                                                                                                 \
    if (data("complete").empty() || !fs::exists(data("complete")))                                                     \
    GTEST_SKIP() << "no real data: run ./tamo import-test"

std::string read(const fs::path& path)
{
    return testing::ReadText(path);
}

// A scenario as the viewer reads it: its description, the origin that scene coordinates are
// relative to, and its height field.
struct Loaded {
    ScenarioInfo info;
    glm::vec3 origin{0.0f};
    HeightField field;
};

// Reads scenario.json, then the height field hf.grd under the data folder that getRevGuid names;
// each step asserts, and a failure ends the helper.
void load(const std::string& folder, Loaded& out)
{
    const std::string description = read(fs::path(folder) / "scenario.json");
    ASSERT_TRUE(out.info.read(description.data(), static_cast<unsigned int>(description.size()), Logger::Standard()));
    ASSERT_TRUE(out.info.getOrigin(out.origin));
    ASSERT_TRUE(out.field.fromFile((fs::path(folder) / "data" / out.info.getRevGuid() / "hf.grd").string().c_str()));
}

// Mean colour of the lower half of a picture: the ground in the home view.
glm::vec3 groundColour(const std::string& png)
{
    // Asking for 3 channels makes stbi_load return packed RGB whatever the file holds.
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
    EXPECT_NE(pixels, nullptr) << png;
    glm::dvec3 sum(0.0);
    if (!pixels)
        return glm::vec3(0.0f);
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += pixels[(y * w + x) * 3 + c];
    stbi_image_free(pixels);
    // Divides by the lower half's pixel count; h - h / 2 also counts the middle row of odd
    // heights, e.g. 320 x 90 for 320 x 180.
    return glm::vec3(sum / (static_cast<double>(w) * (h - h / 2)));
}

// Renders the default view at 320 x 180 into png and hands back what the renderer logged, so
// callers can demand silence.
render::RenderResult renderHome(const std::string& folder, const std::string& png, std::string& logged)
{
    render::RenderOptions options;
    options.scenario = folder;
    options.out = png;
    options.width = 320;
    options.height = 180;
    std::ostringstream said, log;
    const render::RenderResult result = render::RunRender(options, said, log);
    logged = log.str();
    return result;
}

// Olinda's elevation model, alone or with the Landsat image shown through bands 3, 2, 1 as red,
// green and blue, cut into 1000 m tiles.
ImportOptions olinda(const std::string& folder, bool imagery)
{
    ImportOptions o;
    o.folder = folder;
    o.dems = {data("olinda_dem_utm25s.tif")};
    if (imagery) {
        o.imagery = {data("L7_ETMs.tif")};
        o.bands = {3, 2, 1};
    }
    o.tileSize = 1000.0;
    o.quiet = true;
    return o;
}

TEST(ImportRealDataTest, OlindaTerrainMatchesTheElevationModelAndShowsTheImagery)
{
    REQUIRE_DATA();
    TempFolder work;
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(olinda(work / "olinda", true), summary, error)) << error;
    EXPECT_EQ(summary.cs, "UTM84-25S");
    Loaded scenario;
    load(work / "olinda", scenario);

    // Heights at cell centres of the model (SIRGAS 2000 / UTM 25S, which agrees with WGS84 within
    // centimetres): within the spread of the cell and its neighbours, the model's own resolution.
    GDALAllRegister();
    std::unique_ptr<GDALDataset> dem(
        static_cast<GDALDataset*>(GDALOpen(data("olinda_dem_utm25s.tif").c_str(), GA_ReadOnly)));
    ASSERT_TRUE(dem);
    // The geotransform: the corner in gt[0] and gt[3], pixel width in gt[1], pixel height in gt[5]
    // (negative for north-up rasters).
    double gt[6];
    ASSERT_EQ(dem->GetGeoTransform(gt), CE_None);
    const int w = dem->GetRasterXSize(), h = dem->GetRasterYSize();
    std::vector<float> cells(static_cast<std::size_t>(w) * h);
    ASSERT_EQ(dem->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, w, h, cells.data(), w, h, GDT_Float32, 0, 0, nullptr),
              CE_None);
    int checked = 0;
    // Every 20th cell, 10 cells in from each edge, so the 3 x 3 neighbourhood never leaves the
    // raster.
    for (int r = 10; r < h - 10; r += 20) {
        for (int c = 10; c < w - 10; c += 20) {
            float spread = 0.0f;
            const float v = cells[static_cast<std::size_t>(r) * w + c];
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc)
                    spread = std::max(spread, std::fabs(cells[static_cast<std::size_t>(r + dr) * w + c + dc] - v));
            // Centre of cell (c, r) in the model's own easting and northing; subtracting the
            // scene's origin gives the coordinates the height field is queried in.
            const double e = gt[0] + (c + 0.5) * gt[1], n = gt[3] + (r + 0.5) * gt[5];
            const float at = scenario.field.query(static_cast<float>(e - scenario.origin.x),
                                                  static_cast<float>(n - scenario.origin.y));
            // The tolerance grows with the local slope: the largest difference to a neighbour,
            // plus 1 m.
            EXPECT_NEAR(at, v, spread + 1.0f) << "cell " << c << ", " << r;
            ++checked;
        }
    }
    EXPECT_GE(checked, 16);

    // The home view loads without a message, and its ground has the image's colours: the same view
    // without imagery (the hill shade) looks different.
    std::string logged;
    ASSERT_EQ(renderHome(work / "olinda", work / "olinda.png", logged), render::Rendered);
    EXPECT_EQ(logged, "");
    // Imported again without imagery into another folder, the same view gives the colour to
    // compare against.
    ASSERT_TRUE(ImportScenario(olinda(work / "shaded", false), summary, error)) << error;
    ASSERT_EQ(renderHome(work / "shaded", work / "shaded.png", logged), render::Rendered);
    const glm::vec3 photo = groundColour(work / "olinda.png"), shaded = groundColour(work / "shaded.png");
    // Landsat's town and sea are blue-grey; the hill shade of the low coast is green.
    EXPECT_GT(photo.b, photo.g * 0.9f) << photo.r << " " << photo.g << " " << photo.b;
    EXPECT_GT(shaded.g, shaded.b * 1.1f) << shaded.r << " " << shaded.g << " " << shaded.b;

    // The orbit flight plays: frames, and no message.
    render::RenderOptions flight;
    flight.scenario = work / "olinda";
    flight.width = 160;
    flight.height = 90;
    // Sequence 0 at a quarter frame a second writes PNG frames into framesFolder, counted below.
    flight.sequence = 0u;
    flight.fps = 0.25;
    flight.framesFolder = work / "frames";
    fs::create_directories(flight.framesFolder);
    std::ostringstream said, log;
    ASSERT_EQ(render::RunRender(flight, said, log), render::Rendered) << said.str() << log.str();
    EXPECT_EQ(log.str(), "");
    int frames = 0;
    for (const auto& entry : fs::directory_iterator(flight.framesFolder))
        frames += entry.path().extension() == ".png";
    EXPECT_GE(frames, 8) << "36 s of orbit at 0.25 frames a second";
}

TEST(ImportRealDataTest, LiechtensteinBuildingsAndPlaces)
{
    REQUIRE_DATA();
    const std::string osm = data("liechtenstein.osm.pbf");
    // The footprints as OGR counts them: building polygons of the extract.
    GDALAllRegister();
    int footprints = 0;
    {
        std::unique_ptr<GDALDataset> d(
            static_cast<GDALDataset*>(GDALOpenEx(osm.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
        ASSERT_TRUE(d);
        // The result layer belongs to the dataset and must go back through ReleaseResultSet; the
        // feature it yields is the caller's, freed by unique_ptr.
        OGRLayer* counted = d->ExecuteSQL("SELECT COUNT(*) FROM multipolygons WHERE building IS NOT NULL", nullptr,
                                          nullptr);
        ASSERT_TRUE(counted);
        std::unique_ptr<OGRFeature> f(counted->GetNextFeature());
        // -1 when the query yields no row, which fails the check below.
        footprints = f ? f->GetFieldAsInteger(0) : -1;
        d->ReleaseResultSet(counted);
    }
    EXPECT_GT(footprints, 3000);

    TempFolder work;
    ImportOptions o;
    o.folder = work / "li";
    o.buildings = {osm};
    o.pois = {osm};
    o.tileSize = 2000.0;
    o.quiet = true;
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    // Each building polygon OGR counts must be either imported or reported as skipped, none lost.
    EXPECT_EQ(summary.buildings + summary.buildingsSkipped, footprints);
    EXPECT_GT(summary.places, 100);

    std::string annotations;
    // Annotation files are found anywhere under the folder by their _POIS_ prefix (rfind at 0
    // tests the start) and .json extension.
    for (const auto& entry : fs::recursive_directory_iterator(o.folder))
        if (entry.path().filename().string().rfind("_POIS_", 0) == 0 && entry.path().extension() == ".json")
            annotations += read(entry.path());
    EXPECT_NE(annotations.find("<b>Vaduz</b>"), std::string::npos) << "the capital's place annotation";

    std::string logged;
    ASSERT_EQ(renderHome(o.folder, work / "li.png", logged), render::Rendered);
    EXPECT_EQ(logged, "");
}

TEST(ImportRealDataTest, AuditoriumModelFromAKmz)
{
    REQUIRE_DATA();
    TempFolder work;
    ImportOptions o;
    o.folder = work / "campus";
    ModelPlacement m;
    m.file = data("model-macky.kmz");
    // Where its KML places it, turned as there.
    m.lat = 40.01000594412381;
    m.lon = -105.2727379358738;
    m.heading = -27.70337734057933;
    m.placed = true;
    o.models = {m};
    o.tileSize = 250.0;
    o.quiet = true;
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    EXPECT_EQ(summary.models, 1);
    // The file measures in inches: converted, the building is some 30 m tall, not 30 inches or
    // 1200 m.
    const auto [lowest, highest] = testing::FirstTileRange(o.folder, "_ARCH_MODELS");
    const float tallest = highest - lowest;
    EXPECT_GT(tallest, 15.0f);
    EXPECT_LT(tallest, 60.0f);

    render::RenderOptions view;
    view.scenario = o.folder;
    view.out = work / "campus.png";
    view.width = 320;
    view.height = 180;
    // Looks from a given latitude and longitude near the model rather than from the home view.
    view.latLon = std::vector<double>{40.0095, -105.2735, 60.0};
    std::ostringstream said, log;
    ASSERT_EQ(render::RunRender(view, said, log), render::Rendered) << said.str() << log.str();
    EXPECT_EQ(log.str(), "");
}

TEST(ImportRealDataTest, MismatchedInputsAreRefused)
{
    REQUIRE_DATA();
    TempFolder work;
    ImportOptions o = olinda(work / "mixed", false);
    o.buildings = {data("liechtenstein.osm.pbf")};
    ImportSummary summary;
    std::string error;
    EXPECT_FALSE(ImportScenario(o, summary, error));
    // The message names the file and why it was refused.
    EXPECT_NE(error.find("liechtenstein.osm.pbf: does not overlap the area"), std::string::npos) << error;
    // The refusal comes before anything is written: no output folder is left behind.
    EXPECT_FALSE(fs::exists(o.folder));
}

} // namespace
} // namespace tamov::import
