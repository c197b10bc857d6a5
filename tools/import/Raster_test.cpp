// Reading raster windows: overviews chosen by the window's pixel size, bytes kept with their
// coverage, footprints that rule out windows elsewhere.

#include "Raster.h"
#include "ImportTestSupport.h"
#include "RasterHandles.h"

#include <gtest/gtest.h>

namespace tamov::import {
namespace {

// A GeoTIFF of side x side RGB bytes of 1 m pixels, its north-west corner at (500000,
// 5200000 + side) in UTM 32N; the caller writes it and closes it.
GDALDatasetH utmImage(const std::string& path, int side)
{
    GDALAllRegister();
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), side, side, 3, GDT_Byte, nullptr);
    double gt[6] = {500000.0, 1.0, 0, 5200000.0 + side, 0, -1.0};
    GDALSetGeoTransform(d, gt);
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    GDALSetSpatialRef(d, OGRSpatialReference::ToHandle(&utm));
    return d;
}

// A 256 x 256 RGB byte image of 1 m pixels at (500000, 5200256) in UTM 32N: red, with overviews
// of 2x and 4x; the 4x one painted blue, so that a window shows which level it came from.
std::string paintedOverviews(const testing::TempFolder& work)
{
    std::string path = work / "photo.tif";
    GDALDatasetH d = utmImage(path, 256);
    std::vector<unsigned char> plane(256 * 256);
    for (int b = 1; b <= 3; ++b) {
        std::fill(plane.begin(), plane.end(), b == 1 ? 255 : 0);
        EXPECT_EQ(
            GDALRasterIO(GDALGetRasterBand(d, b), GF_Write, 0, 0, 256, 256, plane.data(), 256, 256, GDT_Byte, 0, 0),
            CE_None);
    }
    int levels[] = {2, 4};
    EXPECT_EQ(GDALBuildOverviews(d, "AVERAGE", 2, levels, 0, nullptr, nullptr, nullptr), CE_None);
    for (int b = 1; b <= 3; ++b) {
        std::fill(plane.begin(), plane.end(), b == 3 ? 255 : 0);
        EXPECT_EQ(GDALRasterIO(GDALGetOverview(GDALGetRasterBand(d, b), 1), GF_Write, 0, 0, 64, 64, plane.data(), 64,
                               64, GDT_Byte, 0, 0),
                  CE_None);
    }
    GDALClose(d);
    return path;
}

TEST(RasterTest, WindowsFromTheOverviewThatSuitsThem)
{
    testing::TempFolder work;
    Raster raster;
    std::string error;
    ASSERT_TRUE(raster.open(paintedOverviews(work), RasterSettings(), error)) << error;
    EXPECT_TRUE(raster.bytes());
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    char* text = nullptr;
    utm.exportToWkt(&text);
    const std::string wkt = text;
    CPLFree(text);
    ASSERT_TRUE(raster.project(utm));

    struct Case {
        const char* name;
        double west, north, pixel; // the window of 16 x 16 pixels
        unsigned char red, blue;   // at its centre
        bool inside;               // its centre lies on the raster
    } cases[] = {
        {"full resolution", 500100.0, 5200200.0, 1.0, 255, 0, true},
        {"finer than 2x: still the full resolution", 500100.0, 5200200.0, 1.9, 255, 0, true},
        {"the 2x overview (as the original)", 500050.0, 5200200.0, 2.5, 255, 0, true},
        {"the 4x overview (painted)", 500010.0, 5200250.0, 4.0, 0, 255, true},
        {"east of the raster", 500300.0, 5200200.0, 1.0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const double geo[6] = {c.west, c.pixel, 0, c.north, 0, -c.pixel};
        std::vector<unsigned char> bytes, covered;
        ASSERT_TRUE(raster.warpBytes(wkt, geo, 16, 16, {1, 2, 3}, bytes, covered, error)) << c.name << ": " << error;
        ASSERT_EQ(bytes.size(), 3u * 256u);
        ASSERT_EQ(covered.size(), 256u);
        const std::size_t centre = 8 * 16 + 8;
        EXPECT_EQ(covered[centre], c.inside ? 255 : 0) << c.name;
        EXPECT_EQ(bytes[centre], c.red) << c.name;
        EXPECT_EQ(bytes[2 * 256 + centre], c.blue) << c.name;
        std::vector<float> floats;
        ASSERT_TRUE(raster.warp(wkt, geo, 16, 16, {1}, floats, error)) << c.name << ": " << error;
        if (c.inside)
            EXPECT_EQ(floats[centre], static_cast<float>(c.red)) << c.name;
        else
            EXPECT_TRUE(std::isnan(floats[centre])) << c.name;
        EXPECT_EQ(raster.overlaps(geo, 16, 16), c.inside) << c.name;
    }
    const double far[6] = {600000.0, 1.0, 0, 5300000.0, 0, -1.0};
    EXPECT_FALSE(raster.overlaps(far, 16, 16));
    RasterHandles::Local().clear();
}

TEST(RasterTest, MaskedPixelsAreNotCovered)
{
    // A grey RGB image of 64 x 64 pixels of 1 m whose mask hides its eastern half.
    testing::TempFolder work;
    const std::string path = work / "masked.tif";
    GDALDatasetH d = utmImage(path, 64);
    std::vector<unsigned char> plane(64 * 64, 128), mask(64 * 64);
    for (int b = 1; b <= 3; ++b)
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(d, b), GF_Write, 0, 0, 64, 64, plane.data(), 64, 64, GDT_Byte, 0, 0),
                  CE_None);
    ASSERT_EQ(GDALCreateDatasetMaskBand(d, GMF_PER_DATASET), CE_None);
    for (int k = 0; k < 64 * 64; ++k)
        mask[k] = k % 64 < 32 ? 255 : 0;
    ASSERT_EQ(GDALRasterIO(GDALGetMaskBand(GDALGetRasterBand(d, 1)), GF_Write, 0, 0, 64, 64, mask.data(), 64, 64,
                           GDT_Byte, 0, 0),
              CE_None);
    GDALClose(d);

    Raster raster;
    std::string error;
    ASSERT_TRUE(raster.open(path, RasterSettings(), error)) << error;
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    char* text = nullptr;
    utm.exportToWkt(&text);
    const std::string wkt = text;
    CPLFree(text);
    const double geo[6] = {500000.0, 1.0, 0, 5200064.0, 0, -1.0};
    std::vector<unsigned char> bytes, covered;
    ASSERT_TRUE(raster.warpBytes(wkt, geo, 64, 64, {1, 2, 3}, bytes, covered, error)) << error;
    EXPECT_EQ(covered[32 * 64 + 10], 255) << "west: shown";
    EXPECT_EQ(bytes[32 * 64 + 10], 128);
    EXPECT_EQ(covered[32 * 64 + 54], 0) << "east: masked";
    RasterHandles::Local().clear();
}

} // namespace
} // namespace tamov::import
