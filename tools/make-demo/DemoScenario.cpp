/*
 * Generates the sample scenario on disk, and also parses the command line and formats the summary
 * line. WriteDemoScenario works in phases, each needing the output of the one before. First,
 * parallel tasks write tile scenes, textures, terrain and shared models; each tile task leaves its
 * layer height ranges and its placed buildings and trees in its own TileResult slot. The gathered
 * buildings and trees feed the aerial image. The description then lists tiles from those ranges,
 * previews are cut from the aerial image, and metadata.json and demo-facts.json come last. Every
 * write goes through one OutputFolder, whose failed state is checked between phases.
 */
#include "DemoScenario.h"

#include "Aerial.h"
#include "OutputFolder.h"
#include "SceneFiles.h"
#include "Textures.h"
#include "TilePlan.h"
#include "Tour.h"

#include "core/base/CsMapper.h"
#include "core/base/Logger.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/TileManager.h"
#include "core/scenario/Watermark.h"
#include "vis/texture/DdsWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace tamov::demo {

namespace {

namespace fs = std::filesystem;

// The layer order used throughout this file. The scenes array in each tile task,
// TileResult::ranges and the tiling loop all index by the same l, so a new layer must take the
// same place in each of them.
const char* const Layers[] = {LayerNames::Ground, LayerNames::Buildings, LayerNames::Landmarks, LayerNames::ArchModels,
                              LayerNames::Trees,  LayerNames::Water,     LayerNames::Pois};
constexpr int LayerCount = sizeof(Layers) / sizeof(Layers[0]);

// Returns the display label of a layer name. labels.at throws std::out_of_range for a name missing
// from the map, so every entry of Layers needs one here.
const char* layerLabel(const std::string& layer)
{
    static const std::map<std::string, const char*> labels = {
        {LayerNames::Ground, "Terrain and streets"}, {LayerNames::Buildings, "City buildings"},
        {LayerNames::Landmarks, "Landmarks"},        {LayerNames::ArchModels, "Stone bridge"},
        {LayerNames::Trees, "Woods and trees"},      {LayerNames::Water, "River"},
        {LayerNames::Pois, "Points of interest"},
    };
    return labels.at(layer);
}

// What one tile task leaves for the later phases: each layer's lowest and highest height, read
// when the tiles are listed, and the buildings and trees it placed, used by the aerial image and
// the summary counts. Each task writes only the slot chosen by world.tileIndex.
struct TileResult {
    float ranges[LayerCount][2];
    std::vector<Building> buildings;
    std::vector<Tree> trees;
};

void setXYZ(JsonNode& node, const glm::vec3& v)
{
    node["X"] = static_cast<double>(v.x);
    node["Y"] = static_cast<double>(v.y);
    node["Z"] = static_cast<double>(v.z);
}

// Serialises a JSON document with a closing newline, as the text of a file handed to out.write.
std::string text(const JsonNode& document)
{
    std::ostringstream out;
    document.write(out);
    out << '\n';
    return out.str();
}

// Encodes one RGBA image as a DDS file in the given format, passing the writer a one-element list
// of levels. The texture tasks treat an empty result as a failure.
std::vector<unsigned char> encode(DdsWriter::Format format, const Image& image)
{
    return DdsWriter::Encode(format, image.width(), image.height(), {image.rgba()});
}

} // namespace

// The small and large sizes have separate revision identifiers, so their data folders differ. The
// same value goes into the data path, the description's revision and demo-facts.json.
const char* DemoRevision(DemoSize size)
{
    return size == DemoSize::Small ? "7a3c1e52-0d4b-4f6e-9a21-5c8e3b7d0001" : "7a3c1e52-0d4b-4f6e-9a21-5c8e3b7d0002";
}

// Resets folder and options first, so a failed call leaves nothing from an earlier one. A value
// option takes the next argument by advancing i. A trailing "--size" or "--jobs" fails for lack of
// a value, and a second folder fails with "more than one folder given".
bool ParseArguments(const std::vector<std::string>& args, std::string& folder, DemoOptions& options, std::string& error)
{
    folder.clear();
    options = DemoOptions();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--size" || a == "--jobs") {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (a == "--size") {
                if (value == "small")
                    options.size = DemoSize::Small;
                else if (value == "large")
                    options.size = DemoSize::Large;
                else {
                    error = "--size is small or large, not " + value;
                    return false;
                }
            } else {
                char* end = nullptr;
                const unsigned long jobs = std::strtoul(value.c_str(), &end, 10);
                // *end rejects trailing characters, such as the x of "4x". Zero and anything above
                // 64 are rejected; an empty value also reaches here with jobs at 0.
                if (value.empty() || *end || jobs == 0 || jobs > 64) {
                    error = "--jobs needs a number from 1 to 64, not " + value;
                    return false;
                }
                options.jobs = static_cast<unsigned int>(jobs);
            }
        } else if (a == "--autoplay") {
            options.autoplay = true;
        } else if (!a.empty() && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else if (folder.empty() && !a.empty()) {
            folder = a;
        } else {
            // An empty argument while no folder is set gives "the folder is empty"; a further
            // plain argument after the folder gives the other message.
            error = folder.empty() ? "the folder is empty" : "more than one folder given";
            return false;
        }
    }
    if (folder.empty()) {
        error = "no output folder given";
        return false;
    }
    return true;
}

// The summary is reset first, so counts never add up across calls. On failure the message comes
// from out, and only the fields filled before that point are set.
bool WriteDemoScenario(const std::string& folder, const DemoOptions& options, DemoSummary& summary, std::string& error)
{
    const auto start = std::chrono::steady_clock::now();
    summary = DemoSummary();
    OutputFolder out{fs::path(folder)};
    const std::string data = std::string("data/") + DemoRevision(options.size) + "/";
    // Creates the data folder and its subfolders before any task writes into them; the empty name
    // stands for the data folder itself.
    for (const char* sub : {"", "sky", "textures", "watermarks", "models", "trees", "previews"})
        if (!out.directory(data + sub)) {
            error = out.error();
            return false;
        }

    const DemoWorld world(options.size);
    const int rows = world.rows(), cols = world.cols();
    const bool small = options.size == DemoSize::Small;
    unsigned int jobs = options.jobs;
    // Zero leaves the choice to DefaultJobs with a cap of 8. The bytes written do not depend on
    // the count, which TwoRunsWriteIdenticalFolders checks with one job.
    if (jobs == 0)
        jobs = DefaultJobs(8);

    // Everything that does not depend on other output: tiles, textures, the terrain, shared models.
    std::vector<TileResult> tiles(static_cast<std::size_t>(rows) * cols);
    // No task depends on another. Tile tasks write only their own TileResult, and texture and
    // model tasks only their own files, so the tasks can run in any order.
    std::vector<std::function<void()>> tasks;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // row and col are captured by value because the loop variables change. Everything else
            // is captured by reference and stays alive until RunTasks returns below.
            tasks.push_back([&, row, col] {
                TileResult& result = tiles[world.tileIndex(row, col)];
                result.buildings = BuildingsOfTile(world, row, col);
                result.trees = TreesOfTile(world, row, col);
                // Indexed by l together with Layers, so this order must match Layers exactly. The
                // buildings and trees scenes are built from the lists just stored in result, so
                // the aerial image later shows the same objects.
                TileScene scenes[LayerCount] = {GroundScene(world, row, col),    BuildingsScene(result.buildings),
                                                LandmarksScene(world, row, col), ArchModelsScene(world, row, col),
                                                TreesScene(result.trees),        WaterScene(world, row, col),
                                                PoisScene(world, row, col)};
                // Half of the tiles compressed, in a checkerboard.
                const auto format = (row + col) % 2 ? SffWriter::Format::Compressed : SffWriter::Format::Plain;
                // Every layer's range is recorded, empty scenes included. With the checkerboard,
                // tile (0, 0) is plain and tiles (0, 1) and (1, 0) are compressed.
                for (int l = 0; l < LayerCount; ++l) {
                    const TileScene& scene = scenes[l];
                    result.ranges[l][0] = scene.lowest;
                    result.ranges[l][1] = scene.highest;
                    // An empty scene gets no file. The tiling phase must skip exactly these tiles,
                    // through their recorded range.
                    if (scene.empty())
                        continue;
                    out.write(data + TileFileName(Layers[l], row, col, "sff"), scene.file.file(format));
                    if (!scene.annotations.empty())
                        out.write(data + TileFileName(Layers[l], row, col, "json"), scene.annotations);
                }
            });
        }
    }
    // Queues a texture task. name, format and paint are copied into the task because they are
    // parameters of this helper and are gone once it returns; out and data belong to
    // WriteDemoScenario and outlive RunTasks. When the encoder returns no bytes, out is marked
    // failed and no file is written.
    auto texture = [&](const std::string& name, DdsWriter::Format format, const std::function<Image()>& paint) {
        tasks.push_back([&out, &data, name, format, paint] {
            const std::vector<unsigned char> bytes = encode(format, paint());
            if (bytes.empty())
                out.fail("cannot encode the texture " + name);
            else
                out.write(data + TextureFile(name), bytes);
        });
    };
    // One texture per facade kind; each paint lambda keeps its own copy of f.
    for (Facade f : {Facade::House, Facade::Office, Facade::Tower, Facade::Stone})
        texture(FacadeTexture(f), DdsWriter::Dxt1, [f] { return PaintFacade(f); });
    // One ground texture for each land use from 0 to LandUse::Count - 1.
    for (int u = 0; u < static_cast<int>(LandUse::Count); ++u)
        texture(GroundTexture(static_cast<LandUse>(u)), DdsWriter::Dxt1,
                [u] { return PaintGround(static_cast<LandUse>(u)); });
    texture(RoofTexture, DdsWriter::Dxt1, PaintRoofTiles);
    texture(StoneTexture, DdsWriter::Dxt1, PaintStone);
    texture(LeavesTexture, DdsWriter::Dxt5, PaintLeaves);
    texture(MarkerTexture, DdsWriter::Rgba32, PaintMarker);
    // The watermark images go under watermarks/, at the paths the Watermark entries of the
    // description name without the .dds ending.
    texture("watermarks/logo.dds", DdsWriter::Dxt5, [] { return PaintWatermark(WatermarkImage::Logo); });
    texture("watermarks/demo.dds", DdsWriter::Dxt5, [] { return PaintWatermark(WatermarkImage::DemoBanner); });
    texture("watermarks/draft.dds", DdsWriter::Dxt5, [] { return PaintWatermark(WatermarkImage::Draft); });
    // The sky cube map is 256 pixels for the small size and 512 for the large one.
    tasks.push_back([&] { out.write(data + "sky/sky.rgb.dds", SkyTexture(small ? 256 : 512)); });
    tasks.push_back([&] {
        const std::string name = data + "hf.grd";
        // The height field writes its own file at the full path under the root. adopt receives the
        // relative name and toFile's result, since this file does not go through out.write.
        out.adopt(name, world.heightField().toFile((out.root() / name).string().c_str()));
    });
    // The shared scene that tree instances place, always compressed; the bridge model below is
    // always plain.
    tasks.push_back(
        [&] { out.write(data + DemoWorld::TreeScene, TreeModelScene().file(SffWriter::Format::Compressed)); });
    tasks.push_back(
        [&] { out.write(data + DemoWorld::BridgeModel, BridgeModelScene(world).file(SffWriter::Format::Plain)); });
    // Every task of the first phase has finished before the failure check, and the later phases
    // need the TileResults those tasks filled.
    RunTasks(tasks, jobs, out);
    if (out.failed()) {
        error = out.error();
        return false;
    }

    // The terrain's aerial image shows every roof and tree crown of the tiles.
    std::vector<Building> buildings;
    std::vector<Tree> trees;
    // Gathered in the order of the tiles vector, so the aerial image does not depend on which task
    // finished first.
    for (const TileResult& t : tiles) {
        buildings.insert(buildings.end(), t.buildings.begin(), t.buildings.end());
        trees.insert(trees.end(), t.trees.begin(), t.trees.end());
    }
    // 1024 pixels for the small size and 2048 for the large one. The previews below are cut from
    // this same image.
    const Image aerial = PaintAerial(world, small ? 1024 : 2048, buildings, trees);
    out.write(data + "lod.rgb.dds", encode(DdsWriter::Dxt1, aerial));

    // The description.
    const ShowMotionManager tour = MakeTour(world, options.autoplay);
    // The description in scenario.json: coordinate system and origin, revision, terrain lock, home
    // view, layer labels, watermarks, credits, tiling and the tour.
    ScenarioInfo info;
    info.setCS(DemoCoordinateSystem);
    info.setOrigin(glm::vec3(static_cast<float>(DemoOriginEasting), static_cast<float>(DemoOriginNorthing), 0.0f));
    info.setRevGuid(DemoRevision(options.size));
    info.setTerrainLock(1);
    info.setHomePosition(world.homeEye(), world.homeLookAt());
    info.setWatermarkVisibilityOverride(true);
    for (const char* layer : Layers)
        info.setLayerLabel(layer, layerLabel(layer));
    // Of the three watermarks, the first two are active and the draft is not. The tests expect
    // exactly two active ones, anchored top left and bottom right, and one inactive.
    info.setWatermark(Watermark("Tamo logo", true, "watermarks/logo", WatermarkInfoEnums::TopLeft, 0.85f,
                                glm::vec2(0.18f, 0.09f), glm::vec2(0.015f, 0.02f), glm::vec2(256.0f, 128.0f)));
    info.setWatermark(Watermark("Demo data", true, "watermarks/demo", WatermarkInfoEnums::BottomRight, 0.7f,
                                glm::vec2(0.16f, 0.04f), glm::vec2(0.015f, 0.02f), glm::vec2(256.0f, 64.0f)));
    // Made up here, owed to no one; shown as a real scenario shows its sources.
    info.setCredits({{"Sample city: synthetic terrain, imagery and buildings", ""}});
    info.setWatermark(Watermark("Draft", false, "watermarks/draft", WatermarkInfoEnums::MiddleCenter, 0.5f,
                                glm::vec2(0.3f, 0.15f), glm::vec2(0.0f, 0.0f), glm::vec2(256.0f, 128.0f)));
    // The tiling covers the square from 0 to world.extent() on both axes in cells of
    // DemoWorld::TileSize and reports through the standard logger.
    TileManager tiling(DemoWorld::TileSize, glm::vec2(0.0f), glm::vec2(world.extent()), Logger::Standard());
    for (int l = 0; l < LayerCount; ++l) {
        Layer* layer = tiling.layer(Layers[l]);
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                const float* range = tiles[world.tileIndex(row, col)].ranges[l];
                // A tile is listed only when its range is not inverted. Together with the empty
                // check above, this keeps the listed tiles equal to the written files. Each listed
                // tile also adds one to its layer's count in summary.tiles.
                if (range[1] >= range[0]) {
                    layer->set(static_cast<unsigned int>(row), static_cast<unsigned int>(col), range[0], range[1]);
                    ++summary.tiles[Layers[l]];
                }
            }
        }
    }
    tiling.writeToNode(info.getTiling());
    tour.writeToNode(info.getShowMotionInfo());
    // ScenarioInfo writes this file itself at the full path, and it is adopted like the height
    // field.
    out.adopt("scenario.json", info.write((out.root() / "scenario.json").string().c_str()));

    // Previews of the flights and of the home view, cut from the aerial image.
    for (unsigned int s = 0; s < tour.sequences(); ++s) {
        // Each sequence gets a preview around the first look-at point of its first shot, using
        // 700.0f, and each shot gets one around its own first look-at point, using 600.0f. All
        // previews are 160 by 90 BMP images.
        const ShowMotionSequence& sequence = *tour.sequence(s);
        const glm::vec2 first(sequence.shots.front().samples.front().lookAt);
        out.write(data + sequence.keyFramePreview, AerialView(aerial, world, first, 700.0f, 160, 90).bmp());
        for (const ShowMotionShot& shot : sequence.shots)
            out.write(data + shot.keyFramePreview,
                      AerialView(aerial, world, glm::vec2(shot.samples.front().lookAt), 600.0f, 160, 90).bmp());
    }
    out.write(data + "previews/home.bmp",
              AerialView(aerial, world, glm::vec2(world.homeLookAt()), 500.0f, 160, 90).bmp());
    // Checked before metadata.json, so its Size is only written after a complete set of files.
    if (out.failed()) {
        error = out.error();
        return false;
    }

    // Catalogue data beside the description; its size is that of everything written so far.
    JsonNode metadata;
    JsonNode& scenario = metadata["Scenario"];
    scenario["Name"] = small ? "Tamo demo city" : "Tamo demo region (stress test)";
    scenario["Description"] = "A generated sample scenario: terrain with a river valley, a city of blocks with "
                              "streets, landmarks, a stone bridge, woods, points of interest and two camera flights.";
    // demo-facts.json is written after this and is not counted in the size.
    scenario["Size"] = static_cast<double>(out.bytes());
    scenario["AccountId"] = "demo";
    scenario["GroupId"] = 0;
    scenario["Public"] = true;
    scenario["HomeThumbnail"] = (data + "previews/home.bmp").c_str();
    double south = 0, west = 0, north = 0, east = 0;
    // 32 is the zone named in DemoCoordinateSystem. Each call fills the latitude into its first
    // output and the longitude into its second: the origin gives the south-west corner, and the
    // origin plus the extent gives the north-east corner.
    CsMapper::ToWGS84(DemoOriginEasting, DemoOriginNorthing, 32, false, south, west);
    CsMapper::ToWGS84(DemoOriginEasting + world.extent(), DemoOriginNorthing + world.extent(), 32, false, north, east);
    JsonNode& box = scenario["RegionGeometry"]["BBox"];
    // Written as west, south, east, north, each rounded to six decimals: 11.61234567 becomes
    // 11.612346.
    for (double v : {west, south, east, north})
        box.append() = std::round(v * 1e6) / 1e6;
    scenario["Revision"]["ModificationAuthor"] = "make-demo";
    scenario["Revision"]["Version"] = 1;
    // A fixed value rather than the current time, so two runs give the same bytes.
    scenario["Revision"]["ModificationDate"] = "2024-06-01T12:00:00";
    out.write("metadata.json", text(metadata));

    // Counted from the tiles once every tile file is written; the facts below repeat these counts.
    for (const TileResult& t : tiles) {
        summary.buildings += static_cast<int>(t.buildings.size());
        summary.trees += static_cast<int>(t.trees.size());
    }
    summary.pointsOfInterest = static_cast<int>(world.pointsOfInterest().size());

    // Facts for tests and tools; the viewer does not read this file.
    JsonNode facts;
    // demo-facts.json holds what the tests read back to find known objects and places without
    // rebuilding the world.
    facts["size"] = small ? "small" : "large";
    facts["revGuid"] = DemoRevision(options.size);
    facts["dataFolder"] = data.c_str();
    JsonNode& grid = facts["grid"];
    grid["rows"] = rows;
    grid["cols"] = cols;
    grid["tileSize"] = static_cast<double>(DemoWorld::TileSize);
    grid["min"]["x"] = 0.0;
    grid["min"]["y"] = 0.0;
    grid["max"]["x"] = static_cast<double>(world.extent());
    grid["max"]["y"] = static_cast<double>(world.extent());
    // The home eye and look-at as given to the description; HomeViewMatchesTheFactsAndLooksDown
    // compares both exactly.
    setXYZ(facts["home"]["camPosition"], world.homeEye());
    setXYZ(facts["home"]["camLookAt"], world.homeLookAt());
    // Places the home view shows beyond the town hall, level with it: the river's surface and the
    // fields on its far bank.
    const float behindHall = world.homeLookAt().y;
    // The river's x at the look-at's y. The far-bank point lies 150 further toward -x, at the
    // ground height there.
    const float riverAt = world.riverX(behindHall);
    setXYZ(facts["home"]["river"], glm::vec3(riverAt, behindHall, world.waterLevel(behindHall)));
    setXYZ(facts["home"]["farBank"],
           glm::vec3(riverAt - 150.0f, behindHall, world.ground(riverAt - 150.0f, behindHall)));
    const Building& hall = world.townHall();
    // tileOf gives the row in x and the column in y; the bridge and the marker below use the same
    // order.
    const glm::ivec2 hallTile = world.tileOf(world.homeLookAt().x, world.homeLookAt().y);
    JsonNode& building = facts["building"];
    building["name"] = "Town hall";
    building["layer"] = LayerNames::Buildings;
    building["row"] = hallTile.x;
    building["col"] = hallTile.y;
    building["classID"] = static_cast<int>(BuildingClass);
    building["featureID"] = static_cast<double>(hall.featureID);
    // The hall's position is its roof point; HomeViewShowsTheKnownBuildingAndThePointOfInterest
    // expects it to equal the home look-at.
    setXYZ(building["position"], world.townHallRoof());
    // Uses the world's first point of interest, so the world needs at least one. Its position is
    // raised 7.5 above the base, and the home view must hold it within its proximity.
    const PointOfInterest& poi = world.pointsOfInterest().front();
    const glm::ivec2 poiTile = world.tileOf(poi.base.x, poi.base.y);
    JsonNode& marker = facts["poi"];
    marker["name"] = poi.label.c_str();
    marker["layer"] = LayerNames::Pois;
    marker["row"] = poiTile.x;
    marker["col"] = poiTile.y;
    marker["classID"] = static_cast<int>(PoiClass);
    marker["featureID"] = static_cast<double>(poi.featureID);
    marker["proximity"] = static_cast<double>(poi.proximity);
    setXYZ(marker["position"], poi.base + glm::vec3(0.0f, 0.0f, 7.5f));
    const Bridge& bridge = world.bridge();
    const glm::ivec2 bridgeTile = world.tileOf(bridge.position.x, bridge.position.y);
    JsonNode& model = facts["model"];
    model["name"] = DemoWorld::BridgeModel;
    model["layer"] = LayerNames::ArchModels;
    model["row"] = bridgeTile.x;
    model["col"] = bridgeTile.y;
    model["classID"] = static_cast<int>(ModelClass);
    model["featureID"] = static_cast<double>(bridge.featureID);
    // The bridge is placed unrotated, and its instance translation must equal this position, as
    // ArchitecturalModelLayerPlacesTheBridgeModel checks.
    model["angle"] = 0.0;
    setXYZ(model["position"], bridge.position);
    JsonNode& counts = facts["counts"];
    counts["buildings"] = summary.buildings;
    counts["trees"] = summary.trees;
    counts["pointsOfInterest"] = summary.pointsOfInterest;
    out.write("demo-facts.json", text(facts));

    if (out.failed()) {
        error = out.error();
        return false;
    }
    // Rows, columns, file and byte counts and the time are filled in only on success.
    summary.rows = rows;
    summary.cols = cols;
    summary.files = out.files();
    summary.bytes = out.bytes();
    // Wall time since the start of the call, measured on the steady clock.
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

// Adds the per-layer counts into the total of tile files and joins them in the map's name order.
// For example, layers A with 3 and B with 5 give 8 and "A 3, B 5". The paragraph is formatted into
// a 512-byte buffer.
std::string FormatSummary(const std::string& folder, const DemoSummary& summary)
{
    int tileFiles = 0;
    std::string perLayer;
    for (const auto& [layer, count] : summary.tiles) {
        tileFiles += count;
        perLayer += (perLayer.empty() ? "" : ", ") + layer + " " + std::to_string(count);
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "make-demo: wrote %s in %.2f s: %llu files, %.1f MB (%llu bytes)\n"
                  "  %d x %d tiles of %.0f m, %d tile files (%s)\n"
                  "  %d buildings, %d trees, %d points of interest\n",
                  folder.c_str(), summary.seconds, static_cast<unsigned long long>(summary.files),
                  static_cast<double>(summary.bytes) / 1e6, static_cast<unsigned long long>(summary.bytes),
                  summary.rows, summary.cols, static_cast<double>(DemoWorld::TileSize), tileFiles, perLayer.c_str(),
                  summary.buildings, summary.trees, summary.pointsOfInterest);
    return line;
}

} // namespace tamov::demo
