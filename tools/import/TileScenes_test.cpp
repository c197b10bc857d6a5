// Ground tiles: at the elevation model's resolution, simplified where flat, meeting their
// neighbours point for point.

#include "TileScenes.h"
#include "ImportTestSupport.h"
#include "Terrain.h"

#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <tuple>

namespace tamov::import {
namespace {

std::set<std::tuple<float, float, float>> pointsAtX(const GroundMesh& mesh, float x)
{
    std::set<std::tuple<float, float, float>> out;
    for (const glm::vec3& p : mesh.positions)
        if (p.x == x)
            out.emplace(p.x, p.y, p.z);
    return out;
}

// Heights of the test's DEM at a point of the Swiss grid: flat west of the join, rippled east of it.
double swissHeight(double east, double north, double joinEast)
{
    if (east < joinEast)
        return 50.0;
    return 50.0 + 4.0 * std::sin(0.4 * (east - joinEast)) * std::cos(0.3 * north);
}

TEST(GroundMeshTest, GroundAtTheModelsResolutionAndNeighboursShareTheirEdge)
{
    // Two tiles of 100 m side by side in UTM 32N from a 1 m DEM in the Swiss grid, flat under the
    // western tile, rippled under the eastern one: each tile warps its own window through an
    // approximate transformer, yet their shared border must be the same points.
    ScenarioFrame frame;
    frame.zone = 32;
    frame.originEast = 500000.0;
    frame.originNorth = 5200000.0;
    frame.rows = 1;
    frame.cols = 2;
    frame.tileSize = 100.0;
    frame.groundQuads = 128;
    frame.fieldSize = 5;
    OGRSpatialReference utm, swiss;
    utm.importFromEPSG(32632);
    swiss.importFromEPSG(2056);
    for (auto* srs : {&utm, &swiss})
        srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    auto toSwiss = std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(&utm, &swiss));
    double corners[2][2] = {{500000.0 - 30.0, 5200000.0 - 30.0}, {500230.0, 5200130.0}};
    double joinX = 500100.0, joinY = 5200050.0;
    ASSERT_TRUE(toSwiss->Transform(1, &joinX, &joinY));
    for (auto& c : corners)
        ASSERT_TRUE(toSwiss->Transform(1, &c[0], &c[1]));
    testing::TempFolder work;
    testing::RasterFile dem;
    dem.width = static_cast<int>(corners[1][0] - corners[0][0]);
    dem.height = static_cast<int>(corners[1][1] - corners[0][1]);
    const double geo[6] = {std::floor(corners[0][0]), 1.0, 0, std::floor(corners[1][1]), 0, -1.0};
    std::copy(geo, geo + 6, dem.geo);
    dem.srs = "EPSG:2056";
    dem.type = GDT_Float32;
    std::vector<double> cells;
    for (int y = 0; y < dem.height; ++y)
        for (int x = 0; x < dem.width; ++x)
            cells.push_back(swissHeight(geo[0] + x + 0.5, geo[3] - y - 0.5, joinX + 5.0));
    ASSERT_TRUE(dem.write(work / "dem.tif", cells));
    Raster raster;
    std::string error;
    ASSERT_TRUE(raster.open(work / "dem.tif", RasterSettings(), error)) << error;
    ASSERT_TRUE(raster.project(*frame.reference()));
    const std::vector<Raster> dems(1, raster);
    char* wkt = nullptr;
    frame.reference()->exportToWkt(&wkt);
    const std::string target = wkt;
    CPLFree(wkt);
    const std::vector<float> zeros(25, 0.0f);
    const HeightField field(5, 50.0f, 25.0f, zeros.data());

    TileHeights heights[2];
    GroundMesh meshes[2];
    for (int col = 0; col < 2; ++col) {
        ASSERT_TRUE(heights[col].sample(dems, target, frame, field, 0, col, error)) << error;
        meshes[col] = MakeGroundMesh(heights[col]);
    }
    const GroundMesh &flat = meshes[0], &rippled = meshes[1];
    const std::size_t full = 2 * 128 * 128;
    // The border's points all stay: a flat tile keeps about 2,000 of 32,768.
    EXPECT_LT(flat.indices.size() / 3, full / 10) << "flat ground needs few triangles";
    EXPECT_GT(rippled.indices.size() / 3, full / 4) << "ripples of a few metres keep theirs";

    // The shared edge at x = 100 m: the same points, all 129 of them, on both sides.
    const auto west = pointsAtX(flat, 100.0f), east = pointsAtX(rippled, 100.0f);
    EXPECT_EQ(west.size(), 129u);
    EXPECT_EQ(west, east);

    // The ground follows the model, not the coarse height field: within the simplification's error
    // and the bilinear sampling's of the ripples.
    for (const GroundMesh* mesh : {&flat, &rippled})
        for (const glm::vec3& p : mesh->positions) {
            double x = frame.originEast + p.x, y = frame.originNorth + p.y;
            ASSERT_TRUE(toSwiss->Transform(1, &x, &y));
            ASSERT_NEAR(p.z, swissHeight(x, y, joinX + 5.0), 0.3) << p.x << ", " << p.y;
        }
}

TEST(GroundMeshTest, RoughGroundStaysWithinTheTriangleBudget)
{
    // A tile of 1024 x 1024 cells of noise (a forest's surface model): within 0.25 m it would keep
    // all two million triangles.
    ScenarioFrame frame;
    frame.rows = frame.cols = 1;
    frame.tileSize = 512.0;
    frame.groundQuads = 1024;
    frame.fieldSize = 3;
    const std::vector<float> zeros(9, 0.0f);
    const HeightField field(3, 256.0f, 256.0f, zeros.data());
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(0.0f, 6.0f);
    std::vector<float> ringed(1027 * 1027);
    for (float& v : ringed)
        v = noise(random);
    TileHeights heights;
    heights.assign(frame, field, 0, 0, ringed);
    const GroundMesh mesh = MakeGroundMesh(heights);
    EXPECT_LE(mesh.indices.size() / 3, MaxGroundTriangles);
    EXPECT_GT(mesh.error, GroundError);
    EXPECT_EQ(pointsAtX(mesh, 0.0f).size(), 1025u) << "the border stays whole";
}

// One flat tile of 100 m at (500000, 5200000) in UTM 32N, 10 m high.
struct OneTile {
    ScenarioFrame frame;
    std::vector<float> flat = std::vector<float>(25, 10.0f);
    HeightField field;
    TileHeights ground;
    std::string target;

    OneTile(const OneTile&) = delete;
    OneTile()
    {
        frame.zone = 32;
        frame.originEast = 500000.0;
        frame.originNorth = 5200000.0;
        frame.rows = frame.cols = 1;
        frame.tileSize = 100.0;
        frame.groundQuads = 4;
        frame.fieldSize = 5;
        field = HeightField(5, frame.fieldCellX(), frame.fieldCellY(), flat.data());
        ground.assign(frame, field, 0, 0, std::vector<float>(7 * 7, 10.0f));
        char* wkt = nullptr;
        frame.reference()->exportToWkt(&wkt);
        target = wkt;
        CPLFree(wkt);
    }
};

TEST(GroundImageTest, ImageColoursWhereOpaqueHillShadeElsewhere)
{
    // One tile of 100 m at (500000, 5200000) in UTM 32N; an RGBA image over it, red and opaque in
    // its western half, transparent in its eastern half.
    testing::TempFolder work;
    const int side = 20;
    std::vector<float> planes(4 * side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::size_t k = static_cast<std::size_t>(y) * side + x, plane = side * side;
            planes[k] = 255.0f;
            planes[plane + k] = planes[2 * plane + k] = 0.0f;
            planes[3 * plane + k] = x < side / 2 ? 255.0f : 0.0f;
        }
    // The same four bands marked as RGBA, and unmarked as a photo with near infrared.
    for (const bool marked : {true, false}) {
        const std::string path = work / (marked ? "rgba.tif" : "rgbi.tif");
        ASSERT_TRUE(testing::WriteGeoTiff(path, side, side, 500000.0, 5200100.0, 5.0, 32632, planes, 4));
        if (marked) {
            GDALDatasetH d = GDALOpen(path.c_str(), GA_Update);
            ASSERT_NE(d, nullptr);
            GDALSetRasterColorInterpretation(GDALGetRasterBand(d, 4), GCI_AlphaBand);
            GDALClose(d);
        }
        Raster raster;
        std::string error;
        ASSERT_TRUE(raster.open(path, RasterSettings(), error)) << error;
        EXPECT_EQ(raster.alphaBand(), marked ? 4 : 0);
        std::vector<Raster> imagery(1, raster);
        const OneTile tile;
        Image image;
        ASSERT_TRUE(
            GroundImage(imagery, {}, tile.target, tile.frame, tile.ground, 10.0f, 10.0f, 0, 0, 64, image, error))
            << error;
        const glm::vec4 west = image.at(10, 32), east = image.at(54, 32);
        EXPECT_GT(west.r, 0.95f);
        EXPECT_LT(west.g, 0.05f);
        if (marked)
            EXPECT_GT(east.g, east.r) << "the hill shade's green where the image is transparent";
        else
            EXPECT_GT(east.r, 0.95f) << "a fourth band without the mark of alpha hides nothing";
    }
}

TEST(GroundImageTest, SixteenBitMosaicHasOneStretch)
{
    // Two 16-bit images side by side over one tile of 100 m, 50 m each: the western one from 1000
    // to 1800, the eastern one from 1800 to 3000; both 1800 along the join.
    testing::TempFolder work;
    std::vector<Raster> mosaic;
    for (int half = 0; half < 2; ++half) {
        testing::RasterFile file;
        file.width = 10;
        file.height = 20;
        const double geo[6] = {500000.0 + 50.0 * half, 5.0, 0, 5200100.0, 0, -5.0};
        std::copy(geo, geo + 6, file.geo);
        file.srs = "EPSG:32632";
        file.type = GDT_UInt16;
        std::vector<double> cells(200);
        for (int k = 0; k < 200; ++k) {
            const bool join = half == 0 ? k % 10 >= 8 : k % 10 < 2;
            cells[k] = join ? 1800.0 : (half == 0 ? 1000.0 : 3000.0);
        }
        const std::string path = work / ("half" + std::to_string(half) + ".tif");
        ASSERT_TRUE(file.write(path, cells));
        Raster r;
        std::string error;
        ASSERT_TRUE(r.open(path, RasterSettings(), error)) << error;
        mosaic.push_back(r);
    }
    Raster::ShareStretch(mosaic);
    const OneTile tile;
    Image image;
    std::string error;
    ASSERT_TRUE(
        GroundImage(mosaic, {1, 1, 1}, tile.target, tile.frame, tile.ground, 10.0f, 10.0f, 0, 0, 100, image, error))
        << error;
    // 1800 on both sides of the join, 1000 and 3000 far from it.
    const glm::vec4 west = image.at(45, 50), east = image.at(55, 50);
    EXPECT_NEAR(west.r, east.r, 0.01f) << "the same value, the same colour";
    EXPECT_NEAR(west.r, 0.4f, 0.02f);
    EXPECT_NEAR(image.at(10, 50).r, 0.0f, 0.02f);
    EXPECT_NEAR(image.at(90, 50).r, 1.0f, 0.02f);
}

TEST(GroundImageTest, NeighboursShareTheirEdgePixels)
{
    // A grey ramp eastwards over two tiles of 100 m side by side: the western tile's last column
    // and the eastern tile's first column show the same ground, so the same grey; and the mesh's
    // texture coordinates put the tile's borders on those columns' centres.
    testing::TempFolder work;
    testing::RasterFile file;
    file.width = 200;
    file.height = 120; // beyond the tiles' northern and southern borders
    const double geo[6] = {500000.0, 1.0, 0, 5200110.0, 0, -1.0};
    std::copy(geo, geo + 6, file.geo);
    file.srs = "EPSG:32632";
    std::vector<double> ramp(200 * 120);
    for (std::size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = static_cast<double>(k % 200);
    ASSERT_TRUE(file.write(work / "ramp.tif", ramp));
    Raster raster;
    std::string error;
    ASSERT_TRUE(raster.open(work / "ramp.tif", RasterSettings(), error)) << error;
    const std::vector<Raster> imagery(1, raster);
    OneTile tile;
    tile.frame.cols = 2;
    Image west, east;
    ASSERT_TRUE(
        GroundImage(imagery, {1, 1, 1}, tile.target, tile.frame, tile.ground, 10.0f, 10.0f, 0, 0, 64, west, error))
        << error;
    ASSERT_TRUE(
        GroundImage(imagery, {1, 1, 1}, tile.target, tile.frame, tile.ground, 10.0f, 10.0f, 0, 1, 64, east, error))
        << error;
    for (int y : {0, 20, 63}) {
        EXPECT_EQ(west.at(63, y), east.at(0, y)) << "row " << y;
        EXPECT_LT(west.at(62, y).r, west.at(63, y).r) << "a ramp, not a flat colour";
    }
    EXPECT_FLOAT_EQ(GroundTexel(0.0f, 64), 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(GroundTexel(1.0f, 64), 63.5f / 64.0f);
    EXPECT_FLOAT_EQ(GroundTexel(0.5f, 64), 0.5f);
}

} // namespace
} // namespace tamov::import
