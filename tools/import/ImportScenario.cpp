/*
 * Turns elevation models, imagery, building footprints, named places and placed 3D models into a
 * tiled scenario folder that the viewer reads. ImportScenario runs the steps in order: openInputs
 * settles the inputs, area, frame and sizes; makeTerrain or readField gives the height field;
 * readVectors buckets features by tile; loadModels places the models; makeTile then runs once per
 * tile on the worker threads; writeScenario assembles the description, overview and metadata from
 * every tile's outcome. A Plan carries what these steps share, and its rough-tile counters are the
 * only part the tile tasks change, under roughLock. A run is single, resumed, or split into
 * --prepare, --part I/N and --finish runs that share one staging folder, and each mode takes a
 * different path through these steps.
 */
#include "ImportScenario.h"

#include "CityJson.h"
#include "Credits.h"
#include "FeatureStore.h"
#include "Flight.h"
#include "FolderLock.h"
#include "GapFill.h"
#include "Geo.h"
#include "GroundTile.h"
#include "HeightSampling.h"
#include "Inputs.h"
#include "Models.h"
#include "OpenRasters.h"
#include "OutputFolder.h"
#include "OutputGuard.h"
#include "Overview.h"
#include "ProgressBar.h"
#include "Raster.h"
#include "RasterHandles.h"
#include "Revision.h"
#include "ScenarioNames.h"
#include "Sky.h"
#include "Terrain.h"
#include "TileOutcome.h"
#include "TileScenes.h"
#include "Vectors.h"

#include "core/base/CsMapper.h"
#include "core/base/Logger.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/texture/DdsWriter.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <ogr_spatialref.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

namespace tamov::import {

namespace {

namespace fs = std::filesystem;

// Indexed alike with LayerLabels and with the tiles' range arrays: index 1 is read as the
// buildings layer when writeScenario finds built tiles, and index 2 is the places slot that
// makeTile fills last.
const char* const Layers[] = {LayerNames::Ground, LayerNames::Buildings, LayerNames::Pois, LayerNames::ArchModels};
const char* const LayerLabels[] = {"Terrain", "Buildings", "Places", "Models"};
// Largest side of the height field: 4097 x 4097 heights are 64 MiB, in the tool and the viewer.
constexpr unsigned int MaxGrid = 4097;
// Largest edge of a tile's texture: what every WebGL device aimed at samples; DXT1 with its mip
// chain is 2.8 MB a tile.
constexpr unsigned int MaxTextureEdge = 2048;

// Doubles from lo until it reaches v or hi. Example: v = 700, lo = 64, hi = 2048 goes 64, 128,
// 256, 512, 1024 and returns 1024; v = 3000 returns 2048; any v at or below lo returns lo.
unsigned int powerOfTwoAtLeast(double v, unsigned int lo, unsigned int hi)
{
    unsigned int p = lo;
    while (p < hi && p < v)
        p *= 2;
    return p;
}

// Serialises a JSON document with a trailing newline; metadata.json is written from it.
std::string text(const JsonNode& document)
{
    std::ostringstream out;
    document.write(out);
    out << '\n';
    return out.str();
}

// A model converted and placed: its scene file's name and the transform into the scene.
struct PlacedModel {
    // The scene file's name relative to the revision's data folder, as written by loadModels, e.g.
    // "models/model_1.sff".
    std::string scene;
    glm::mat4 transform{1.0f};
    // min and max bound the eight corners of the model's box after transform, in scenario metres;
    // modelsScene takes the tile's height range from their z.
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    // Numbered on from the count of buildings and places in the feature store, one per model in
    // input order.
    std::uint64_t featureID = 0;
    // Metres east and north of the frame's origin; ImportScenario finds the model's tile from it.
    glm::vec2 position{0.0f};
};

// Iterated in place of the vector files when their extents are not read, so the loop in openInputs
// runs no times.
const std::vector<InputFile> NoInputs;

// The folder of the store of vector features in the staging folder, and the store: made by a
// single run, or by --prepare for the parts.
const char* const FeaturesFolder = "features";
// Relative to the staging folder; a part's own store goes under parts/ instead.
const char* const Features = "features/store";

// Everything the runs of one import share: inputs opened, the frame, vectors read, terrain.
struct Plan {
    /// Whether the vectors' extents made the area (no rasters, no --area).
    bool vectorsMakeArea = false;
    // The inputs as resolved by ResolveInputs, each with its path and coordinate system; rasters
    // are opened from the first two lists, vectors are read from the last two.
    std::vector<InputFile> demFiles;
    std::vector<InputFile> imageryFiles;
    std::vector<InputFile> buildingFiles;
    std::vector<InputFile> poiFiles;
    std::vector<Raster> dems;
    std::vector<Raster> imagery;
    ScenarioFrame frame;
    // The frame's UTM reference as WKT, handed to height sampling and to GroundImage.
    std::string wkt;
    /// The buildings and places, bucketed by tile; not open without vector files.
    FeatureStore features;
    VectorStats buildingStats;
    VectorStats placeStats;
    HeightField field;
    // The flight read from --flight; when it has no shots, writeScenario uses the orbit instead.
    ShowMotionSequence flight;
    std::vector<PlacedModel> models;
    // The lowest and highest heights of the field, after gaps are filled.
    float lowest = 0;
    float highest = 0;
    std::size_t filled = 0;
    // Edge of each tile's ground texture in pixels, a power of two from 64 to MaxTextureEdge.
    unsigned int textureEdge = 128;
    unsigned int lodEdge = 1024;
    /// The finest resolution of the elevation models and of the imagery (metres; 0 without).
    double demResolution = 0;
    double imageResolution = 0;
    /// Each limit that made the scenario coarser than its inputs, one line each.
    std::vector<std::string> caps;
    // An estimate of the raster bytes read: the field's points, plus the texture pixels of each
    // tile made, times each raster's bytes per pixel.
    double rasterBytes = 0;
    int modelTexturesMissing = 0;
    CreditList credits;
    /// Ground tiles too rough for their triangles at GroundError, and the largest error they needed.
    mutable std::mutex roughLock;
    // Mutable because makeTile gets a const Plan; it changes these only while holding roughLock,
    // as the tile tasks run at once.
    mutable int roughTiles = 0;
    mutable float roughError = 0;
};

// The credits in the order the scenario shows them: those given, OpenStreetMap's, then each
// raster's copyright. Every run finds the same, parts and the finish too.
void collectCredits(const ImportOptions& o, Plan& plan)
{
    // The given credits go first, so they come first however many rasters follow.
    for (const Credit& c : o.credits)
        plan.credits.add(c);
    // One OpenStreetMap credit is added for each building or place file that IsOpenStreetMap
    // accepts.
    for (const auto* inputs : {&plan.buildingFiles, &plan.poiFiles})
        for (const InputFile& input : *inputs)
            if (IsOpenStreetMap(input.path))
                plan.credits.add(OpenStreetMapCredit());
    for (const auto* rasters : {&plan.dems, &plan.imagery})
        for (const Raster& r : *rasters)
            plan.credits.add(Credit{r.copyright(), ""});
}

// Resolves and opens the inputs, fixes the area, the frame and its projection, the finest
// resolutions, and the texture and overview edges, and writes a line in caps for each limit. It
// stops at the first problem with error set, and ImportScenario returns at once.
bool openInputs(const ImportOptions& o, Plan& plan, unsigned int jobs, std::string& error)
{
    // Short-circuits: error holds the message of the first list that fails, and later lists are
    // not resolved.
    if (!ResolveInputs(o.dems, o.crs, InputKind::Raster, plan.demFiles, error) ||
        !ResolveInputs(o.imagery, o.crs, InputKind::Raster, plan.imageryFiles, error) ||
        !ResolveInputs(o.buildings, o.crs, InputKind::Vector, plan.buildingFiles, error) ||
        !ResolveInputs(o.pois, o.crs, InputKind::Vector, plan.poiFiles, error))
        return false;
    // The no-data settings from the options apply to elevation models and imagery alike.
    RasterSettings settings;
    settings.hasNoData = o.hasNoData;
    settings.noData = o.noData;
    if (!OpenRasters(plan.demFiles, settings, true, jobs, plan.dems, error) ||
        !OpenRasters(plan.imageryFiles, settings, false, jobs, plan.imagery, error))
        return false;
    Raster::ShareStretch(plan.imagery);
    collectCredits(o, plan);
    // The union of every raster's extent, which stays empty when no raster is given.
    GeoBox extent;
    for (const auto* rasters : {&plan.dems, &plan.imagery})
        for (const Raster& r : *rasters)
            extent.add(r.extent());
    std::vector<std::pair<std::string, GeoBox>> vectorExtents;
    // Vectors are read for their extent only when they make the area; otherwise once, within it
    // (readVectors tells those without anything there).
    plan.vectorsMakeArea = extent.empty && o.area.empty();
    // buildings is true for the footprint files and false for the place files; it picks the reader
    // and the message.
    for (const auto& [inputs, buildings] :
         {std::make_pair(&plan.buildingFiles, true), std::make_pair(&plan.poiFiles, false)}) {
        for (const InputFile& input : *(plan.vectorsMakeArea ? inputs : &NoInputs)) {
            const std::string& path = input.path;
            GeoBox box;
            // Only building files can be CityJSON; place files always go to VectorExtent.
            const bool city = buildings && IsCityJson(path);
            if (!(city ? CityJsonExtent(path, input.system, box, error)
                       : VectorExtent(path, buildings, input.system, box, error)))
                return false;
            // With nothing in a file there is no extent to make the area from, so the import stops
            // rather than skipping the file.
            if (box.empty) {
                error = path + ": no " + (buildings ? "building footprints" : "named points") + " in it";
                return false;
            }
            vectorExtents.emplace_back(path, box);
        }
    }
    // Vector extents and models widen the area only when there are no rasters.
    if (extent.empty) {
        for (const auto& [path, box] : vectorExtents)
            extent.add(box);
        // Models alone: a square kilometre around them.
        for (const ModelPlacement& m : o.models) {
            // 0.0045 degrees of latitude is about 500 m; the longitude step is divided by
            // cos(latitude) to cover about as many metres east-west. At latitude 60, cos is 0.5
            // and dLon is 0.009; the 0.1 floor stops the step from growing without bound near the
            // poles.
            const double dLat = 0.0045, dLon = 0.0045 / std::max(0.1, std::cos(m.lat * M_PI / 180.0));
            extent.add(m.lon - dLon, m.lat - dLat);
            extent.add(m.lon + dLon, m.lat + dLat);
        }
    }
    GeoBox area = extent;
    // --area replaces the extent entirely: add takes longitude then latitude, so area[0] and
    // area[2] are latitudes and area[1] and area[3] longitudes of opposite corners.
    if (!o.area.empty()) {
        area = GeoBox();
        area.add(o.area[1], o.area[0]);
        area.add(o.area[3], o.area[2]);
    }
    // Empty only with no rasters, no vector features, no models and no --area.
    if (area.empty) {
        error = "nothing to import: the inputs hold no data";
        return false;
    }
    // Every raster must overlap the area; one that lies wholly outside stops the import rather
    // than being ignored.
    for (const auto* rasters : {&plan.dems, &plan.imagery})
        for (const Raster& r : *rasters)
            if (!r.extent().overlaps(area)) {
                error = r.path() + ": does not overlap the area";
                return false;
            }
    // A single point has an empty box: it overlaps when it lies inside.
    auto touches = [&](const GeoBox& box) {
        return box.overlaps(area) ||
               (box.west >= area.west && box.east <= area.east && box.south >= area.south && box.north <= area.north);
    };
    for (const auto& [path, box] : vectorExtents)
        if (!touches(box)) {
            error = path + ": does not overlap the area";
            return false;
        }
    // Each model must lie inside the area, its edges included.
    for (const ModelPlacement& m : o.models)
        if (m.lat < area.south || m.lat > area.north || m.lon < area.west || m.lon > area.east) {
            error = m.file + ": its position does not lie in the area";
            return false;
        }
    // The finest, smallest, resolution over all elevation models; it stays 0 without any, and
    // MakeFrame sizes the ground cell from it.
    double resolution = 0;
    for (const Raster& r : plan.dems)
        resolution = resolution > 0 ? std::min(resolution, r.resolution()) : r.resolution();
    if (!MakeFrame(area, o.tileSize, resolution, TileManager::MaxTiles, MaxGrid, plan.frame, error))
        return false;
    // Every raster is reprojected into the frame's UTM reference before any sampling.
    const auto target = plan.frame.reference();
    for (auto* rasters : {&plan.dems, &plan.imagery})
        for (Raster& r : *rasters)
            if (!r.project(*target)) {
                error = r.path() + ": its outline cannot be converted into UTM zone " + std::to_string(plan.frame.zone);
                return false;
            }
    // exportToWkt allocates the text; it is copied into plan.wkt, which gets an empty string when
    // none came back, and then freed with CPLFree.
    char* wkt = nullptr;
    plan.frame.reference()->exportToWkt(&wkt);
    plan.wkt = wkt ? wkt : "";
    CPLFree(wkt);

    double imageResolution = 0;
    for (const Raster& r : plan.imagery)
        imageResolution = imageResolution > 0 ? std::min(imageResolution, r.resolution()) : r.resolution();
    plan.demResolution = resolution;
    plan.imageResolution = imageResolution;
    char line[300];
    // Noted when the ground cell is over 1.5 times coarser than the elevation models; the tile
    // size it suggests is floor(MaxGroundQuads * resolution), and never under 50 m.
    if (resolution > 0 && plan.frame.groundCell() > resolution * 1.5) {
        std::snprintf(line, sizeof line,
                      "ground at %.2f m a cell, the elevation models have %.2f m: %d cells a tile; --tile-size %.0f "
                      "keeps the models' resolution",
                      plan.frame.groundCell(), resolution, MaxGroundQuads,
                      std::max(50.0, std::floor(MaxGroundQuads * resolution)));
        plan.caps.emplace_back(line);
    }
    const double maxEdge = MaxTextureEdge;
    // Noted when a tile would need over 1.5 times MaxTextureEdge pixels. Example: 5000 m tiles of
    // 0.5 m imagery need 10000 pixels, over 3072, so the line reads 2.44 m a pixel and suggests
    // floor(2048 * 0.5) = 1024 m tiles.
    if (imageResolution > 0 && o.tileSize / imageResolution > maxEdge * 1.5) {
        std::snprintf(line, sizeof line,
                      "textures at %.2f m a pixel, the imagery has %.2f m: %u pixels a tile; --tile-size %.0f keeps "
                      "the imagery's resolution",
                      o.tileSize / maxEdge, imageResolution, MaxTextureEdge,
                      std::max(50.0, std::floor(maxEdge * imageResolution)));
        plan.caps.emplace_back(line);
    }
    // With imagery, the edge is the tile's pixel count rounded up to a power of two: 250 m tiles
    // of 10 m imagery need 25 pixels and get 64. Without imagery it is twice the ground quads,
    // from 64 to 256.
    plan.textureEdge = imageResolution > 0 ? powerOfTwoAtLeast(o.tileSize / imageResolution, 64, MaxTextureEdge)
                                           : powerOfTwoAtLeast(2.0 * plan.frame.groundQuads, 64, 256);
    plan.lodEdge = OverviewEdge(plan.frame);
    // Noted when a tile gets fewer than 64 overview pixels a side: 40 columns against an edge of
    // 2048 give 2560 > 2048, so the line reports 40 * tileSize / 2048 m a pixel.
    if (64.0 * std::max(plan.frame.rows, plan.frame.cols) > plan.lodEdge) {
        std::snprintf(line, sizeof line, "overview (the far terrain) at %.1f m a pixel: %u pixels a side",
                      std::max(plan.frame.rows, plan.frame.cols) * o.tileSize / plan.lodEdge, plan.lodEdge);
        plan.caps.emplace_back(line);
    }
    return true;
}

// The height field's points in bands of rows, each band one window of every elevation model, on
// the worker threads; gaps filled.
bool makeTerrain(const ImportOptions& o, Plan& plan, OutputFolder& out, unsigned int jobs, std::string& error)
{
    // Fills the field's n x n heights, south row first, in bands of 64 rows that run as separate
    // tasks, then fills gaps, finds the lowest and highest heights and builds plan.field.
    const ScenarioFrame& frame = plan.frame;
    const unsigned int n = frame.fieldSize;
    // NaN marks every height that no model gave; FillGaps fills them afterwards.
    std::vector<float> heights(static_cast<std::size_t>(n) * n, std::nanf(""));
    if (!plan.dems.empty()) {
        constexpr unsigned int BandRows = 64;
        // Rounds up: for n = 4097 there are 65 bands, and the last holds row 4096 alone.
        const unsigned int bands = (n + BandRows - 1) / BandRows;
        tools::ProgressBar progress("terrain", bands, o.quiet);
        std::vector<std::function<void()>> tasks;
        for (unsigned int band = 0; band < bands; ++band)
            tasks.push_back([&, band] {
                // j0 and j1 are the band's first and last field rows, both inclusive. Band 1 gives
                // j0 = 64, j1 = 127, and a window 64 rows high whose north edge lies 127 cells
                // north of the field's south edge.
                const unsigned int j0 = band * BandRows, j1 = std::min(n, j0 + BandRows) - 1;
                SampleWindow window;
                window.cellX = frame.fieldCellX();
                window.cellY = frame.fieldCellY();
                window.north = j1 * window.cellY;
                window.width = static_cast<int>(n);
                window.height = static_cast<int>(j1 - j0 + 1);
                std::vector<float> values;
                std::string message;
                // A failed band is recorded on out and its rows stay NaN; the other tasks go on,
                // and the failure is checked once every task is done.
                if (!SampleHeights(plan.dems, plan.wkt, frame, window, values, message))
                    out.fail(message);
                else
                    // The window's rows run north first, the field's south first.
                    for (int r = 0; r < window.height; ++r)
                        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(r) * window.width, n,
                                    heights.begin() +
                                        static_cast<std::ptrdiff_t>(j1 - static_cast<unsigned int>(r)) * n);
                progress.step();
            });
        RunTasks(tasks, jobs, out);
        if (out.failed()) {
            error = out.error();
            return false;
        }
        // The rows read are counted once for each elevation model, as each is sampled across the
        // whole field.
        const double cells = static_cast<double>(heights.size());
        for (const Raster& r : plan.dems)
            plan.rasterBytes += cells * r.bytesPerPixel();
    }
    // FillGaps returns the number of heights it filled.
    plan.filled = FillGaps(heights, n, n, jobs);
    const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    plan.lowest = *lo;
    plan.highest = *hi;
    // Made from the filled heights with the frame's cell sizes; an invalid field stops the import.
    plan.field = HeightField(n, frame.fieldCellX(), frame.fieldCellY(), heights.data());
    if (!plan.field.valid()) {
        error = "the height field could not be made";
        return false;
    }
    return true;
}

// Reads the vector files into a store at own, bucketed by tile; the store at shared is taken as it
// is when one is there for this revision (--prepare made it, or a stopped run left it).
bool readVectors(Plan& plan, const fs::path& shared, const fs::path& own, const std::string& rev, std::string& error)
{
    // Without vector files the store stays closed, the stats stay at zero, and the tiles then read
    // no features.
    if (plan.buildingFiles.empty() && plan.poiFiles.empty())
        return true;
    const std::size_t tiles = static_cast<std::size_t>(plan.frame.rows) * static_cast<std::size_t>(plan.frame.cols);
    std::string unused;
    // A store that opens for this revision is used as it is; the error of a failed open is
    // dropped, as it only means a new store must be written.
    if (!plan.features.open(shared, rev, tiles, unused)) {
        // A file without anything in the area, when its extent was not read before.
        auto nothingThere = [&](const InputFile& f, const VectorStats& stats, int before) {
            if (plan.vectorsMakeArea || stats.read + stats.skipped > before)
                return false;
            error = f.path + ": does not overlap the area";
            return true;
        };
        // Written at own, bucketed by the tiles of plan.frame.
        FeatureStoreWriter store(own, rev, plan.frame);
        const FootprintSink keepBuilding = [&](Footprint& b) { store.add(b); };
        const PlaceSink keepPlace = [&](Place& p) { store.add(p); };
        VectorStats buildings, places;
        for (const InputFile& f : plan.buildingFiles) {
            const int before = buildings.read + buildings.skipped;
            if (!(IsCityJson(f.path) ? ReadCityJson(f.path, f.system, plan.frame, keepBuilding, buildings, error)
                                     : ReadFootprints(f.path, f.system, plan.frame, keepBuilding, buildings, error)) ||
                nothingThere(f, buildings, before))
                return false;
        }
        for (const InputFile& f : plan.poiFiles) {
            const int before = places.read + places.skipped;
            if (!ReadPlaces(f.path, f.system, plan.frame, keepPlace, places, error) || nothingThere(f, places, before))
                return false;
        }
        // The finished store is reopened from own, and this time an error from the open is kept
        // and fails the import.
        if (!store.finish(buildings, places, error) || !plan.features.open(own, rev, tiles, error))
            return false;
    }
    // Taken from the store, so a run that reuses a stored set reports the same counts as the run
    // that wrote it.
    plan.buildingStats = plan.features.buildingStats();
    plan.placeStats = plan.features.placeStats();
    return true;
}

// The pointers point into items, so they hold only while items lives and is not resized.
template <typename T>
std::vector<const T*> pointersTo(const std::vector<T>& items)
{
    std::vector<const T*> pointers;
    for (const T& item : items)
        pointers.push_back(&item);
    return pointers;
}

// Converts each model, writes its scene file, projects its position into the frame, and stands it
// on the height field at its given height and heading. Needs plan.field and the feature store to
// be ready first.
bool loadModels(const ImportOptions& o, Plan& plan, const std::string& data, OutputFolder& out, std::string& error)
{
    const auto utm = plan.frame.reference();
    const auto wgs = Wgs84();
    Transform toUtm(*wgs, *utm);
    // Feature IDs for the models start after the count of stored buildings and places.
    std::uint64_t id = plan.features.buildings() + plan.features.places();
    for (std::size_t i = 0; i < o.models.size(); ++i) {
        const ModelPlacement& m = o.models[i];
        ModelScene scene;
        // Named by position in the options, from model_1 onwards.
        const std::string name = "models/model_" + std::to_string(i + 1);
        if (!LoadModel(m.file, name, out, data, scene, error))
            return false;
        out.write(data + name + ".sff", scene.file.file(SffWriter::Format::Compressed));
        double x = m.lon, y = m.lat;
        // x and y start as longitude and latitude and are projected to UTM in place.
        if (!toUtm.apply(x, y)) {
            error = m.file + ": its position cannot be projected";
            return false;
        }
        PlacedModel p;
        p.scene = name + ".sff";
        p.position = glm::vec2(static_cast<float>(x - plan.frame.originEast),
                               static_cast<float>(y - plan.frame.originNorth));
        // The model's base is the field's height at its position plus the height from its options.
        const float ground = plan.field.query(p.position.x, p.position.y);
        // As the viewer places models: a translation, then a turn about z (heading clockwise from north).
        p.transform = glm::rotate(
            glm::translate(glm::mat4(1.0f), glm::vec3(p.position, ground + static_cast<float>(m.height))),
            static_cast<float>(-m.heading * M_PI / 180.0), glm::vec3(0.0f, 0.0f, 1.0f));
        // Bit 0 of corner picks min or max x, bit 1 y, bit 2 z: corner 5 is (max.x, min.y, max.z).
        // The first corner sets the box, and the seven after it widen it.
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 c((corner & 1) ? scene.max.x : scene.min.x, (corner & 2) ? scene.max.y : scene.min.y,
                              (corner & 4) ? scene.max.z : scene.min.z);
            const glm::vec3 at(p.transform * glm::vec4(c, 1.0f));
            p.min = corner ? glm::min(p.min, at) : at;
            p.max = corner ? glm::max(p.max, at) : at;
        }
        p.featureID = ++id;
        plan.models.push_back(p);
        plan.modelTexturesMissing += scene.missingTextures;
    }
    // When out has failed, error takes out's message, and the result is false unless that message
    // is empty.
    return !out.failed() || (error = out.error()).empty();
}

// The models layer of a tile: one instance feature per model standing in it.
TileScene modelsScene(const std::vector<const PlacedModel*>& models)
{
    // With no models in the tile the scene stays empty, and makeTile writes no file for it.
    TileScene scene;
    if (models.empty())
        return scene;
    // One feature of ModelClass wraps a feature per model, each with a single instance of its
    // scene under its transform; the groups are closed in the reverse order of opening.
    scene.file.beginFeature(ModelClass);
    for (const PlacedModel* m : models) {
        scene.file.beginFeature(m->featureID).beginInstance();
        scene.file.matrix(glm::value_ptr(m->transform)).instanceName(m->scene);
        scene.file.endGroup().endGroup();
        scene.lowest = scene.empty() ? m->min.z : std::min(scene.lowest, m->min.z);
        scene.highest = scene.empty() ? m->max.z : std::max(scene.highest, m->max.z);
    }
    scene.file.endGroup();
    // The range is widened outward to whole quarter metres: 12.3 becomes 12.25 and 45.1 becomes
    // 45.25.
    scene.lowest = std::floor(scene.lowest * 4.0f) / 4.0f;
    scene.highest = std::ceil(scene.highest * 4.0f) / 4.0f;
    return scene;
}

// Makes one tile: ground with its texture, buildings, places; fills outcome.
void makeTile(const ImportOptions& o, const Plan& plan, const std::string& data, int row, int col,
              const std::vector<const Footprint*>& buildings, const std::vector<const Place*>& places,
              const std::vector<const PlacedModel*>& models, OutputFolder& out, TileOutcome& outcome)
{
    // Runs as one task among many at once; it reads plan and writes only the tile's own files and
    // outcome, except for the rough counters, which it changes under the lock.
    const ScenarioFrame& frame = plan.frame;
    std::string error;
    TileHeights ground;
    // On any failure the message goes to out, and the tile's outcome keeps its defaults.
    if (!ground.sample(plan.dems, plan.wkt, frame, plan.field, row, col, error)) {
        out.fail(error);
        return;
    }
    Image image;
    if (!GroundImage(plan.imagery, o.bands, plan.wkt, frame, ground, plan.lowest, plan.highest, row, col,
                     plan.textureEdge, image, error)) {
        out.fail(error);
        return;
    }
    const std::string texture = "textures/" + TileFileName(LayerNames::Ground, row, col, "rgb");
    // One mip chain for the tile's texture and its pixels of the overview.
    const auto chain = DdsWriter::MipChain(image.rgba(), image.width(), image.height());
    out.write(data + texture + ".dds", DdsWriter::EncodeChain(DdsWriter::Dxt1, chain));
    // The tile's patch of the overview comes from the same chain; its rect and colours are kept in
    // the outcome so that writeScenario, even in a finishing run, can assemble the overview
    // without the tiles.
    OverviewPatch patch = TileOverview(chain, frame, row, col, plan.field.size() * plan.field.cellSizeX(),
                                       plan.field.size() * plan.field.cellSizeY(), plan.lodEdge);
    std::copy_n(patch.rect, 4, outcome.lodRect);
    outcome.lodColours = std::move(patch.colours);

    std::vector<Annotation> annotations;
    float groundError = 0.0f;
    // In the order of Layers: ground, buildings, a slot for places, then models.
    TileScene scenes[LayerCount] = {GroundScene(ground, frame, row, col, texture, plan.textureEdge, groundError),
                                    BuildingsScene(buildings, ground, annotations), TileScene(), modelsScene(models)};
    // Tiles whose ground needed more than GroundError are counted, and the largest error among
    // them is kept for the summary.
    if (groundError > GroundError) {
        std::lock_guard<std::mutex> lock(plan.roughLock);
        ++plan.roughTiles;
        plan.roughError = std::max(plan.roughError, groundError);
    }
    // Made after BuildingsScene, and given the same annotations list that it had.
    scenes[2] = PlacesScene(places, ground, annotations);
    // Ranges are stored for every layer, empty scenes too; writeScenario counts a layer of a tile
    // only where the stored highest is not below the lowest.
    for (int l = 0; l < LayerCount; ++l) {
        const TileScene& scene = scenes[l];
        outcome.ranges[l][0] = scene.lowest;
        outcome.ranges[l][1] = scene.highest;
        if (scene.empty())
            continue;
        out.write(data + TileFileName(Layers[l], row, col, "sff"), scene.file.file(SffWriter::Format::Compressed));
        if (!scene.annotations.empty())
            out.write(data + TileFileName(Layers[l], row, col, "json"), scene.annotations);
    }
}

// A small picture cut from the overview, for the page's lists.
std::vector<unsigned char> preview(const Image& lod)
{
    // Samples the nearest pixel in the middle band of the overview: y runs over 0.21875 to 0.78125
    // of its height, a 0.5625 (9/16) strip, so a square overview gives a 16:9 picture without
    // stretching. Row 0 reads at about 0.222 of the height.
    Image small(160, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            small.set(x, y,
                      lod.at(static_cast<int>((x + 0.5f) / 160.0f * lod.width()),
                             static_cast<int>(((y + 0.5f) / 90.0f * 0.5625f + 0.21875f) * lod.height())));
    return small.bmp();
}

// Sums the sizes of the regular files under root; this overload throws
// std::filesystem::filesystem_error when a folder cannot be read.
std::uint64_t folderBytes(const fs::path& root)
{
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

// Writes the description, the overview, the sky, previews and metadata: all that needs every tile.
bool writeScenario(const ImportOptions& o, const Plan& plan, const std::string& rev, const std::string& data,
                   const std::vector<TileOutcome>& tiles, OutputFolder& out, ImportSummary& summary)
{
    const ScenarioFrame& frame = plan.frame;
    // Assembled from every tile's patch, so this needs only the outcomes, not the tiles' files.
    Image lod(plan.lodEdge, plan.lodEdge);
    for (const TileOutcome& t : tiles)
        PutOverviewPatch(lod, t.lodRect, t.lodColours);
    out.write(data + "lod.rgb.dds", DdsWriter::Encode(DdsWriter::Dxt1, lod.width(), lod.height(), {lod.rgba()}));
    out.write(data + "sky/sky.rgb.dds", SkyTexture(256));
    // The flight's or the orbit's preview and the home preview are the same picture cut from the
    // overview.
    out.write(data + (plan.flight.shots.empty() ? "previews/orbit.bmp" : "previews/flight.bmp"), preview(lod));
    out.write(data + "previews/home.bmp", preview(lod));

    glm::vec3 homeEye, homeLookAt;
    ShowMotionManager flights;
    // The tiles with buildings, from their outcomes: the finish of a run in parts knows them too.
    std::vector<bool> built(tiles.size());
    // A tile counts as built when its buildings layer has a range.
    for (std::size_t t = 0; t < tiles.size(); ++t)
        built[t] = tiles[t].ranges[1][1] >= tiles[t].ranges[1][0];
    // The orbit is always made, for the home eye and look-at, even when a given flight replaces it
    // in the scenario.
    const ShowMotionSequence orbit = OrbitFlight(frame, plan.field, plan.highest, built, homeEye, homeLookAt);
    flights.addSequence(plan.flight.shots.empty() ? orbit : plan.flight);
    ScenarioInfo info;
    info.setCS(frame.cs().c_str());
    info.setOrigin(glm::vec3(static_cast<float>(frame.originEast), static_cast<float>(frame.originNorth), 0.0f));
    info.setRevGuid(rev.c_str());
    info.setTerrainLock(1);
    info.setHomePosition(homeEye, homeLookAt);
    for (int l = 0; l < LayerCount; ++l)
        info.setLayerLabel(Layers[l], LayerLabels[l]);
    // One tiling over cols x rows tiles of tileSize metres, starting from the frame's origin.
    TileManager tiling(
        static_cast<float>(frame.tileSize), glm::vec2(0.0f),
        glm::vec2(static_cast<float>(frame.cols * frame.tileSize), static_cast<float>(frame.rows * frame.tileSize)),
        Logger::Standard());
    // summary.tiles counts layer tiles, not places: a tile with ground and buildings counts twice.
    for (int l = 0; l < LayerCount; ++l) {
        Layer* layer = tiling.layer(Layers[l]);
        for (int row = 0; row < frame.rows; ++row)
            for (int col = 0; col < frame.cols; ++col) {
                const float* range = tiles[static_cast<std::size_t>(row) * frame.cols + col].ranges[l];
                if (range[1] >= range[0]) {
                    layer->set(static_cast<unsigned int>(row), static_cast<unsigned int>(col), range[0], range[1]);
                    ++summary.tiles;
                }
            }
    }
    tiling.writeToNode(info.getTiling());
    flights.writeToNode(info.getShowMotionInfo());
    summary.credits = plan.credits.credits();
    summary.creditsLeftOut = plan.credits.leftOut();
    // Descriptions without credits stay as they were.
    if (!summary.credits.empty())
        info.setCredits(summary.credits);
    // The description is written straight to the staging root, and out is told of the file; a
    // failed write stops here before the metadata is made.
    out.adopt("scenario.json", info.write((out.root() / "scenario.json").string().c_str()));
    if (out.failed())
        return false;

    JsonNode metadata;
    JsonNode& scenario = metadata["Scenario"];
    scenario["Name"] = (o.name.empty() ? fs::path(o.folder).filename().string() : o.name).c_str();
    scenario["Description"] = "Imported from geodata.";
    // Measured before metadata.json is written, so its own size is left out.
    scenario["Size"] = static_cast<double>(folderBytes(out.root()));
    scenario["AccountId"] = "import";
    scenario["GroupId"] = 0;
    scenario["Public"] = true;
    scenario["HomeThumbnail"] = (data + "previews/home.bmp").c_str();
    double south = 0, west = 0, north = 0, east = 0;
    const double w = frame.cols * frame.tileSize, h = frame.rows * frame.tileSize;
    // The south-west corner comes from the origin and the north-east from origin plus the tiles'
    // width and height; the box is stored as west, south, east, north rounded to millionths of a
    // degree.
    CsMapper::ToWGS84(frame.originEast, frame.originNorth, static_cast<unsigned>(frame.zone), frame.south, south, west);
    CsMapper::ToWGS84(frame.originEast + w, frame.originNorth + h, static_cast<unsigned>(frame.zone), frame.south,
                      north, east);
    JsonNode& box = scenario["RegionGeometry"]["BBox"];
    for (double v : {west, south, east, north})
        box.append() = std::round(v * 1e6) / 1e6;
    scenario["Revision"]["ModificationAuthor"] = "import";
    scenario["Revision"]["Version"] = 1;
    out.write("metadata.json", text(metadata));
    return !out.failed();
}

// The height field that part 1 wrote, with its lowest and highest heights.
bool readField(const fs::path& path, Plan& plan, std::string& error)
{
    // A field of another size was made for another frame, so it is refused just as a missing file
    // would be.
    if (!plan.field.fromFile(path.string().c_str()) || plan.field.size() != plan.frame.fieldSize) {
        error = "no height field from part 1 in " + path.string() + ": run the --part I/N runs first";
        return false;
    }
    // Scans every height for the lowest and highest, as makeTerrain's minmax does for a field it
    // makes itself.
    plan.lowest = plan.highest = plan.field.queryCell(0, 0);
    for (unsigned int j = 0; j < plan.field.size(); ++j)
        for (unsigned int i = 0; i < plan.field.size(); ++i) {
            plan.lowest = std::min(plan.lowest, plan.field.queryCell(i, j));
            plan.highest = std::max(plan.highest, plan.field.queryCell(i, j));
        }
    return true;
}

} // namespace

bool ImportScenario(const ImportOptions& options, ImportSummary& summary, std::string& error)
{
    const auto start = std::chrono::steady_clock::now();
    // The summary is reset first, so counts from an earlier call never carry over into this one.
    summary = ImportSummary();
    InitGdal();
    const fs::path folder = options.folder;
    // Parts share one staging folder beside the target, on a file system they all see.
    const bool parted = options.parts > 0 || options.finish || options.prepare;
    const fs::path staging = folder.string() + (parted ? ".parts" : ".importing");
    FolderLock lock;
    if (!lock.take(folder, options.parts > 0, error) || !CheckOutput(options.overwrite, folder, staging, error))
        return false;
    Plan plan;
    // Without --jobs, DefaultJobs picks the count, given 64.
    const unsigned int jobs = options.jobs ? options.jobs : DefaultJobs(64);
    if (!openInputs(options, plan, jobs, error))
        return false;
    std::error_code ec;
    // A single run, or the start of a run in parts, begins with a clean staging folder; unless it
    // resumes one that a stopped run left.
    if ((!parted && !options.resume) || options.prepare)
        fs::remove_all(staging, ec);
    OutputFolder out(staging);
    // Removes the staging folder of a single run on every failure: nothing half-made is left; and
    // closes the rasters this thread opened.
    struct Cleanup {
        const fs::path& path;
        bool keep = false;
        ~Cleanup()
        {
            std::error_code e;
            if (!keep)
                fs::remove_all(path, e);
            RasterHandles::Local().clear();
        }
    } cleanup{staging, parted};

    // The revision is made from the options and the input files; every data file goes under
    // data/<rev>/.
    const std::string rev = Revision(options, {&plan.demFiles, &plan.imageryFiles, &plan.buildingFiles, &plan.poiFiles},
                                     jobs);
    const std::string data = "data/" + rev + "/";
    for (const char* sub : {"", "sky", "textures", "previews"})
        if (!out.directory(data + sub)) {
            error = out.error();
            return false;
        }
    const ScenarioFrame& frame = plan.frame;
    const std::size_t tileCount = static_cast<std::size_t>(frame.rows) * frame.cols;
    std::vector<TileOutcome> tiles(tileCount);

    // --finish makes no tiles: it reads the field from part 1 and the tiles' outcomes from the
    // parts, then writes the scenario from them.
    if (options.finish) {
        if (!readField(staging / (data + "hf.grd"), plan, error) || !ReadParts(staging, rev, tiles, error))
            return false;
        // Revisions of earlier runs into the same staging folder are not part of this scenario.
        for (const auto& entry : fs::directory_iterator(staging / "data", ec))
            if (entry.path().filename() != rev)
                fs::remove_all(entry.path(), ec);
        // The flight is read after the field, as ReadFlight is handed the field.
        if (!options.flight.empty() && !ReadFlight(options.flight, plan.frame, plan.field, plan.flight, error))
            return false;
        fs::remove_all(staging / "parts", ec);
        fs::remove_all(staging / FeaturesFolder, ec);
    } else {
        // Parts read the height field that --prepare made, if it did.
        const fs::path field = staging / (data + "hf.grd");
        // Parts reuse the field only when --prepare left one; otherwise every part makes the field
        // itself.
        const bool prepared = options.parts > 0 && fs::exists(field, ec);
        // Parts read the vectors that --prepare stored, else each its own.
        const fs::path features = options.parts > 0 ? staging / ("parts/features_" + std::to_string(options.part))
                                                    : staging / Features;
        fs::create_directories(features.parent_path(), ec);
        // Terrain comes before vectors and models: loadModels and ReadFlight both query the field.
        if (!(prepared ? readField(field, plan, error) : makeTerrain(options, plan, out, jobs, error)) ||
            !readVectors(plan, staging / Features, features, rev, error))
            return false;
        if (!options.flight.empty() && !ReadFlight(options.flight, plan.frame, plan.field, plan.flight, error))
            return false;
        // Files every part would make alike come from the first (or only) one; the others make
        // theirs in a scratch folder.
        const bool shared = options.part <= 1;
        const fs::path scratchRoot = staging / ("parts/scratch_" + std::to_string(options.part));
        OutputFolder scratch(scratchRoot);
        OutputFolder& models = shared ? out : scratch;
        // --prepare places no models.
        if (!options.models.empty() && !options.prepare &&
            (!models.directory(data + "models") || !loadModels(options, plan, data, models, error))) {
            if (error.empty())
                error = models.error();
            return false;
        }
        fs::remove_all(scratchRoot, ec);
        // The field is written once, by the first part or a single run, unless --prepare already
        // wrote it.
        if (shared && !prepared && !out.adopt(data + "hf.grd", plan.field.toFile(field.string().c_str()))) {
            error = out.error();
            return false;
        }

        // Each model is listed under the tile holding its position.
        std::vector<std::vector<const PlacedModel*>> modelsOf(tileCount);
        for (const PlacedModel& m : plan.models)
            modelsOf[frame.tileAt(m.position.x, m.position.y)].push_back(&m);

        // A part makes a block of neighbouring tiles: the sources it reads are those of its block.
        auto [first, end] = PartTiles(options.part, options.parts, tileCount);
        // With first equal to end, --prepare makes no tiles, and the loop below adds no tasks.
        if (options.prepare)
            end = first; // the height field only
        // A single run leaves each tile's outcome once its files are written, so that --resume
        // after a stop makes only the tiles still missing.
        const std::string outcomes = "outcomes/" + rev + "/";
        // On --resume, revisions other than this one are cleared from data and outcomes before any
        // tile is skipped.
        if (!parted && options.resume)
            // What a stopped run of other inputs or options left is not this scenario's.
            for (const char* sub : {"data", "outcomes"})
                for (const auto& entry : fs::directory_iterator(staging / sub, ec))
                    if (entry.path().filename() != rev)
                        fs::remove_all(entry.path(), ec);
        if (!parted && !out.directory(outcomes)) {
            error = out.error();
            return false;
        }
        std::size_t resumed = 0;
        {
            tools::ProgressBar progress("tiles", end - first, options.quiet);
            std::vector<std::function<void()>> tasks;
            // TileOrder gives the tiles from first to end in the order in which they are queued.
            for (const std::size_t t : TileOrder(first, end, frame.cols)) {
                const fs::path kept = staging / (outcomes + std::to_string(t));
                if (!parted && options.resume) {
                    std::ifstream in(kept, std::ios::binary);
                    std::uint32_t index = 0;
                    // A kept outcome starts with its tile index as 4 bytes; the tile is skipped
                    // only if that index matches and the rest reads back whole. Otherwise the
                    // outcome is reset and the tile is made again.
                    if (in.read(reinterpret_cast<char*>(&index), 4) && index == t &&
                        GetOutcome(in, index, tileCount, tiles[t])) {
                        ++resumed;
                        continue;
                    }
                    tiles[t] = TileOutcome();
                }
                // --stop-after counts only tiles queued in this run; resumed tiles do not count
                // toward it.
                if (options.stopAfter && tasks.size() == options.stopAfter)
                    break;
                // t and kept are captured by value, as the loop variables change before the task
                // runs.
                tasks.push_back([&, t, kept] {
                    const int row = static_cast<int>(t) / frame.cols, col = static_cast<int>(t) % frame.cols;
                    // Each tile reads its own features: they are never all in memory.
                    std::vector<Footprint> buildings;
                    std::vector<Place> places;
                    std::string message;
                    if (plan.features.isOpen() && !plan.features.read(t, buildings, places, message))
                        out.fail(message);
                    else
                        makeTile(options, plan, data, row, col, pointersTo(buildings), pointersTo(places), modelsOf[t],
                                 out, tiles[t]);
                    // Only a single run keeps outcomes; split runs pass theirs on through
                    // WritePart.
                    if (!parted && !out.failed()) {
                        std::vector<unsigned char> bytes;
                        PutOutcome(bytes, t, tiles[t]);
                        // Whole or not at all: written beside, then renamed. Not the scenario's.
                        const fs::path temporary = kept.string() + ".part";
                        std::ofstream file(temporary, std::ios::binary);
                        file.write(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<std::streamsize>(bytes.size()));
                        file.close();
                        std::error_code e;
                        if (file)
                            fs::rename(temporary, kept, e);
                    }
                    progress.step();
                });
            }
            RunTasks(tasks, jobs, out);
            // A stop before all tiles are done keeps the staging folder, so a later --resume makes
            // only the missing tiles.
            if (options.stopAfter && resumed + tasks.size() < end - first) {
                cleanup.keep = true;
                error = "stopped after " + std::to_string(tasks.size()) + " tiles";
                return false;
            }
        }
        if (out.failed()) {
            error = out.error();
            return false;
        }
        // Outcomes are needed only for resuming, so they go once every tile has been made.
        fs::remove_all(staging / "outcomes", ec);
        // The store stays for the parts after --prepare only; a part's own goes.
        if (options.parts > 0)
            fs::remove(features, ec);
        else if (!parted)
            fs::remove_all(staging / FeaturesFolder, ec);
        summary.tilesResumed = static_cast<int>(resumed);
        // Counts each tile made at the texture edge squared, times each image raster's bytes per
        // pixel.
        for (const Raster& r : plan.imagery)
            plan.rasterBytes += static_cast<double>(end - first) * plan.textureEdge * plan.textureEdge *
                                r.bytesPerPixel();
    }

    // A --prepare writes no part and no scenario, and the parts write their tiles' outcomes for
    // --finish. Only a single run or --finish writes the scenario and publishes it to the folder.
    if (options.prepare) {
        // The height field is all that a preparation makes.
    } else if (options.parts) {
        if (!WritePart(options.part, options.parts, rev, tiles, out)) {
            error = out.error();
            return false;
        }
    } else {
        if (!writeScenario(options, plan, rev, data, tiles, out, summary)) {
            error = out.error();
            return false;
        }
        if (!Publish(staging, folder, error))
            return false;
        // Set after Publish, so that the cleanup does not remove the staging path.
        cleanup.keep = true;
    }

    summary.rows = frame.rows;
    summary.cols = frame.cols;
    summary.tileSize = frame.tileSize;
    summary.cs = frame.cs();
    summary.revision = rev;
    summary.buildings = plan.buildingStats.read;
    summary.buildingsSkipped = plan.buildingStats.skipped;
    summary.places = plan.placeStats.read;
    summary.placesSkipped = plan.placeStats.skipped;
    // Without elevation models, the filled count and the lowest and highest heights are reported
    // as 0.
    summary.heightsFilled = plan.dems.empty() ? 0 : plan.filled;
    summary.groundCell = static_cast<float>(frame.groundCell());
    summary.demResolution = plan.demResolution;
    summary.fieldSize = frame.fieldSize;
    summary.fieldCellX = frame.fieldCellX();
    summary.fieldCellY = frame.fieldCellY();
    summary.textureEdge = plan.textureEdge;
    summary.lodEdge = plan.lodEdge;
    summary.imageResolution = plan.imageResolution;
    summary.caps = plan.caps;
    // Adds a line to caps only when some tile's ground needed more than GroundError to stay within
    // its triangles.
    if (plan.roughTiles > 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "ground of %d tiles simplified to within %.2f m (not %.2f m) to stay within %zu triangles a tile",
                      plan.roughTiles, static_cast<double>(plan.roughError), static_cast<double>(GroundError),
                      MaxGroundTriangles);
        summary.caps.emplace_back(line);
    }
    summary.lowest = plan.dems.empty() ? 0.0f : plan.lowest;
    summary.highest = plan.dems.empty() ? 0.0f : plan.highest;
    summary.models = static_cast<int>(plan.models.size());
    summary.modelTexturesMissing = plan.modelTexturesMissing;
    summary.files = out.files();
    summary.bytes = out.bytes();
    summary.rasterBytes = plan.rasterBytes;
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

} // namespace tamov::import
