// Ground tiles: simplified where flat, meeting their neighbours point for point.

#include "TileScenes.h"
#include "ImportTestSupport.h"
#include "Terrain.h"

#include <ogr_spatialref.h>

#include <gtest/gtest.h>

#include <cmath>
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

TEST(GroundMeshTest, FlatGroundSimplifiedAndNeighboursShareTheirEdge)
{
    // Two tiles of 100 m side by side with 16 cells each: the western one flat, the eastern one
    // rippled, and the ripples start right at the shared edge.
    ScenarioFrame frame;
    frame.rows = 1;
    frame.cols = 2;
    frame.tileSize = 100.0;
    frame.quadsPerTile = 16;
    const unsigned int n = frame.gridSize();
    std::vector<float> heights(static_cast<std::size_t>(n) * n, 50.0f);
    for (unsigned int j = 0; j < n; ++j)
        for (unsigned int i = 16; i < n; ++i)
            heights[j * n + i] = 50.0f +
                                 4.0f * std::sin(0.9f * static_cast<float>(i)) * std::cos(0.7f * static_cast<float>(j));
    const HeightField field(n, frame.cell(), frame.cell(), heights.data());

    const GroundMesh flat = MakeGroundMesh(field, frame, 0, 0);
    const GroundMesh rippled = MakeGroundMesh(field, frame, 0, 1);
    const std::size_t full = 2 * 16 * 16;
    EXPECT_LT(flat.indices.size() / 3, full / 4) << "flat ground needs few triangles";
    EXPECT_GT(rippled.indices.size() / 3, full / 2) << "ripples keep theirs";

    // The shared edge at x = 100 m: the same points, all 17 of them, on both sides.
    const auto west = pointsAtX(flat, 100.0f), east = pointsAtX(rippled, 100.0f);
    EXPECT_EQ(west.size(), 17u);
    EXPECT_EQ(west, east);

    // Every vertex is a point of the height field: the camera's heights.
    for (const GroundMesh* mesh : {&flat, &rippled})
        for (const glm::vec3& p : mesh->positions)
            EXPECT_EQ(p.z, field.query(p.x, p.y));
}

// One flat tile of 100 m at (500000, 5200000) in UTM 32N, 10 m high.
struct OneTile {
    ScenarioFrame frame;
    std::vector<float> flat = std::vector<float>(25, 10.0f);
    HeightField field;
    std::string target;

    OneTile()
    {
        frame.zone = 32;
        frame.originEast = 500000.0;
        frame.originNorth = 5200000.0;
        frame.rows = frame.cols = 1;
        frame.tileSize = 100.0;
        frame.quadsPerTile = 4;
        field = HeightField(5, frame.cell(), frame.cell(), flat.data());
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
        ASSERT_TRUE(GroundImage(imagery, {}, tile.target, tile.frame, tile.field, 10.0f, 10.0f, 0, 0, 64, image, error))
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
        GroundImage(mosaic, {1, 1, 1}, tile.target, tile.frame, tile.field, 10.0f, 10.0f, 0, 0, 100, image, error))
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
        GroundImage(imagery, {1, 1, 1}, tile.target, tile.frame, tile.field, 10.0f, 10.0f, 0, 0, 64, west, error))
        << error;
    ASSERT_TRUE(
        GroundImage(imagery, {1, 1, 1}, tile.target, tile.frame, tile.field, 10.0f, 10.0f, 0, 1, 64, east, error))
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
