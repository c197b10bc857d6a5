// The home view and orbit that an import writes when no flight is given.

#include "Flight.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tamov::import {
namespace {

// A square area of tiles with its height field of ten cells a tile; height(x, y) gives the ground.
struct Area {
    ScenarioFrame frame;
    HeightField field;

    Area(int tiles, float tileSize, float (*height)(float, float))
    {
        frame.tileSize = tileSize;
        frame.rows = frame.cols = tiles;
        frame.groundQuads = 16;
        frame.fieldSize = static_cast<unsigned int>(tiles) * 10 + 1;
        const unsigned int n = frame.fieldSize;
        const float cell = frame.fieldCellX();
        std::vector<float> heights(static_cast<std::size_t>(n) * n);
        for (unsigned int j = 0; j < n; ++j)
            for (unsigned int i = 0; i < n; ++i)
                heights[static_cast<std::size_t>(j) * n + i] = height(i * cell, j * cell);
        field = HeightField(n, cell, cell, heights.data());
    }
    float highest() const
    {
        float top = -1e30f;
        for (unsigned int j = 0; j < field.size(); ++j)
            for (unsigned int i = 0; i < field.size(); ++i)
                top = std::max(top, field.queryCell(i, j));
        return top;
    }
};

float flat(float, float)
{
    return 200.0f;
}

// A mountain of 2500 m over a 300 m plain, 12 km east and 30 km north of the south-west corner.
float mountain(float x, float y)
{
    const float d = std::hypot(x - 12000.0f, y - 30000.0f);
    return 300.0f + 2500.0f * std::exp(-d * d / (2.0f * 3000.0f * 3000.0f));
}

// A hill of 400 m in the north-west of 12 km.
float hill(float x, float y)
{
    const float d = std::hypot(x - 3000.0f, y - 9000.0f);
    return 300.0f + 400.0f * std::exp(-d * d / (2.0f * 1000.0f * 1000.0f));
}

TEST(FlightTest, HomeViewAndOrbitStayWithinWhatTheViewerDraws)
{
    struct Case {
        const char* name;
        int tiles;
        float tileSize;
        float (*height)(float, float);
        std::vector<int> built; // tiles with buildings (row-major)
        glm::vec2 lookAt;       // where the view should look, within a tile's side
    } cases[] = {
        {"a small area: its middle", 4, 1000, flat, {}, {2000, 2000}},
        {"a small area with buildings aside: still its middle", 4, 1000, flat, {0}, {2000, 2000}},
        {"12 km with a hill aside, seen whole within sight: its middle", 12, 1000, hill, {}, {6000, 6000}},
        {"40 km with a mountain: the mountain", 40, 1000, mountain, {}, {12000, 30000}},
        {"40 km with a town: the town", 40, 1000, mountain, {5 * 40 + 33, 5 * 40 + 34, 6 * 40 + 33}, {33800, 5800}},
        {"40 km of plain: its middle", 40, 1000, flat, {}, {20000, 20000}},
        {"300 km with a mountain: the mountain", 60, 5000, mountain, {}, {12000, 30000}},
    };
    for (const Case& c : cases) {
        const Area area(c.tiles, c.tileSize, c.height);
        std::vector<bool> built(static_cast<std::size_t>(c.tiles * c.tiles), false);
        for (int t : c.built)
            built[static_cast<std::size_t>(t)] = true;
        glm::vec3 eye, lookAt;
        const ShowMotionSequence orbit = OrbitFlight(area.frame, area.field, area.highest(), built, eye, lookAt);
        EXPECT_LT(glm::length(glm::vec2(lookAt) - c.lookAt), 1000.0f)
            << c.name << ": looks at " << lookAt.x << ", " << lookAt.y;
        EXPECT_NEAR(lookAt.z, area.field.query(lookAt.x, lookAt.y), 0.01f) << c.name << ": at the ground";
        EXPECT_GT(eye.z, area.field.query(eye.x, eye.y) + 50.0f) << c.name;
        EXPECT_LT(eye.z - area.field.query(eye.x, eye.y), 0.5f * VisibleDistance) << c.name << ": no higher";
        EXPECT_LT(glm::distance(eye, lookAt), 0.7f * VisibleDistance) << c.name;
        ASSERT_EQ(orbit.shots.size(), 1u) << c.name;
        for (const CameraPosition& p : orbit.shots[0].samples) {
            EXPECT_EQ(p.lookAt, lookAt) << c.name;
            EXPECT_LT(glm::distance(p.eye, p.lookAt), 0.7f * VisibleDistance) << c.name;
            EXPECT_GT(p.eye.z, area.field.query(p.eye.x, p.eye.y) + 49.0f) << c.name;
        }
    }
}

} // namespace
} // namespace tamov::import
