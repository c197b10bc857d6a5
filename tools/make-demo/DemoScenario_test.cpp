// The written sample scenario, read back through the viewer's own readers: description, tiling,
// terrain, scene files, textures, annotations, show motion and metadata.

#include "DemoScenario.h"
#include "DemoTestSupport.h"
#include "SceneFiles.h"
#include "Tour.h"
#include "core/testing/CaptureLogger.h"

#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ScenarioMetadata.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/annotation/Annotation.h"
#include "vis/texture/DdsDecoder.h"

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace tamov::demo {
namespace {

using namespace testing;
using tamov::testing::CaptureLogger;

// The layer names as written into the description, spelled out. EveryLayerHasALabel compares the
// tiling's names against exactly this set.
const char* const AllLayers[] = {"Ground", "Buildings", "_LANDMARKS", "_ARCH_MODELS", "Trees", "Water", "_POIS"};

// Fixture over one generated small scenario. SetUp finds its folder, reads scenario.json through
// ScenarioInfo and demo-facts.json as JSON, and the helpers read tiles and scenes from the data
// folder. A failed assertion in SetUp stops the test before its body runs.
class DemoScenarioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // An empty root means the scenario could not be made; error says why.
        root = SmallScenario(&error);
        ASSERT_FALSE(root.empty()) << error;
        data = DataFolder(root);
        ASSERT_TRUE(info.read((root + "/scenario.json").c_str(), log));
        facts = ReadJson(root + "/demo-facts.json");
        ASSERT_TRUE(facts.isValid());
    }

    // Builds a new TileManager from the description on each call, so query state set in one place,
    // such as by resetQuery, never carries over to another.
    std::unique_ptr<TileManager> tiling() const { return std::make_unique<TileManager>(info.getTiling(), log); }

    // Every tile file of a layer that the tiling lists, with its row and column.
    struct TileFile {
        unsigned int row, col;
        std::string path;
        float lowest, highest;
    };
    // Asks the tiling, not the folder. A tile is returned only when the layer's get reports a
    // range for it, with the path layer_row_col.sff under the data folder.
    std::vector<TileFile> tileFiles(const char* layer) const
    {
        std::vector<TileFile> out;
        auto grid = tiling();
        const Layer* l = grid->layer(layer);
        for (unsigned int r = 0; r < grid->rows(); ++r)
            for (unsigned int c = 0; c < grid->cols(); ++c) {
                float lo = 0, hi = 0;
                if (l->get(r, c, lo, hi))
                    out.push_back(
                        {r, c, data + layer + "_" + std::to_string(r) + "_" + std::to_string(c) + ".sff", lo, hi});
            }
        return out;
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
    // return void. A missing or unparsable file gives a failure and an empty scene. When features
    // is given, it receives the scene's pickable features.
    SceneData parse(const std::string& path, std::vector<FeatureInfo>* features = nullptr) const
    {
        SceneData scene;
        const auto bytes = ReadFile(path);
        EXPECT_TRUE(bytes) << path;
        if (bytes) {
            EXPECT_TRUE(ParseScene(*bytes, scene, features)) << path;
        }
        return scene;
    }

    // The triangles a tile draws, its instances' scenes included.
    std::vector<Triangle> tileTriangles(const std::string& path) const
    {
        // Collects the tile's own triangles untransformed and with no feature, then each
        // instance's scene under its transform and with the instance's feature.
        std::vector<Triangle> out;
        const SceneData scene = parse(path);
        Triangles(scene, glm::mat4(1.0f), FeatureInfo(), out);
        for (const SceneData::Instance& instance : scene.instances) {
            // Instance scenes are parsed once per name and kept for the fixture's lifetime, so the
            // shared tree scene is read once for hundreds of trees.
            auto& cached = instances[instance.name];
            if (!cached)
                cached = std::make_unique<SceneData>(parse(data + instance.name));
            Triangles(*cached, instance.transform, instance.feature, out);
        }
        return out;
    }

    // What the viewer's parts under test report.
    mutable CaptureLogger log;
    std::string root, data;
    ScenarioInfo info;
    JsonNode facts;
    // Mutable so that the const helpers can fill the cache.
    mutable std::map<std::string, std::unique_ptr<SceneData>> instances;
};

TEST_F(DemoScenarioTest, DescriptionIsVersionTwoInANorthernUtmZone)
{
    EXPECT_EQ(2u, info.getVersion());
    // The zone is the number that begins at the seventh character, the hemisphere the last one.
    const std::string cs = info.getCS() ? info.getCS() : "";
    // For "UTM84-32N", the seventh character is 3, and atoi reads 32 from "32N", stopping at the
    // N.
    ASSERT_GT(cs.size(), 6u);
    EXPECT_EQ(32, std::atoi(cs.c_str() + 6));
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(cs[6])));
    EXPECT_EQ('N', cs.back());
    glm::vec3 origin(0.0f);
    ASSERT_TRUE(info.getOrigin(origin));
    // Zone 32 spans eastings of about 166 000 to 834 000 m; the northing is that of latitude 48.
    EXPECT_GT(origin.x, 166000.0f);
    EXPECT_LT(origin.x, 834000.0f);
    EXPECT_NEAR(5334000.0f, origin.y, 100000.0f);
    EXPECT_EQ(1, info.getTerrainLock());
    EXPECT_TRUE(info.getWatermarkVisibilityOverride());
    EXPECT_EQ(info.getCredits().size(), 1u) << "the page shows where the data comes from";
    ASSERT_TRUE(info.getRevGuid());
    EXPECT_TRUE(fs::is_directory(root + "/data/" + info.getRevGuid())) << "the data lies in data/<revGuid>/";
    EXPECT_TRUE(fs::exists(root + "/metadata.json"));
}

TEST_F(DemoScenarioTest, HomeViewMatchesTheFactsAndLooksDown)
{
    glm::vec3 eye, lookAt;
    ASSERT_TRUE(info.getHomeCamPosition(eye));
    ASSERT_TRUE(info.getHomeCamLookAt(lookAt));
    EXPECT_EQ(ReadXYZ(facts["home"]["camPosition"]), eye);
    EXPECT_EQ(ReadXYZ(facts["home"]["camLookAt"]), lookAt);
    // The eye is more than 50 above the look-at, so the home view looks down.
    EXPECT_GT(eye.z, lookAt.z + 50.0f);
}

TEST_F(DemoScenarioTest, EveryLayerHasALabel)
{
    auto grid = tiling();
    std::set<std::string> names;
    for (unsigned int i = 0; i < grid->layers(); ++i) {
        const std::string name = grid->layer(i)->name();
        names.insert(name);
        // A layer's label must differ from its name.
        EXPECT_STRNE(name.c_str(), info.getLayerLabel(name.c_str())) << name;
    }
    EXPECT_EQ(std::set<std::string>(std::begin(AllLayers), std::end(AllLayers)), names);
}

TEST_F(DemoScenarioTest, TwoActiveWatermarksWithAlphaInOppositeCorners)
{
    std::vector<Watermark> active;
    // getWatermarks returns only the active ones: two of the three written.
    ASSERT_TRUE(info.getWatermarks(active));
    ASSERT_EQ(2u, active.size());
    std::set<int> anchors;
    for (const Watermark& w : active) {
        anchors.insert(w.anchor);
        const auto bytes = ReadFile(data + w.imagePath + ".dds");
        ASSERT_TRUE(bytes) << w.imagePath;
        TextureImage image;
        ASSERT_TRUE(DdsDecoder::Decode(bytes->data(), static_cast<unsigned int>(bytes->size()), false, image));
        EXPECT_EQ(0x83F3u, image.format) << "DXT5: smooth alpha";
        // The layout keeps the image's proportions from its original size.
        EXPECT_EQ(w.originalSize, glm::vec2(static_cast<float>(image.width), static_cast<float>(image.height)));
        // Some block is not fully opaque: the first two bytes of a DXT5 block are its alpha end points.
        bool transparent = false;
        // Walks every 16-byte DXT5 block of all levels. Bytes b and b + 1 of a block are its alpha
        // end points, and one of them below 255 in any block is enough.
        for (unsigned int b = 0; b + 16 <= image.pixelBytes; b += 16)
            transparent |= image.pixels[b] < 255 || image.pixels[b + 1] < 255;
        EXPECT_TRUE(transparent) << w.imagePath;
    }
    EXPECT_EQ((std::set<int>{WatermarkInfoEnums::TopLeft, WatermarkInfoEnums::BottomRight}), anchors);

    // The raw document still holds all three entries, one of them inactive.
    const JsonNode document = ReadJson(root + "/scenario.json");
    const JsonNode& all = document["watermarks"];
    ASSERT_EQ(3u, all.size());
    int inactive = 0;
    for (unsigned int i = 0; i < all.size(); ++i)
        inactive += !Watermark::IsActive(all[i]);
    EXPECT_EQ(1, inactive);
}

TEST_F(DemoScenarioTest, TilingListsExactlyTheTileFilesThatExist)
{
    auto grid = tiling();
    // With at least 8 rows and 8 columns, the 64 Ground tiles checked at the end mean ground in
    // every cell only for an 8 by 8 grid.
    EXPECT_GE(grid->rows(), 8u);
    EXPECT_GE(grid->cols(), 8u);
    EXPECT_EQ(static_cast<int>(facts["grid"]["rows"]), static_cast<int>(grid->rows()));
    std::set<std::string> listed;
    for (const char* layer : AllLayers) {
        const auto files = tileFiles(layer);
        EXPECT_FALSE(files.empty()) << layer;
        for (const TileFile& f : files) {
            listed.insert(fs::path(f.path).filename().string());
            EXPECT_TRUE(fs::exists(f.path)) << f.path;
        }
    }
    // The other direction: every .sff directly in the data folder must be listed.
    // directory_iterator does not recurse, so files in subfolders are not checked.
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().extension() == ".sff") {
            EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path() << " is not in the tiling";
        }
    EXPECT_EQ(64u, tileFiles("Ground").size()) << "ground everywhere";
}

TEST_F(DemoScenarioTest, EveryTileParsesAndStaysInsideItsTileBox)
{
    log.clear();
    auto grid = tiling();
    // The box of tile (row, col) spans x from min.x + col * size and y from min.y + row * size,
    // one size wide on each axis, and z over the tile's listed range, widened by slack on every
    // side. For a size of 250, row 1 and column 2 span x 500 to 750 and y 250 to 500.
    const float size = grid->tileSize(), slack = 0.01f;
    for (const char* layer : AllLayers) {
        for (const TileFile& f : tileFiles(layer)) {
            const std::vector<Triangle> triangles = tileTriangles(f.path);
            ASSERT_FALSE(triangles.empty()) << f.path;
            const glm::vec3 lo(grid->min().x + size * static_cast<float>(f.col) - slack,
                               grid->min().y + size * static_cast<float>(f.row) - slack, f.lowest - slack);
            const glm::vec3 hi(lo.x + size + 2 * slack, lo.y + size + 2 * slack, f.highest + slack);
            for (const Triangle& t : triangles)
                for (const glm::vec3& p : {t.a, t.b, t.c})
                    ASSERT_TRUE(glm::all(glm::greaterThanEqual(p, lo)) && glm::all(glm::lessThanEqual(p, hi)))
                        << f.path << ": (" << p.x << ", " << p.y << ", " << p.z << ") lies outside the box that the "
                        << "tiling gives the viewer to cull it with";
        }
    }
    // No reader reported a message while the tiles were parsed.
    EXPECT_EQ("", log.text());
}

TEST_F(DemoScenarioTest, GroundFollowsTheTerrain)
{
    HeightField terrain;
    ASSERT_TRUE(terrain.fromFile((data + "hf.grd").c_str()));
    // Every vertex of every ground triangle must lie on the height field to within 0.001.
    for (const TileFile& f : tileFiles("Ground"))
        for (const Triangle& t : tileTriangles(f.path))
            for (const glm::vec3& p : {t.a, t.b, t.c})
                ASSERT_NEAR(terrain.query(p.x, p.y), p.z, 1e-3f) << f.path;
}

TEST_F(DemoScenarioTest, HeightFieldHasHillsAndARiverValley)
{
    HeightField terrain;
    ASSERT_TRUE(terrain.fromFile((data + "hf.grd").c_str()));
    // 257 samples per side make 256 cells, so the extent is 256 cell sizes.
    ASSERT_EQ(257u, terrain.size());
    const float extent = static_cast<float>(facts["grid"]["max"]["x"]);
    EXPECT_FLOAT_EQ(extent, terrain.cellSizeX() * 256.0f) << "the grid spans the tiled area";
    float lowest = 1e9f, highest = -1e9f;
    for (unsigned int y = 0; y < 257; ++y)
        for (unsigned int x = 0; x < 257; ++x) {
            lowest = std::min(lowest, terrain.queryCell(x, y));
            highest = std::max(highest, terrain.queryCell(x, y));
        }
    // More than 40 between the lowest and the highest sample: hills, not a plain.
    EXPECT_GT(highest - lowest, 40.0f);

    // Across every row the lowest point is the river bed, under the water surface of the Water layer.
    const DemoWorld world(DemoSize::Small);
    // Checks rows 0, 32, ..., 256, nine rows across the grid. The strict < keeps the first of
    // several equally low samples.
    for (unsigned int y = 0; y < 257; y += 32) {
        unsigned int bed = 0;
        for (unsigned int x = 1; x < 257; ++x)
            if (terrain.queryCell(x, y) < terrain.queryCell(bed, y))
                bed = x;
        const float py = static_cast<float>(y) * terrain.cellSizeY();
        // The bed found must lie within the river's half width of riverX at that row's y, and more
        // than 1 below the water surface there.
        EXPECT_NEAR(world.riverX(py), static_cast<float>(bed) * terrain.cellSizeX(), DemoWorld::RiverHalfWidth) << y;
        EXPECT_LT(terrain.queryCell(bed, y), world.waterLevel(py) - 1.0f) << y;
    }
}

TEST_F(DemoScenarioTest, SomeTilesAreCompressedAndSomePlain)
{
    std::map<std::string, int> magics;
    for (const char* layer : AllLayers)
        for (const TileFile& f : tileFiles(layer)) {
            const auto bytes = ReadFile(f.path);
            ASSERT_TRUE(bytes && bytes->size() >= 4);
            // The first four bytes of each tile file are the magic of its format.
            ++magics[std::string(bytes->data(), 4)];
        }
    EXPECT_GT(magics["SFF0"], 0);
    EXPECT_GT(magics["SFZ0"], 0);
    // Exactly two magics, one for each format of the checkerboard.
    EXPECT_EQ(2u, magics.size());
}

TEST_F(DemoScenarioTest, BuildingsTileDeclaresOnePickableFeaturePerBuilding)
{
    // The town hall's tile and its feature, taken from the facts.
    const int row = static_cast<int>(facts["building"]["row"]), col = static_cast<int>(facts["building"]["col"]);
    const FeatureInfo hall(static_cast<std::int16_t>(static_cast<int>(facts["building"]["classID"])),
                           static_cast<std::int64_t>(static_cast<double>(facts["building"]["featureID"])));
    std::vector<FeatureInfo> features;
    const SceneData scene = parse(data + "Buildings_" + std::to_string(row) + "_" + std::to_string(col) + ".sff",
                                  &features);
    ASSERT_GT(features.size(), 1u);
    std::set<std::int64_t> ids;
    for (const FeatureInfo& f : features) {
        EXPECT_EQ(hall.classID, f.classID) << "one class for all buildings";
        ids.insert(f.featureID);
    }
    // Equal sizes mean that no feature ID appears twice.
    EXPECT_EQ(features.size(), ids.size()) << "a feature ID per building";
    EXPECT_TRUE(ids.count(hall.featureID));

    // Local IDs split every mesh into ranges of single buildings; every building has some.
    std::set<std::int64_t> drawn;
    // Every triangle range belongs to a declared building, and every declared building owns at
    // least one range.
    for (const Mesh& mesh : scene.meshes)
        for (const Mesh::Range& r : mesh.ranges()) {
            EXPECT_EQ(0, r.count % 3) << "ranges hold whole triangles";
            EXPECT_TRUE(ids.count(r.feature.featureID));
            drawn.insert(r.feature.featureID);
        }
    EXPECT_EQ(ids, drawn);
}

TEST_F(DemoScenarioTest, BuildingMaterialsAreTexturedFacadesAndTranslucentGlass)
{
    int textured = 0, glass = 0;
    for (const TileFile& f : tileFiles("Buildings")) {
        const SceneData scene = parse(f.path);
        for (const SceneData::Material& m : scene.materials) {
            // A material counts as textured when its name contains .rgb.dds, and as glass when it
            // has no name and an alpha of at most 0.95.
            textured += m.name.find(".rgb.dds") != std::string::npos;
            glass += m.name.empty() && m.color.a <= 0.95f;
        }
    }
    EXPECT_GT(textured, 0);
    EXPECT_GT(glass, 0) << "glass is drawn in the translucent pass";
}

TEST_F(DemoScenarioTest, MaterialTexturesExistAndDecode)
{
    std::set<std::string> names;
    for (const char* layer : AllLayers)
        for (const TileFile& f : tileFiles(layer)) {
            for (const SceneData::Material& m : parse(f.path).materials)
                names.insert(m.name);
            tileTriangles(f.path); // loads the scenes that the tile places
        }
    // Materials of the placed instance scenes, which tileTriangles loaded into instances above.
    for (const auto& [name, scene] : instances)
        for (const SceneData::Material& m : scene->materials)
            names.insert(m.name);
    // The terrain's aerial image is checked as well, whether or not any material names it.
    names.insert("lod.rgb.dds");
    EXPECT_TRUE(names.count(WaterShader));
    for (const std::string& name : names) {
        // Unnamed materials and the water shader have no texture file to read.
        if (name.empty() || name.compare(0, 20, WaterShader) == 0)
            continue;
        const auto bytes = ReadFile(data + name);
        ASSERT_TRUE(bytes) << name;
        TextureImage image;
        // .rgb.dds files are decoded as colour without alpha and must be DXT1 of that kind.
        const bool rgbOnly = name.find(".rgb.dds") != std::string::npos;
        ASSERT_TRUE(DdsDecoder::Decode(bytes->data(), static_cast<unsigned int>(bytes->size()), rgbOnly, image))
            << name;
        std::vector<TextureLevel> uploads;
        // PlanLevels must lay out every level for upload, and each texture needs more than one
        // level.
        EXPECT_TRUE(DdsDecoder::PlanLevels(image, uploads)) << name;
        EXPECT_GT(image.levels, 1u) << name << " has mip levels";
        if (rgbOnly) {
            EXPECT_EQ(0x83F0u, image.format) << name << ": DXT1 without alpha";
        }
    }
}

TEST_F(DemoScenarioTest, SkyIsACubeMapFromHazeToBlue)
{
    const auto bytes = ReadFile(data + "sky/sky.rgb.dds");
    ASSERT_TRUE(bytes);
    TextureImage image;
    ASSERT_TRUE(DdsDecoder::Decode(bytes->data(), static_cast<unsigned int>(bytes->size()), true, image));
    EXPECT_TRUE(image.cube);
    EXPECT_EQ(0x83F0u, image.format);
    EXPECT_GT(image.levels, 1u);
    std::vector<TextureLevel> uploads;
    ASSERT_TRUE(DdsDecoder::PlanLevels(image, uploads));
    // The first colour of the middle block of a face: +Y of the cube map is the zenith, -Y the nadir.
    auto blue = [&](unsigned int face) {
        // DXT1 stores 4 by 4 blocks of 8 bytes. A 256-wide face has 64 blocks per row, so the
        // middle block (32, 32) starts (32 * 64 + 32) * 8 = 16640 bytes into the face's first
        // level. uploads holds the levels face after face, so face * levels picks a face's top
        // level.
        const unsigned int blocks = image.width / 4;
        const unsigned int offset = uploads[face * image.levels].offset + ((blocks / 2) * blocks + blocks / 2) * 8;
        const unsigned int c = image.pixels[offset] | (image.pixels[offset + 1] << 8);
        // The block's first colour is 5:6:5: red in the top five bits, green in the next six and
        // blue in the low five, each scaled to 0..1.
        return glm::vec3((c >> 11) / 31.0f, ((c >> 5) & 63) / 63.0f, (c & 31) / 31.0f);
    };
    // Faces 2 and 3 are +Y and -Y in the cube map order +X, -X, +Y, -Y, +Z, -Z.
    const glm::vec3 zenith = blue(2), nadir = blue(3);
    EXPECT_GT(zenith.b, zenith.r + 0.3f);
    EXPECT_LT(nadir.b, zenith.b);
}

TEST_F(DemoScenarioTest, TreesPlaceOneSharedSceneWithTheirOwnFeatures)
{
    std::set<std::int64_t> ids;
    int placed = 0;
    for (const TileFile& f : tileFiles("Trees")) {
        for (const SceneData::Instance& i : parse(f.path).instances) {
            ++placed;
            EXPECT_EQ(DemoWorld::TreeScene, i.name);
            EXPECT_TRUE(i.feature.isValid());
            // insert's second member is false for an ID already seen.
            EXPECT_TRUE(ids.insert(i.feature.featureID).second) << "each tree is picked on its own";
        }
    }
    // The small scenario must place at least 300 trees.
    EXPECT_GE(placed, 300);
    EXPECT_TRUE(fs::exists(data + DemoWorld::TreeScene));
}

TEST_F(DemoScenarioTest, ArchitecturalModelLayerPlacesTheBridgeModel)
{
    const auto files = tileFiles("_ARCH_MODELS");
    ASSERT_EQ(1u, files.size());
    const SceneData scene = parse(files[0].path);
    ASSERT_EQ(1u, scene.instances.size());
    const SceneData::Instance& bridge = scene.instances[0];
    EXPECT_EQ(std::string(static_cast<const char*>(facts["model"]["name"])), bridge.name);
    EXPECT_EQ(static_cast<int>(facts["model"]["featureID"]), bridge.feature.featureID);
    // Placed as the viewer places models: the translation is the model's position.
    EXPECT_EQ(ReadXYZ(facts["model"]["position"]), glm::vec3(bridge.transform[3]));
    EXPECT_EQ(static_cast<int>(facts["model"]["row"]), static_cast<int>(files[0].row));
    EXPECT_EQ(static_cast<int>(facts["model"]["col"]), static_cast<int>(files[0].col));
}

TEST_F(DemoScenarioTest, LandmarksAreTallTowers)
{
    int towers = 0, colouredVertices = 0;
    for (const TileFile& f : tileFiles("_LANDMARKS")) {
        std::vector<FeatureInfo> features;
        const SceneData scene = parse(f.path, &features);
        towers += static_cast<int>(features.size());
        // Each landmark tile spans more than 80 in height.
        EXPECT_GT(f.highest - f.lowest, 80.0f) << f.path;
        for (const Mesh& m : scene.meshes)
            colouredVertices += m.hasVertexData(PerVertexColor) ? m.getVtxCount() : 0;
    }
    EXPECT_GE(towers, 3);
    EXPECT_GT(colouredVertices, 0) << "one tower is painted with per-vertex colours";
}

TEST_F(DemoScenarioTest, WaterRunsAlongTheRiverWithTheWaterShader)
{
    const auto files = tileFiles("Water");
    ASSERT_GE(files.size(), 8u) << "the river crosses the whole grid";
    for (const TileFile& f : files) {
        const SceneData scene = parse(f.path);
        // Each water tile has a single material, the water shader.
        ASSERT_EQ(1u, scene.materials.size());
        EXPECT_EQ(WaterShader, scene.materials[0].name);
    }
}

TEST_F(DemoScenarioTest, AnnotationsReadWithoutMessagesAndBelongToMarkers)
{
    log.clear();
    int html = 0, text = 0;
    std::set<float> proximities;
    for (const TileFile& f : tileFiles("_POIS")) {
        std::vector<FeatureInfo> markers;
        parse(f.path, &markers);
        // The annotation file has the tile's name with json in place of the sff ending.
        const std::string json = f.path.substr(0, f.path.size() - 3) + "json";
        const auto bytes = ReadFile(json);
        ASSERT_TRUE(bytes) << json;
        std::vector<Annotation> annotations;
        ASSERT_TRUE(Annotation::ReadFile(bytes->data(), bytes->size(), annotations)) << json;
        ASSERT_FALSE(annotations.empty());
        for (const Annotation& a : annotations) {
            (a.content[0] == '<' ? html : text)++;
            proximities.insert(a.proximity);
            // The overlay passes the content inside a double-quoted script string.
            EXPECT_EQ(std::string::npos, a.content.find_first_of("\"\n\\")) << a.content;
            // Each annotation's feature must be one of the markers that the tile's scene declares.
            EXPECT_NE(markers.end(), std::find(markers.begin(), markers.end(), a.feature))
                << "picking the marker selects the annotation";
        }
    }
    EXPECT_GT(html, 0);
    EXPECT_GT(text, 0);
    EXPECT_TRUE(proximities.count(0.0f)) << "one shows only when selected";
    // The annotations must use at least four distinct proximities.
    EXPECT_GE(proximities.size(), 4u);
    EXPECT_EQ("", log.text());
}

TEST_F(DemoScenarioTest, ShowMotionHasTwoFadingSequencesWithCaptions)
{
    log.clear();
    ShowMotionManager manager;
    // Reads the tour with the version that the description declares.
    manager.readFromNode(info.getShowMotionInfo(), info.getVersion(), log);
    EXPECT_EQ("", log.text());
    ASSERT_EQ(2u, manager.sequences());
    std::set<int> anchors;
    for (unsigned int s = 0; s < manager.sequences(); ++s) {
        const ShowMotionSequence& seq = *manager.sequence(s);
        EXPECT_FALSE(seq.isAutoPlay);
        ASSERT_GE(seq.shots.size(), 2u);
        EXPECT_EQ(FadeBlack, seq.shots.front().samples.front().fadingColor) << "fades in from black";
        const auto& last = seq.shots.back().samples;
        ASSERT_GE(last.size(), 2u);
        // The second-to-last sample's fading colour covers the last segment, which must be black.
        EXPECT_EQ(FadeBlack, last[last.size() - 2].fadingColor) << "the last segment is black";
        bool fadesIn = false, fadesOut = false;
        for (const Caption& c : seq.captions) {
            anchors.insert(c.anchor);
            fadesIn |= c.inTransition == Caption::Fade && c.inTransitionTime > 0.0;
            fadesOut |= c.outTransition == Caption::Fade && c.outTransitionTime > 0.0;
            EXPECT_LE(c.startTime + c.duration, seq.shots.front().duration()) << "shown in the first shot";
        }
        EXPECT_TRUE(fadesIn && fadesOut) << seq.label;
        // The previews of the sequence and of its first two shots must be BMP files, which start
        // with BM.
        for (const std::string& preview :
             {seq.keyFramePreview, seq.shots[0].keyFramePreview, seq.shots[1].keyFramePreview}) {
            const auto bytes = ReadFile(data + preview);
            ASSERT_TRUE(bytes) << preview;
            EXPECT_EQ(0, std::memcmp(bytes->data(), "BM", 2)) << preview;
        }
    }
    // The captions of both sequences together use at least four anchors.
    EXPECT_GE(anchors.size(), 4u);
}

TEST_F(DemoScenarioTest, MetadataDescribesTheScenario)
{
    ScenarioMetadata metadata;
    ASSERT_TRUE(metadata.read((root + "/metadata.json").c_str()));
    ASSERT_EQ(1, metadata.numScenarios());
    EXPECT_FALSE(metadata.getScenarioName(0).empty());
    // The catalogue size, which counts the written data, is above a million bytes.
    EXPECT_GT(metadata.getScenarioSize(0), 1000000);
    EXPECT_TRUE(fs::exists(root + "/" + metadata.getHomeThumbnail(0)));
    double west = 0, south = 0, east = 0, north = 0;
    // getRegionBBox fills west, south, east and north, the same order the generator writes the box
    // in.
    ASSERT_TRUE(metadata.getRegionBBox(0, west, south, east, north));
    // Easting 690 000 and northing 5 334 000 in zone 32N lie near 48.1 degrees north, 11.6 east.
    EXPECT_NEAR(48.1, south, 0.2);
    EXPECT_NEAR(11.6, west, 0.2);
    EXPECT_LT(west, east);
    EXPECT_LT(south, north);
}

TEST_F(DemoScenarioTest, HomeViewShowsTheKnownBuildingAndThePointOfInterest)
{
    glm::vec3 eye, lookAt;
    ASSERT_TRUE(info.getHomeCamPosition(eye));
    ASSERT_TRUE(info.getHomeCamLookAt(lookAt));
    // The scene manager's camera: 60 degrees vertically, 4:3, clip planes 1 and 15000.
    const Camera camera(eye, lookAt, glm::vec3(0, 0, 1), 60.0f, 4.0f / 3.0f, 1.0f, 15000.0f);
    auto grid = tiling();
    // Orders the tiles for this camera, which isInQuery and getNextTile below depend on.
    grid->resetQuery(&camera);
    const JsonNode& building = facts["building"];
    const unsigned int row = static_cast<int>(building["row"]), col = static_cast<int>(building["col"]);
    ASSERT_TRUE(grid->isInQuery(9, row, col)) << "among the nine nearest tiles the viewer draws by default";
    EXPECT_EQ(lookAt, ReadXYZ(building["position"]));

    // What the viewer draws at home, as the picking pass sees it: the nine nearest tiles of every
    // layer, and every visible tile of the always-drawn layers.
    std::vector<Triangle> triangles;
    // Takes the first nine tiles getNextTile yields, or fewer if it runs out.
    std::vector<std::pair<unsigned int, unsigned int>> nearest;
    unsigned int r = 0, c = 0;
    while (nearest.size() < 9 && grid->getNextTile(r, c))
        nearest.emplace_back(r, c);
    for (const char* name : AllLayers) {
        const Layer* layer = grid->layer(name);
        // Landmarks and architectural models are drawn in every visible tile, not only in the
        // nearest nine.
        const bool always = std::strcmp(name, "_LANDMARKS") == 0 || std::strcmp(name, "_ARCH_MODELS") == 0;
        for (unsigned int tr = 0; tr < grid->rows(); ++tr)
            for (unsigned int tc = 0; tc < grid->cols(); ++tc) {
                const bool nine = std::find(nearest.begin(), nearest.end(), std::make_pair(tr, tc)) != nearest.end();
                if ((nine || always) && grid->isVisible(&camera, tr, tc, layer)) {
                    const auto more = tileTriangles(data + name + "_" + std::to_string(tr) + "_" + std::to_string(tc) +
                                                    ".sff");
                    triangles.insert(triangles.end(), more.begin(), more.end());
                }
            }
    }
    // Casts a ray from the eye through the look-at; the nearest front-facing hit decides the
    // picked feature, as a pick at the screen centre would.
    const glm::vec3 dir = glm::normalize(lookAt - eye);
    float nearestHit = 1e30f;
    FeatureInfo picked;
    for (const Triangle& t : triangles)
        if (auto d = HitFront(eye, dir, t); d && *d < nearestHit) {
            nearestHit = *d;
            picked = t.feature;
        }
    EXPECT_EQ(static_cast<int>(building["classID"]), picked.classID);
    EXPECT_EQ(static_cast<std::int64_t>(static_cast<double>(building["featureID"])), picked.featureID)
        << "the middle of the home view shows the known building";

    // The point of interest's annotation shows at home: in view and within its proximity.
    const glm::vec3 poi = ReadXYZ(facts["poi"]["position"]);
    EXPECT_TRUE(camera.pointInFrustum(poi));
    // The marker must be no farther from the eye than its proximity for its annotation to show.
    EXPECT_LE(glm::length(poi - eye), static_cast<float>(facts["poi"]["proximity"]));
}

TEST_F(DemoScenarioTest, TwoRunsWriteIdenticalFolders)
{
    // A second folder, written here with one job and compared file by file with the shared one.
    TempFolder second;
    ASSERT_FALSE(second.path().empty());
    DemoOptions options;
    options.jobs = 1; // the cached scenario used every core: the output must not depend on it
    DemoSummary summary;
    std::string error;
    ASSERT_TRUE(WriteDemoScenario(second.path().string(), options, summary, error)) << error;

    std::vector<std::string> first, again;
    for (const auto& e : fs::recursive_directory_iterator(root))
        first.push_back(fs::relative(e.path(), root).string());
    for (const auto& e : fs::recursive_directory_iterator(second.path()))
        again.push_back(fs::relative(e.path(), second.path()).string());
    std::sort(first.begin(), first.end());
    std::sort(again.begin(), again.end());
    // Both trees must hold the same sorted relative paths before their contents are compared.
    ASSERT_EQ(first, again);
    for (const std::string& name : first) {
        if (fs::is_directory(fs::path(root) / name))
            continue;
        ASSERT_EQ(ReadFile(root + "/" + name), ReadFile((second.path() / name).string())) << name;
    }
    // summary.files must equal the number of regular files written, directories excluded.
    EXPECT_EQ(
        static_cast<std::uint64_t>(std::count_if(
            first.begin(), first.end(), [&](const std::string& n) { return !fs::is_directory(fs::path(root) / n); })),
        summary.files);
}

} // namespace
} // namespace tamov::demo
