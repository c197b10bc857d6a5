#include "OpenRasters.h"

#include "ImportTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tamov::import {

// Rasters keep the order they were given in, and a failure names the first bad file in that order,
// on any number of threads.
TEST(OpenRastersTest, OrderAndFirstErrorDoNotDependOnThreads)
{
    testing::TempFolder work;
    testing::RasterFile file;
    file.width = file.height = 8;
    const double geo[6] = {500000.0, 10.0, 0, 5200000.0, 0, -10.0};
    std::copy(geo, geo + 6, file.geo);
    file.srs = "EPSG:32632";
    std::vector<InputFile> good, bad;
    for (int i = 0; i < 12; ++i) {
        const std::string path = work / ("dem" + std::to_string(i) + ".tif");
        file.unit = i == 9 ? "furlong" : "m";
        ASSERT_TRUE(file.write(path, std::vector<double>(64, i)));
        if (i != 9)
            good.push_back(InputFile{path, {}});
        bad.push_back(InputFile{path, {}});
    }
    std::ofstream(work / "text.tif") << "not a raster";
    bad.push_back(InputFile{work / "text.tif", {}});
    bad.push_back(InputFile{work / "missing.tif", {}});
    for (unsigned int jobs : {1u, 2u, 5u}) {
        std::vector<Raster> rasters;
        std::string error;
        ASSERT_TRUE(OpenRasters(good, RasterSettings(), true, jobs, rasters, error)) << error;
        ASSERT_EQ(rasters.size(), good.size());
        for (std::size_t i = 0; i < good.size(); ++i)
            EXPECT_EQ(rasters[i].path(), good[i].path) << jobs;

        rasters.clear();
        EXPECT_FALSE(OpenRasters(bad, RasterSettings(), true, jobs, rasters, error));
        EXPECT_NE(error.find("dem9.tif: its heights are in the unknown unit \"furlong\""), std::string::npos)
            << jobs << ": " << error;
        EXPECT_TRUE(rasters.empty());
        // As imagery, the unit does not count: the file that is no raster comes first.
        EXPECT_FALSE(OpenRasters(bad, RasterSettings(), false, jobs, rasters, error));
        EXPECT_NE(error.find("text.tif"), std::string::npos) << jobs << ": " << error;
    }
}

} // namespace tamov::import
