// What the viewer shows of imports of small fixtures made here, drawn through the native host.

#include "Flight.h"
#include "ImportScenario.h"
#include "ImportTestSupport.h"
#include "RenderJob.h"

#include "core/base/Logger.h"
#include "core/camera/HeightField.h"
#include "core/scenario/ScenarioInfo.h"
#include "egl/KeepDriverLoaded.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>
#include <sstream>

namespace tamov::import {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr double West = 500000.0, North = 5200000.0;

// Imagery of size x size pixels of metres each from (West, North) in UTM 32N, in colour(x, y) of
// the pixel's centre (metres east and south of the corner; red, green, blue from 0 to 1).
template <typename Colour>
bool writeImagery(const std::string& path, int size, double metres, Colour colour)
{
    const std::size_t plane = static_cast<std::size_t>(size) * size;
    std::vector<float> cells(3 * plane);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const glm::vec3 rgb = colour((c + 0.5) * metres, (r + 0.5) * metres);
            for (int b = 0; b < 3; ++b)
                cells[b * plane + static_cast<std::size_t>(r) * size + c] = rgb[b];
        }
    return testing::WriteGeoTiff(path, size, size, West, North, metres, 32632, cells, 3);
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    glm::ivec3 at(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// Renders folder's home view, or the view of camera (eye, look-at), into a picture.
Picture render(const std::string& folder, int width, int height, const std::vector<float>& camera = {})
{
    render::RenderOptions options;
    options.scenario = folder;
    options.out = folder + ".png";
    options.width = width;
    options.height = height;
    if (!camera.empty())
        options.camera = camera;
    std::ostringstream said, logged;
    EXPECT_EQ(render::RunRender(options, said, logged), render::Rendered) << said.str() << logged.str();
    Picture p;
    int channels = 0;
    unsigned char* pixels = stbi_load(options.out.c_str(), &p.width, &p.height, &channels, 3);
    if (pixels) {
        p.rgb.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height * 3);
        stbi_image_free(pixels);
    }
    return p;
}

TEST(ImportRenderTest, HomeViewOfALargeMountainAreaShowsItsGround)
{
    TempFolder work;
    // 40 km square of 200 m cells: a plain at 300 m with a mountain of 2500 m in the north-west,
    // under red imagery (the sky and the haze have no such colour).
    constexpr int Cells = 200;
    constexpr double Size = 200.0;
    std::vector<float> heights(Cells * Cells);
    for (int r = 0; r < Cells; ++r)
        for (int c = 0; c < Cells; ++c) {
            const double d = std::hypot((c + 0.5) * Size - 12000.0, (r + 0.5) * Size - 10000.0);
            heights[r * Cells + c] = static_cast<float>(300.0 + 2500.0 * std::exp(-d * d / (2.0 * 3000.0 * 3000.0)));
        }
    ASSERT_TRUE(testing::WriteGeoTiff(work / "dem.tif", Cells, Cells, West, North, Size, 32632, heights));
    ASSERT_TRUE(
        writeImagery(work / "photo.tif", Cells, Size, [](double, double) { return glm::vec3(0.8f, 0.1f, 0.1f); }));
    ImportOptions o;
    o.folder = work / "mountain";
    o.dems = {work / "dem.tif"};
    o.imagery = {work / "photo.tif"};
    o.tileSize = 5000.0;
    o.quiet = true;
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;

    ScenarioInfo info;
    const std::string description = testing::ReadText(fs::path(o.folder) / "scenario.json");
    ASSERT_TRUE(info.read(description.data(), static_cast<unsigned int>(description.size()), Logger::Standard()));
    glm::vec3 origin, eye, lookAt;
    ASSERT_TRUE(info.getOrigin(origin) && info.getHomeCamPosition(eye) && info.getHomeCamLookAt(lookAt));
    HeightField field;
    ASSERT_TRUE(field.fromFile((fs::path(o.folder) / "data" / info.getRevGuid() / "hf.grd").string().c_str()));
    EXPECT_LT(eye.z - field.query(eye.x, eye.y), 0.5f * VisibleDistance);
    EXPECT_LT(glm::distance(eye, lookAt), 0.7f * VisibleDistance);
    const glm::vec2 peak(static_cast<float>(West + 12000.0 - origin.x), static_cast<float>(North - 10000.0 - origin.y));
    EXPECT_LT(glm::distance(glm::vec2(lookAt), peak), 2000.0f) << "looks at the mountain";

    const Picture home = render(o.folder, 160, 90);
    ASSERT_EQ(home.width, 160);
    int ground = 0;
    for (int y = 0; y < home.height; ++y)
        for (int x = 0; x < home.width; ++x) {
            const glm::ivec3 c = home.at(x, y);
            ground += c.r > 2 * c.g && c.r > 2 * c.b;
        }
    EXPECT_GT(ground, home.width * home.height / 3) << "pixels of the red ground";
}

TEST(ImportRenderTest, NoLineAlongATileBorder)
{
    TempFolder work;
    // 1 km of 10 m pixels, tiles of 250 m: blue west of 125 m, green east of it. The first tile
    // column's western edge is blue, its eastern edge green like all beyond: a texture repeated
    // or misplaced by a texel would draw a bluish line along the border at 250 m.
    ASSERT_TRUE(writeImagery(work / "photo.tif", 100, 10.0, [](double x, double) {
        return x < 125.0 ? glm::vec3(0.1f, 0.2f, 0.9f) : glm::vec3(0.1f, 0.8f, 0.2f);
    }));
    ImportOptions o;
    o.folder = work / "border";
    o.imagery = {work / "photo.tif"};
    o.tileSize = 250.0;
    o.quiet = true;
    ImportSummary summary;
    std::string error;
    ASSERT_TRUE(ImportScenario(o, summary, error)) << error;
    ASSERT_GE(summary.cols, 4);

    // Straight down onto the border, 120 m above the ground: it runs down the middle column.
    const Picture view = render(o.folder, 160, 120, {250.0f, 625.0f, 120.0f, 250.0f, 625.01f, 0.0f});
    ASSERT_EQ(view.width, 160);
    const int middle = view.width / 2;
    const glm::ivec3 green = view.at(middle, view.height / 2);
    EXPECT_GT(green.g, 2 * green.b) << "the green east of the colour boundary";
    int off = 0;
    for (int y = 5; y < view.height - 5; ++y)
        for (int x = middle - 3; x <= middle + 3; ++x) {
            const glm::ivec3 d = glm::abs(view.at(x, y) - view.at(x < middle ? x - 12 : x + 12, y));
            off += std::max(d.r, std::max(d.g, d.b)) > 12;
        }
    EXPECT_EQ(off, 0) << "pixels along the border unlike their neighbours";
}

} // namespace
} // namespace tamov::import
