// Inputs as people have them: files, folders, lists, each with a coordinate system of its own.

#include "Inputs.h"
#include "ImportTestSupport.h"

#include <gtest/gtest.h>

#include <ogrsf_frmts.h>

namespace tamov::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Creates any missing parents and writes one byte, so the path exists as a regular file. Returns
// the path for use in expected values.
std::string touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path.string();
}

// A shapefile of one square in folder (OGR reads such a folder as one source).
void shapefile(const fs::path& folder)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    // Given a path without ".shp", the shapefile driver makes a folder, and each layer becomes a
    // shapefile inside it.
    GDALDataset* d = driver->Create(folder.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    ASSERT_NE(d, nullptr);
    OGRLayer* layer = d->CreateLayer("houses", nullptr, wkbPolygon, nullptr);
    OGRFeature f(layer->GetLayerDefn());
    OGRGeometry* g = nullptr;
    // createFromWkt allocates the geometry, and SetGeometryDirectly hands ownership to the
    // feature.
    OGRGeometryFactory::createFromWkt("POLYGON((0 0,1 0,1 1,0 1,0 0))", nullptr, &g);
    f.SetGeometryDirectly(g);
    EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    // Closing flushes the layer to disk before ResolveInputs opens the folder.
    GDALClose(d);
}

TEST(ResolveInputsTest, FilesFoldersListsAndSystems)
{
    TempFolder work;
    const fs::path ortho = work.path() / "ortho";
    // Tiles with their side files, named out of order.
    for (const char* name : {"b.tif", "a.TIF", "c.asc", "a.tfw", "a.aux.xml", "a.tif.ovr", "c.prj", "readme.pdf"})
        touch(ortho / name);
    // An empty subfolder that GDAL cannot read as a raster, so listing ortho skips it, and
    // resolving it directly is refused.
    fs::create_directories(ortho / "empty");
    touch(work.path() / "lists" / "d.tif");
    // Covers a comment line, a padded entry, a blank line, an absolute path with its own system,
    // and a relative folder with a system.
    std::ofstream(work.path() / "lists" / "tiles.txt") << "# the delivery\n"
                                                       << "  d.tif  \n\n"
                                                       << (ortho / "b.tif").string() << "@EPSG:31287\n"
                                                       << "../ortho@EPSG:25832\n";
    // An EPSG code that ReferenceSystem rejects, reached through a list.
    std::ofstream(work.path() / "lists" / "bad.lst") << "d.tif@EPSG:999999\n";
    std::ofstream(work.path() / "lists" / "none.txt") << "# nothing\n";
    shapefile(work.path() / "shapes");
    // Exists on disk, so the "@" in its name must not be taken as a system suffix.
    const std::string named = touch(work.path() / "odd@name.tif");

    struct Expected {
        std::string path;
        std::string crs;
        bool overrides;
    };
    // Expected folder entries are joined with "/", and list entries keep "lists/../ortho"
    // unnormalised, just as the resolver builds them.
    const std::string at = (work.path() / "ortho").string();
    struct Case {
        const char* name;
        std::vector<std::string> values;
        InputKind kind;
        std::vector<Expected> files;
        const char* error; // part of the message when refused
    } cases[] = {
        {"files as given, --crs for those without one",
         {work / "x.tif", work / "y.tif"},
         InputKind::Raster,
         {{work / "x.tif", "EPSG:32632", false}, {work / "y.tif", "EPSG:32632", false}},
         nullptr},
        {"a folder: its rasters by name, no side files",
         {at},
         InputKind::Raster,
         {{at + "/a.TIF", "EPSG:32632", false},
          {at + "/b.tif", "EPSG:32632", false},
          {at + "/c.asc", "EPSG:32632", false}},
         nullptr},
        {"a folder with a system",
         {at + "@EPSG:31287"},
         InputKind::Raster,
         {{at + "/a.TIF", "EPSG:31287", true},
          {at + "/b.tif", "EPSG:31287", true},
          {at + "/c.asc", "EPSG:31287", true}},
         nullptr},
        {"a list: relative to itself, comments, systems, a folder",
         {work / "lists/tiles.txt"},
         InputKind::Raster,
         {{work / "lists/d.tif", "EPSG:32632", false},
          {at + "/b.tif", "EPSG:31287", true},
          {work / "lists/../ortho/a.TIF", "EPSG:25832", true},
          {work / "lists/../ortho/b.tif", "EPSG:25832", true},
          {work / "lists/../ortho/c.asc", "EPSG:25832", true}},
         nullptr},
        {"a name with an @ that exists", {named}, InputKind::Raster, {{named, "EPSG:32632", false}}, nullptr},
        {"a folder that is one vector source",
         {work / "shapes"},
         InputKind::Vector,
         {{work / "shapes", "EPSG:32632", false}},
         nullptr},
        {"a folder without files of the kind", {at + "/empty"}, InputKind::Raster, {}, "without raster files"},
        {"a folder without vectors", {at}, InputKind::Vector, {}, "without vector files"},
        {"a list with an unknown system", {work / "lists/bad.lst"}, InputKind::Raster, {}, "EPSG:999999 is not"},
        {"a list without files", {work / "lists/none.txt"}, InputKind::Raster, {}, "a list without files"},
    };
    // Every case resolves with --crs EPSG:32632, which files without their own system must receive
    // with overrides false.
    for (const Case& c : cases) {
        std::vector<InputFile> files;
        std::string error;
        const bool resolved = ResolveInputs(c.values, "EPSG:32632", c.kind, files, error);
        // Refusals are checked only by a substring of the message; files is not examined for them.
        if (c.error) {
            EXPECT_FALSE(resolved) << c.name;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
            continue;
        }
        ASSERT_TRUE(resolved) << c.name << ": " << error;
        // ASSERT ends the whole test on a count mismatch, so the per-file checks below never index
        // out of range.
        ASSERT_EQ(files.size(), c.files.size()) << c.name;
        for (std::size_t k = 0; k < files.size(); ++k) {
            EXPECT_EQ(files[k].path, c.files[k].path) << c.name;
            EXPECT_EQ(files[k].system.crs, c.files[k].crs) << c.name << ": " << files[k].path;
            EXPECT_EQ(files[k].system.overrides, c.files[k].overrides) << c.name << ": " << files[k].path;
        }
    }
}

} // namespace
} // namespace tamov::import
