/*
 * Lays out a seeded demo world: river, roads, city blocks, landmarks, terrain heights, a bridge,
 * the town hall and points of interest, all from fixed formulas plus noise and hashes keyed by
 * Seed and a purpose number. The constructor runs one fixed sequence: it picks the road line and
 * bridge span, assigns block roles, samples the height field, then places the bridge, landmarks,
 * town hall, points of interest and home view. The sequence matters because analyticHeight reads
 * the TV hill and city centres set by planBlocks, and every later step samples ground. Queries
 * such as landUse, blockRole and nearStructure read the stored plan afterwards.
 */
#include "DemoWorld.h"

#include "DemoRandom.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tamov::demo {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Purposes of the random streams and noise fields.
enum : std::uint64_t { HillNoise = 1, DetailNoise, ForestNoise, ParkChoice, FieldChoice };

// Hermite ease from 0 at edge0 to 1 at edge1, clamped outside, e.g. x halfway gives t = 0.5 and
// 0.5.
double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Unnormalised Gaussian: 1 at distance 0, about 0.61 at distance spread, so spread acts as the
// radius of influence.
double gauss(double dx, double dy, double spread)
{
    return std::exp(-(dx * dx + dy * dy) / (2.0 * spread * spread));
}

// Distance of x to the nearest multiple of step.
float distanceToGrid(float x, float step)
{
    // For a positive x, e.g. x = 70 and step = 50, r = 20 and the result is min(20, 30) = 20.
    const float r = std::fmod(x, step);
    return std::min(r, step - r);
}

} // namespace

std::uint64_t DemoWorld::BuildingFeature(int tileIndex, int k)
{
    // tileIndex * 256 + k keeps the IDs of different tiles apart while k stays in 0..255, e.g.
    // tile 2 and k 5 give 1000517; the tree base is 2000000 higher, so the two ranges do not meet
    // while tileIndex * 256 + k is below 2000000.
    return 1000000u + static_cast<std::uint64_t>(tileIndex) * 256u + static_cast<std::uint64_t>(k);
}

std::uint64_t DemoWorld::TreeFeature(int tileIndex, int k)
{
    return 3000000u + static_cast<std::uint64_t>(tileIndex) * 256u + static_cast<std::uint64_t>(k);
}

DemoWorld::DemoWorld(DemoSize size) : m_size(size), m_tiles(size == DemoSize::Small ? 8 : 64)
{
    // The world is square, m_extent on each side; each cityCentre holds x, y and the Gaussian
    // spread in z.
    m_extent = static_cast<float>(m_tiles) * TileSize;
    const float e = m_extent;
    if (size == DemoSize::Small) {
        m_cityCentres = {{0.56f * e, 0.46f * e, 0.30f * e}};
        m_highRiseSpread = 150.0f;
    } else {
        // One city and five towns around it.
        m_cityCentres = {{0.56f * e, 0.46f * e, 0.20f * e},  {0.18f * e, 0.20f * e, 0.035f * e},
                         {0.82f * e, 0.18f * e, 0.035f * e}, {0.80f * e, 0.82f * e, 0.04f * e},
                         {0.20f * e, 0.86f * e, 0.03f * e},  {0.55f * e, 0.90f * e, 0.03f * e}};
        m_highRiseSpread = 0.03f * e;
    }

    // The main road crosses the river inside a tile, at a block boundary that is no tile boundary,
    // where the bridge fits into one tile column: the nearest such line to 45 % of the way north.
    const float halfSpan = RiverHalfWidth + BankWidth + 5.0f;
    float bestFit = -1.0f;
    float bestScore = 1e30f;
    // Only odd multiples of BlockSize are candidates, and only those between 25 % and 75 % of the
    // extent are scored.
    for (int k = 1; k < 2 * m_tiles; k += 2) {
        const float y = static_cast<float>(k) * BlockSize;
        if (y < 0.25f * e || y > 0.75f * e)
            continue;
        const float fit = distanceToGrid(riverX(y), TileSize);
        // Any line whose river crossing lies at least halfSpan + 5 from a tile boundary scores
        // below any line without that room, because the others add about 1e6; among those others,
        // more room scores lower.
        const float score = std::fabs(y - 0.45f * e) + (fit >= halfSpan + 5.0f ? 0.0f : 1e6f - fit);
        if (score < bestScore) {
            bestScore = score;
            bestFit = fit;
            m_roadY = y;
        }
    }
    // Capping the half span at bestFit - 5 keeps both bridge ends at least 5 m inside the tile
    // that holds the river crossing.
    m_bridge.span = 2.0f * std::min(halfSpan, bestFit - 5.0f);

    // planBlocks runs before the heights are sampled, because analyticHeight reads m_tvHill and
    // the block plan fixes it.
    planBlocks();

    const unsigned int n = HeightFieldSize;
    // Dividing by n - 1 puts the first and last samples exactly on 0 and m_extent; samples are
    // stored row by row, i + n * j.
    const float cell = e / static_cast<float>(n - 1);
    std::vector<float> heights(static_cast<size_t>(n) * n);
    for (unsigned int j = 0; j < n; ++j)
        for (unsigned int i = 0; i < n; ++i)
            heights[i + static_cast<size_t>(n) * j] = analyticHeight(static_cast<float>(i) * cell,
                                                                     static_cast<float>(j) * cell);
    m_heightField = HeightField(n, cell, cell, heights.data());

    // The steps from here on sample ground, so they run only after the height field is filled.
    planBridge();
    planLandmarks();
    planTownHall();
    planPointsOfInterest();

    // From the south-east over the city centre: the town hall in the middle, the river valley and
    // the hills behind it, the sky above them.
    m_homeLookAt = townHallRoof();
    // +x is east and -y south here, so the eye sits about 532 m from the town hall roof, to the
    // south-east and above.
    m_homeEye = m_homeLookAt + glm::vec3(420.0f, -250.0f, 210.0f);
}

float DemoWorld::riverX(float y) const
{
    // The centre line swings around 0.32 of the extent with a combined amplitude of 0.065, so it
    // stays between 0.255 and 0.385 of m_extent.
    const double u = static_cast<double>(y) / m_extent;
    return static_cast<float>(
        m_extent * (0.32 + 0.05 * std::sin(2.0 * Pi * 1.1 * u + 0.4) + 0.015 * std::sin(2.0 * Pi * 2.7 * u + 1.3)));
}

float DemoWorld::riverDistance(float x, float y) const
{
    const double u = static_cast<double>(y) / m_extent;
    // Derivative of riverX / m_extent with respect to u, which equals dx/dy because x and y share
    // the same scale.
    const double slope = 0.05 * 2.0 * Pi * 1.1 * std::cos(2.0 * Pi * 1.1 * u + 0.4) +
                         0.015 * 2.0 * Pi * 2.7 * std::cos(2.0 * Pi * 2.7 * u + 1.3);
    // Dividing the horizontal gap by sqrt(1 + slope²) approximates the perpendicular distance to a
    // locally straight centre line.
    return static_cast<float>(std::fabs(x - riverX(y)) / std::sqrt(1.0 + slope * slope));
}

float DemoWorld::waterLevel(float y) const
{
    // Falls linearly from 12 at the south edge to 9 at the north edge.
    return 12.0f - 3.0f * y / m_extent;
}

float DemoWorld::cityDensity(float x, float y) const
{
    double density = 0.0;
    // Taking the maximum rather than the sum keeps the density within 0..1 even where towns
    // overlap.
    for (const glm::vec3& c : m_cityCentres)
        density = std::max(density, gauss(x - c.x, y - c.y, c.z));
    return static_cast<float>(density);
}

float DemoWorld::highRise(float x, float y) const
{
    return static_cast<float>(gauss(x - m_highRiseCentre.x, y - m_highRiseCentre.y, m_highRiseSpread));
}

float DemoWorld::forest(float x, float y) const
{
    return static_cast<float>(Fbm(Seed + ForestNoise, x / 520.0, y / 520.0, 3));
}

float DemoWorld::analyticHeight(float x, float y) const
{
    double hills = Fbm(Seed + HillNoise, x / 850.0, y / 850.0, 4);
    // Noise is first shaped by smoothstep into hills up to 45 m, then 4 m of finer detail is
    // added.
    hills = 45.0 * smoothstep(0.3, 0.75, hills) + 4.0 * Fbm(Seed + DetailNoise, x / 180.0, y / 180.0, 3);
    // Towns are built on gentle ground.
    const double flat = std::clamp(1.6 * cityDensity(x, y), 0.0, 1.0);
    double land = 20.0 + hills * (1.0 - 0.85 * flat);
    land += 38.0 * gauss(x - m_tvHill.x, y - m_tvHill.y, 170.0);
    const double bed = waterLevel(y) - 3.0;
    // t is 0 within half the river's width, giving the river bed, and 1 beyond the bank, giving
    // the full land height.
    const double t = smoothstep(0.5 * RiverHalfWidth, RiverHalfWidth + BankWidth, riverDistance(x, y));
    return static_cast<float>(bed + (land - bed) * t);
}

glm::vec3 DemoWorld::groundNormal(float x, float y) const
{
    const float d = 2.0f;
    // Central differences over 4 m; (-hx, -hy, 2d) is (-dh/dx, -dh/dy, 1) scaled by 2d, so
    // normalising it yields the surface normal.
    const float hx = ground(x + d, y) - ground(x - d, y);
    const float hy = ground(x, y + d) - ground(x, y - d);
    return glm::normalize(glm::vec3(-hx, -hy, 2.0f * d));
}

glm::vec2 DemoWorld::blockCentre(int bx, int by) const
{
    return glm::vec2((static_cast<float>(bx) + 0.5f) * BlockSize, (static_cast<float>(by) + 0.5f) * BlockSize);
}

bool DemoWorld::urbanBlock(int bx, int by) const
{
    if (bx < 0 || by < 0 || bx >= blocks() || by >= blocks())
        return false;
    const glm::vec2 c = blockCentre(bx, by);
    // 0.35 on the Gaussian means a block centre within about 1.45 spreads of a city centre.
    if (cityDensity(c.x, c.y) < 0.35f)
        return false;
    for (int corner = 0; corner < 4; ++corner) {
        const float x = static_cast<float>(bx + (corner & 1)) * BlockSize;
        const float y = static_cast<float>(by + (corner >> 1)) * BlockSize;
        // All four block corners must keep clear of the river and its banks plus 5 m; otherwise
        // the block stays rural.
        if (riverDistance(x, y) < RiverHalfWidth + BankWidth + 5.0f)
            return false;
    }
    return true;
}

void DemoWorld::planBlocks()
{
    const int b = blocks();
    m_blockRoles.assign(static_cast<size_t>(b) * b, BlockRole::Rural);
    for (int by = 0; by < b; ++by) {
        for (int bx = 0; bx < b; ++bx) {
            if (!urbanBlock(bx, by))
                continue;
            // About one urban block in eleven becomes a park, decided by a hash of the seed, the
            // purpose and the block coordinates, so the choice repeats for every run.
            const bool park = Mix(Seed ^ (ParkChoice << 40) ^ (static_cast<std::uint64_t>(bx) << 20) ^
                                  static_cast<std::uint64_t>(by)) %
                                  11 ==
                              0;
            m_blockRoles[static_cast<size_t>(by) * b + bx] = park ? BlockRole::Park : BlockRole::Built;
        }
    }
    // role has no range check, unlike blockRole; callers pass coordinates known to lie inside the
    // grid.
    auto role = [&](int bx, int by) -> BlockRole& { return m_blockRoles[static_cast<size_t>(by) * b + bx]; };
    // Strict < keeps the first accepted block in row-major order on ties; (-1, -1) is returned
    // when no block is accepted.
    auto nearest = [&](glm::vec2 target, auto accept) {
        glm::ivec2 best(-1);
        float bestDistance = 1e30f;
        for (int by = 0; by < b; ++by) {
            for (int bx = 0; bx < b; ++bx) {
                const float d = glm::length(blockCentre(bx, by) - target);
                if (d < bestDistance && accept(bx, by)) {
                    bestDistance = d;
                    best = glm::ivec2(bx, by);
                }
            }
        }
        return best;
    };

    // The old town: the town hall with a plaza south-west of it (towards the home view), a park east
    // and the cathedral north of it.
    const glm::vec2 oldTown(m_cityCentres[0].x, m_cityCentres[0].y);
    // The town hall block needs itself and the five neighbours given roles below to be urban.
    m_townHallBlock = nearest(oldTown, [&](int bx, int by) {
        return urbanBlock(bx, by) && urbanBlock(bx - 1, by - 1) && urbanBlock(bx + 1, by) && urbanBlock(bx, by + 1) &&
               urbanBlock(bx - 1, by) && urbanBlock(bx, by - 1);
    });
    const glm::ivec2 t = m_townHallBlock;
    role(t.x, t.y) = BlockRole::TownHall;
    role(t.x - 1, t.y - 1) = BlockRole::Plaza;
    role(t.x - 1, t.y) = BlockRole::Built;
    role(t.x, t.y - 1) = BlockRole::Built;
    // The east and north neighbours get their roles without a further check.
    role(t.x + 1, t.y) = BlockRole::Park;
    role(t.x, t.y + 1) = BlockRole::Landmark; // cathedral

    // The high-rise district lies north-east of the old town, behind the town hall seen from home.
    const float offset = m_size == DemoSize::Small ? 340.0f : 0.05f * m_extent;
    m_highRiseCentre = oldTown + glm::vec2(offset, offset);
    const glm::ivec2 tower = nearest(m_highRiseCentre,
                                     [&](int bx, int by) { return role(bx, by) == BlockRole::Built; });
    role(tower.x, tower.y) = BlockRole::Landmark;
    // The high-rise centre snaps to the chosen block's centre, so highRise peaks at the
    // Rivertower.
    m_highRiseCentre = blockCentre(tower.x, tower.y);

    // The television tower stands on a hill west of the river, out in the country.
    const glm::vec2 hill(0.14f * m_extent, 0.80f * m_extent);
    const glm::ivec2 tv = nearest(hill, [&](int bx, int by) {
        const glm::vec2 c = blockCentre(bx, by);
        // The hill block must be rural, more than 300 m from the river and more than two blocks
        // from the road line.
        return role(bx, by) == BlockRole::Rural && riverDistance(c.x, c.y) > 300.0f &&
               std::fabs(c.y - m_roadY) > 2.0f * BlockSize;
    });
    role(tv.x, tv.y) = BlockRole::Landmark;
    m_tvHill = blockCentre(tv.x, tv.y);

    // The order TV tower, cathedral, Rivertower is relied on by planPointsOfInterest, which reads
    // them by index; base heights stay 0 until planLandmarks fills them.
    m_landmarks = {
        {LandmarkKind::TvTower, "Television tower", glm::vec3(m_tvHill, 0.0f), 210.0f, 101},
        {LandmarkKind::Cathedral, "Cathedral", glm::vec3(blockCentre(t.x, t.y + 1), 0.0f), 85.0f, 102},
        {LandmarkKind::Rivertower, "Rivertower", glm::vec3(m_highRiseCentre, 0.0f), 190.0f, 103},
    };
}

BlockRole DemoWorld::blockRole(int bx, int by) const
{
    const int b = blocks();
    if (bx < 0 || by < 0 || bx >= b || by >= b)
        return BlockRole::Rural;
    return m_blockRoles[static_cast<size_t>(by) * b + bx];
}

LandUse DemoWorld::landUse(int cx, int cy) const
{
    if (cx < 0 || cy < 0 || cx >= cells() || cy >= cells())
        return LandUse::Meadow;
    // Each block is 8 by 8 cells.
    const int bx = cx / 8, by = cy / 8;
    const BlockRole role = blockRole(bx, by);
    const bool urban = urbanBlock(bx, by);
    if (role == BlockRole::Park) {
        const int ix = cx % 8, iy = cy % 8;
        // A park is ringed by one cell of street on every side, with meadow inside.
        return ix == 0 || iy == 0 || ix == 7 || iy == 7 ? LandUse::Street : LandUse::Meadow;
    }
    // Blocks with a non-rural role that fail urbanBlock, such as the TV tower's, fall through to
    // the rural rules below.
    if (role != BlockRole::Rural && urban)
        return LandUse::Street;

    const float x = (static_cast<float>(cx) + 0.5f) * CellSize;
    const float y = (static_cast<float>(cy) + 0.5f) * CellSize;
    const float bridgeHalf = 0.5f * m_bridge.span;
    // Road cells lie within one cell of the road line and stop two cells inside the bridge span,
    // so road and bridge overlap.
    if (std::fabs(y - m_roadY) < CellSize && std::fabs(x - riverX(m_roadY)) > bridgeHalf - 2.0f * CellSize)
        return LandUse::Road;
    if (riverDistance(x, y) < RiverHalfWidth + 1.5f * BankWidth)
        return LandUse::Meadow;
    if (forest(x, y) > 0.6f)
        return LandUse::Forest;
    // Fields of 8 x 4 cells, in rows that are staggered.
    const int fx = (cx + 4 * ((cy / 4) & 1)) / 8, fy = cy / 4;
    switch (Mix(Seed ^ (FieldChoice << 40) ^ (static_cast<std::uint64_t>(fx) << 20) ^ static_cast<std::uint64_t>(fy)) %
            3) {
    case 0: return LandUse::FieldA;
    case 1: return LandUse::FieldB;
    default: return LandUse::FieldC;
    }
}

void DemoWorld::planBridge()
{
    const float x = riverX(m_roadY);
    m_bridge.position = glm::vec3(x, m_roadY, ground(x, m_roadY));
    m_bridge.width = 14.0f;
    const float half = 0.5f * m_bridge.span;
    const float ends = std::max(ground(x - half, m_roadY), ground(x + half, m_roadY));
    // deck is relative to the ground at the river centre: 0.6 m above the higher of the two ends.
    m_bridge.deck = ends + 0.6f - m_bridge.position.z;
    m_bridge.featureID = 201;
}

void DemoWorld::planLandmarks()
{
    for (Landmark& l : m_landmarks)
        l.base.z = ground(l.base.x, l.base.y);
}

void DemoWorld::planTownHall()
{
    const glm::vec2 c = blockCentre(m_townHallBlock.x, m_townHallBlock.y);
    Building& b = m_townHall;
    b.min = c - glm::vec2(36.0f, 24.0f);
    b.max = c + glm::vec2(36.0f, 24.0f);
    // The centre and four corners of the 72 by 48 m footprint are sampled; the base sits 0.5 m
    // below the lowest of them so no edge floats on sloping ground.
    float lowest = ground(c.x, c.y), highest = lowest;
    for (int corner = 0; corner < 4; ++corner) {
        const float h = ground(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y);
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    b.base = lowest - 0.5f;
    b.eaves = highest + 24.0f;
    b.top = b.eaves + 16.0f; // the clock tower
    b.facade = Facade::Stone;
    b.roof = Roof::Flat;
    b.clockTower = true;
    const glm::ivec2 tile = tileOf(c.x, c.y);
    // The town hall takes k = 0 in its tile's building ID range.
    b.featureID = BuildingFeature(tileIndex(tile.x, tile.y), 0);
}

glm::vec3 DemoWorld::townHallRoof() const
{
    return glm::vec3(0.5f * (m_townHall.min + m_townHall.max), m_townHall.eaves);
}

void DemoWorld::planPointsOfInterest()
{
    const glm::vec2 hall = 0.5f * (m_townHall.min + m_townHall.max);
    const Landmark& tv = m_landmarks[0];
    const Landmark& cathedral = m_landmarks[1];
    const Landmark& tower = m_landmarks[2];
    const glm::vec2 park = blockCentre(m_townHallBlock.x + 1, m_townHallBlock.y);
    const float landingY = 0.15f * m_extent;

    // The highest point of open country, away from the river and the television tower's hill.
    glm::vec2 lookout(0.0f);
    float best = -1e30f;
    // Scans the 31 by 31 interior points of a 32-step grid, skipping non-rural blocks, points
    // within 500 m of the TV hill and points within 60 m of the road line.
    for (int j = 1; j < 32; ++j) {
        for (int i = 1; i < 32; ++i) {
            const float x = m_extent * static_cast<float>(i) / 32.0f, y = m_extent * static_cast<float>(j) / 32.0f;
            const glm::ivec2 block(static_cast<int>(x / BlockSize), static_cast<int>(y / BlockSize));
            if (blockRole(block.x, block.y) != BlockRole::Rural || glm::length(glm::vec2(x, y) - m_tvHill) < 500.0f ||
                std::fabs(y - m_roadY) < 60.0f)
                continue;
            const float h = ground(x, y);
            if (h > best) {
                best = h;
                lookout = glm::vec2(x, y);
            }
        }
    }
    char lookoutText[160];
    // The height is given above the water level at the lookout's own latitude, rounded to whole
    // metres.
    std::snprintf(lookoutText, sizeof lookoutText,
                  "Lookout hill, %d m above the river. A bench and a view of the city.",
                  static_cast<int>(std::lround(best - waterLevel(lookout.y))));

    const float bridgeEast = m_bridge.position.x + 0.5f * m_bridge.span;
    struct Spot {
        const char* label;
        glm::vec2 at;
        std::string content;
        float proximity;
    };
    const Spot spots[] = {
        {"Town hall", hall + glm::vec2(-90.0f, -90.0f),
         "<div class='poi'><b>Town hall</b><br>Seat of the city council since 1874.</div>", 600.0f},
        {"Cathedral", glm::vec2(cathedral.base) + glm::vec2(-35.0f, -40.0f),
         "<div class='poi'><b>Cathedral of Our Lady</b><br><i>Shown when selected.</i></div>", 0.0f},
        {"Television tower", glm::vec2(tv.base) + glm::vec2(28.0f, -28.0f),
         "Television tower, 210 m. Observation deck at 155 m.", 2500.0f},
        {"Rivertower", glm::vec2(tower.base) + glm::vec2(32.0f, -32.0f),
         "<div class='poi'><b>Rivertower</b><br>190 m, the tallest building of the city.</div>", 1500.0f},
        {"Stone bridge", glm::vec2(bridgeEast + 12.0f, m_roadY - 22.0f),
         "<div class='poi'><b>Stone bridge</b><br>Four arches over the river.</div>", 800.0f},
        {"City park", park + glm::vec2(10.0f, 5.0f), "City park with old plane trees.", 400.0f},
        {"Boat landing", glm::vec2(riverX(landingY) + RiverHalfWidth + 8.0f, landingY),
         "Boat landing. Excursions up the river in summer.", 300.0f},
        {"Lookout", lookout, lookoutText, 1200.0f},
    };
    // IDs follow the array order, so the eight spots get 501 to 508.
    std::uint64_t id = 501;
    for (const Spot& s : spots)
        m_pois.push_back({s.label, glm::vec3(s.at, ground(s.at.x, s.at.y)), s.content, s.proximity, id++});
}

bool DemoWorld::nearStructure(float x, float y, float margin) const
{
    // Landmarks block a 45 m radius, points of interest 2 m, and the bridge a box 10 m longer than
    // its span at each end; margin widens all three.
    for (const Landmark& l : m_landmarks)
        if (glm::length(glm::vec2(x, y) - glm::vec2(l.base)) < 45.0f + margin)
            return true;
    for (const PointOfInterest& p : m_pois)
        if (glm::length(glm::vec2(x, y) - glm::vec2(p.base)) < 2.0f + margin)
            return true;
    const Bridge& b = m_bridge;
    return std::fabs(x - b.position.x) < 0.5f * b.span + 10.0f + margin &&
           std::fabs(y - b.position.y) < 0.5f * b.width + margin;
}

glm::ivec2 DemoWorld::tileOf(float x, float y) const
{
    // Points outside the world are clamped to the edge tiles; the result holds the row in x and
    // the column in y.
    const int col = std::clamp(static_cast<int>(std::floor(x / TileSize)), 0, cols() - 1);
    const int row = std::clamp(static_cast<int>(std::floor(y / TileSize)), 0, rows() - 1);
    return glm::ivec2(row, col);
}

} // namespace tamov::demo
