/*
 * Plans the buildings and trees of one tile from the world seed. BuildingsOfTile visits the tile's
 * 2 x 2 blocks, adds the town hall to the tile that holds its block, and has planBlock split each
 * built block into a grid of lots whose insets and heights depend on the block's district.
 * TreesOfTile jitters a 12.5 m grid and keeps points by land use, distance to the river and nearby
 * structures. Each block and each tile draws from a DemoRandom stream keyed by its own coordinates
 * rather than from shared state. Feature IDs combine the tile index with the position in the
 * output vector.
 */
#include "TilePlan.h"

#include "DemoRandom.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tamov::demo {

namespace {

// Separate stream numbers keep the building and tree draws for the same coordinates apart.
enum : std::uint64_t { BuildingStream = 101, TreeStream = 102 };

// Distance from a block's border to its lots: half a street plus the sidewalk.
constexpr float BlockInset = DemoWorld::StreetHalfWidth + DemoWorld::SidewalkWidth;
constexpr float TwoPi = 6.28318530717958647692f;

// The lowest and highest ground under a footprint.
void groundRange(const DemoWorld& world, glm::vec2 min, glm::vec2 max, float& lowest, float& highest)
{
    // The sentinels let the first sample set both results.
    lowest = 1e30f;
    highest = -1e30f;
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 2; ++i) {
            const float h = world.ground(min.x + 0.5f * static_cast<float>(i) * (max.x - min.x),
                                         min.y + 0.5f * static_cast<float>(j) * (max.y - min.y));
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    }
}

enum class District { Houses, Offices, Towers };

void planBlock(const DemoWorld& world, int bx, int by, int tileIndex, std::vector<Building>& out)
{
    // Keyed by the block's coordinates, so a block's buildings come out the same whichever tile
    // plans it.
    DemoRandom rng = DemoRandom::For(DemoWorld::Seed, BuildingStream, static_cast<std::uint64_t>(bx),
                                     static_cast<std::uint64_t>(by));
    const glm::vec2 origin(static_cast<float>(bx) * DemoWorld::BlockSize,
                           static_cast<float>(by) * DemoWorld::BlockSize);
    const glm::vec2 centre = origin + glm::vec2(0.5f * DemoWorld::BlockSize);
    const float density = world.cityDensity(centre.x, centre.y);
    const float highRise = world.highRise(centre.x, centre.y);
    // Around the town hall the old town stays low, so that nothing hides it from the home view.
    const glm::vec2 hall = 0.5f * (world.townHall().min + world.townHall().max);
    // Blocks whose centre lies within 360 m of the town hall's centre count as old town.
    const bool oldTown = glm::length(centre - hall) < 360.0f;

    // Towers need highRise above 0.45 outside the old town; otherwise density above 0.62 makes
    // offices, which the old town may still get, with a lower cap.
    District district = District::Houses;
    if (highRise > 0.45f && !oldTown)
        district = District::Towers;
    else if (density > 0.62f)
        district = District::Offices;

    // Houses get 3 x 3 lots, towers 2 x 2 and offices 2 x 2 or 2 x 3; only office blocks draw the
    // extra number before the lots.
    int nx = 3, ny = 3;
    if (district == District::Towers) {
        nx = ny = 2;
    } else if (district == District::Offices) {
        nx = 2;
        ny = rng.chance(0.5) ? 2 : 3;
    }
    const float inner = DemoWorld::BlockSize - 2.0f * BlockInset;
    const glm::vec2 lot(inner / static_cast<float>(nx), inner / static_cast<float>(ny));
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            // Every lot draws the same numbers whether it is built or not.
            const bool empty = rng.chance(district == District::Towers ? 0.0 : 0.08);
            // Each side is inset by its own draw: 2 to 5 m for houses, 3.5 to 7 m otherwise.
            const float insetLo = district == District::Houses ? 2.0f : 3.5f;
            const float insetHi = district == District::Houses ? 5.0f : 7.0f;
            const float left = static_cast<float>(rng.range(insetLo, insetHi));
            const float right = static_cast<float>(rng.range(insetLo, insetHi));
            const float bottom = static_cast<float>(rng.range(insetLo, insetHi));
            const float top = static_cast<float>(rng.range(insetLo, insetHi));
            const double heightRoll = rng.uniform();
            const double crownRoll = rng.uniform();
            if (empty)
                continue;

            Building b;
            const glm::vec2 lotMin = origin + glm::vec2(BlockInset) +
                                     glm::vec2(lot.x * static_cast<float>(i), lot.y * static_cast<float>(j));
            b.min = lotMin + glm::vec2(left, bottom);
            b.max = lotMin + lot - glm::vec2(right, top);
            float lowest = 0.0f, highest = 0.0f;
            groundRange(world, b.min, b.max, lowest, highest);
            // The base is 0.5 m below the lowest sample, and heights are measured from the highest
            // one.
            b.base = lowest - 0.5f;
            switch (district) {
            case District::Houses:
                b.facade = Facade::House;
                b.roof = Roof::Hip;
                // Eaves are 6 to 10 m above the highest ground; the hip adds 0.35 of the shorter
                // side, for example 4.9 m on a 14 m wide footprint.
                b.eaves = highest + 6.0f + 4.0f * static_cast<float>(heightRoll);
                b.top = b.eaves + 0.35f * std::min(b.max.x - b.min.x, b.max.y - b.min.y);
                break;
            case District::Offices:
                b.facade = Facade::Office;
                b.roof = Roof::Flat;
                // 12 to 30 m of wall; in the old town the cap of 22 m applies to every roll above
                // about 0.556.
                b.eaves = highest + std::min(12.0f + 18.0f * static_cast<float>(heightRoll), oldTown ? 22.0f : 30.0f);
                b.top = b.eaves;
                break;
            case District::Towers:
                b.facade = Facade::Tower;
                b.roof = Roof::Flat;
                // 45 to 130 m, scaled by 0.5 + 0.5 * highRise, which exceeds 0.725 here; for
                // example, roll 0.5 with highRise 0.6 gives 87.5 * 0.8 = 70 m. Crown rolls below
                // 0.6 add 6 to 9.6 m, and the rest add none.
                b.eaves = highest + (45.0f + 85.0f * static_cast<float>(heightRoll)) * (0.5f + 0.5f * highRise);
                b.crown = crownRoll < 0.6 ? 6.0f + 6.0f * static_cast<float>(crownRoll) : 0.0f;
                b.top = b.eaves + b.crown;
                break;
            }
            // The index counts everything already in out, including the town hall and buildings
            // from earlier blocks of the tile.
            b.featureID = DemoWorld::BuildingFeature(tileIndex, static_cast<int>(out.size()));
            out.push_back(b);
        }
    }
}

} // namespace

std::vector<Building> BuildingsOfTile(const DemoWorld& world, int row, int col)
{
    std::vector<Building> out;
    const int tileIndex = world.tileIndex(row, col);
    const glm::ivec2 hall = world.townHallBlock();
    // Halving the hall's block coordinates gives its tile; it is pushed first, so it takes index 0
    // there.
    if (hall.x / 2 == col && hall.y / 2 == row)
        out.push_back(world.townHall());
    // A tile covers blocks 2 * col to 2 * col + 1 and 2 * row to 2 * row + 1.
    for (int by = 2 * row; by < 2 * row + 2; ++by)
        for (int bx = 2 * col; bx < 2 * col + 2; ++bx)
            if (world.blockRole(bx, by) == BlockRole::Built)
                planBlock(world, bx, by, tileIndex, out);
    return out;
}

std::vector<Tree> TreesOfTile(const DemoWorld& world, int row, int col)
{
    DemoRandom rng = DemoRandom::For(DemoWorld::Seed, TreeStream, static_cast<std::uint64_t>(row),
                                     static_cast<std::uint64_t>(col));
    const float x0 = static_cast<float>(col) * DemoWorld::TileSize;
    const float y0 = static_cast<float>(row) * DemoWorld::TileSize;
    // Trees must lie at least this far inside the tile, so the largest crown (radius times
    // MaxScale) stays within it with 0.3 m to spare.
    const float margin = TreeShape::CrownRadius * TreeShape::MaxScale + 0.3f;
    const float step = 12.5f;
    const int steps = static_cast<int>(DemoWorld::TileSize / step);
    const float riverEdge = DemoWorld::RiverHalfWidth + 8.0f;

    std::vector<Tree> out;
    for (int gy = 0; gy < steps; ++gy) {
        for (int gx = 0; gx < steps; ++gx) {
            // All five numbers are drawn before any test, so a rejected point does not change the
            // draws of the points after it.
            const float x = x0 + (static_cast<float>(gx) + 0.5f) * step + static_cast<float>(rng.range(-4.5, 4.5));
            const float y = y0 + (static_cast<float>(gy) + 0.5f) * step + static_cast<float>(rng.range(-4.5, 4.5));
            const double roll = rng.uniform();
            const float angle = static_cast<float>(rng.range(0.0, TwoPi));
            const float scale = static_cast<float>(rng.range(0.8, TreeShape::MaxScale));
            // At most 255 trees are kept per tile; once that many are kept, the remaining points
            // are still drawn but skipped.
            if (out.size() >= 255 || x < x0 + margin || y < y0 + margin || x > x0 + DemoWorld::TileSize - margin ||
                y > y0 + DemoWorld::TileSize - margin)
                continue;
            const float river = world.riverDistance(x, y);
            if (river < riverEdge || world.nearStructure(x, y, 6.0f))
                continue;
            // Cell coordinates; dividing them by 8 gives the block coordinates that blockRole
            // takes.
            const int cx = static_cast<int>(x / DemoWorld::CellSize), cy = static_cast<int>(y / DemoWorld::CellSize);
            double probability = 0.0;
            // Forest keeps 75% of points, park meadow 45%, meadow within RiverHalfWidth + 1.4 bank
            // widths of the river 30%, other meadow 3%, and every other use none.
            switch (world.landUse(cx, cy)) {
            case LandUse::Forest: probability = 0.75; break;
            case LandUse::Meadow:
                if (world.blockRole(cx / 8, cy / 8) == BlockRole::Park)
                    probability = 0.45;
                else if (river < DemoWorld::RiverHalfWidth + 1.4f * DemoWorld::BankWidth)
                    probability = 0.3;
                else
                    probability = 0.03;
                break;
            default: break;
            }
            if (roll >= probability)
                continue;
            Tree t;
            // The foot is set 0.3 m below the ground.
            t.position = glm::vec3(x, y, world.ground(x, y) - 0.3f);
            t.angle = angle;
            t.scale = scale;
            t.featureID = DemoWorld::TreeFeature(world.tileIndex(row, col), static_cast<int>(out.size()));
            out.push_back(t);
        }
    }
    return out;
}

} // namespace tamov::demo
