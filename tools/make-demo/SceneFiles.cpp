/*
 * Builds the scene files of each tile of the demo scenario from a DemoWorld plan (ground,
 * buildings, landmarks, the bridge instance, trees, water and point-of-interest markers) and the
 * model scenes of the tree and the bridge. A SceneBuilder holds one MeshData per Material, made on
 * first request; write emits them in Material order with each material's texture, colour and
 * shader from the info table, and extend folds their placed height ranges into a scene's lowest
 * and highest. Each tile function returns an empty TileScene when nothing of its kind lies in the
 * tile. Instance scenes only write a matrix and a model name, and take their height range from the
 * model's parts placed with that same matrix.
 */
#include "SceneFiles.h"

#include "MeshData.h"
#include "Textures.h"

#include "core/json/JsonNode.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace tamov::demo {

namespace {

// Every material the scenario's scene files use. A scene writes its meshes in this order.
enum class Material : int {
    FacadeHouse,
    FacadeOffice,
    FacadeTower,
    FacadeStone,
    RoofTiles,
    FlatRoof,
    Glass,
    Stone,
    Deck,
    Painted,
    Bark,
    Leaves,
    MarkerPole,
    MarkerHead,
    Water,
    Count
};

// Per-material settings: texture name, the texture scale passed to the MeshData calls, base
// colour, shader name and the vertex attributes its mesh carries.
struct MaterialInfo {
    std::string texture;
    float texSize;
    glm::vec4 color;
    std::string shader;
    unsigned attributes;
};

// The table is a function-local static, built on the first call and indexed by the enum's value,
// so its rows must stay in the same order as Material.
const MaterialInfo& info(Material m)
{
    using A = MeshData::Attribute;
    // Textured and vertex-coloured materials take a white base colour; the plain materials carry
    // their colour here instead.
    const glm::vec4 white(1.0f);
    static const MaterialInfo table[] = {
        {FacadeTexture(Facade::House), FacadeTextureSize(Facade::House), white, {}, A::Normals | A::Uvs},
        {FacadeTexture(Facade::Office), FacadeTextureSize(Facade::Office), white, {}, A::Normals | A::Uvs},
        {FacadeTexture(Facade::Tower), FacadeTextureSize(Facade::Tower), white, {}, A::Normals | A::Uvs},
        {FacadeTexture(Facade::Stone), FacadeTextureSize(Facade::Stone), white, {}, A::Normals | A::Uvs},
        {RoofTexture, RoofTextureSize, white, {}, A::Normals | A::Uvs},
        {{}, 1.0f, glm::vec4(0.50f, 0.50f, 0.52f, 1.0f), {}, A::Normals},
        // Translucent: drawn in the translucent pass, blended over what lies behind.
        {{}, 1.0f, glm::vec4(0.55f, 0.72f, 0.86f, 0.45f), {}, A::Normals},
        {StoneTexture, StoneTextureSize, white, {}, A::Normals | A::Uvs},
        {GroundTexture(LandUse::Road), GroundTextureSize(LandUse::Road), white, {}, A::Normals | A::Uvs},
        {{}, 1.0f, white, {}, A::Normals | A::Colors},
        {{}, 1.0f, glm::vec4(0.36f, 0.25f, 0.16f, 1.0f), {}, A::Normals},
        {LeavesTexture, LeavesTextureSize, white, {}, A::Normals | A::Uvs},
        {{}, 1.0f, glm::vec4(0.20f, 0.20f, 0.22f, 1.0f), {}, A::Normals},
        {MarkerTexture, 2.2f, white, {}, A::Normals | A::Uvs},
        {{}, 1.0f, glm::vec4(0.26f, 0.57f, 0.75f, 1.0f), WaterShader, A::Normals},
    };
    // Only the number of rows is checked; a row in the wrong place would still compile and give a
    // material another's look.
    static_assert(sizeof(table) / sizeof(table[0]) == static_cast<size_t>(Material::Count), "one entry per material");
    return table[static_cast<int>(m)];
}

// Facade::Stone and any other value not listed, Facade::Count included, fall to the stone facade
// material.
Material facadeMaterial(Facade f)
{
    switch (f) {
    case Facade::House: return Material::FacadeHouse;
    case Facade::Office: return Material::FacadeOffice;
    case Facade::Tower: return Material::FacadeTower;
    default: return Material::FacadeStone;
    }
}

// The meshes of one scene, one per material, each tagging its vertices with the current feature.
class SceneBuilder {
public:
    // With features on, every mesh gets the LocalIds attribute, so each vertex carries the id last
    // set with setLocalId.
    explicit SceneBuilder(bool features) : m_features(features) {}

    // Each request stamps the current local id on the mesh, so geometry added after setLocalId(k)
    // and a fresh s[...] call is tagged k.
    MeshData& operator[](Material m)
    {
        auto& mesh = m_meshes[static_cast<int>(m)];
        if (!mesh)
            mesh = std::make_unique<MeshData>(info(m).attributes | (m_features ? MeshData::LocalIds : 0u));
        mesh->setLocalId(m_localId);
        return *mesh;
    }
    float texSize(Material m) const { return info(m).texSize; }
    void setLocalId(std::uint32_t id) { m_localId = id; }

    // Materials never requested have no mesh and are skipped; the rest go out in enum order.
    void write(SffWriter& out) const
    {
        for (int i = 0; i < static_cast<int>(Material::Count); ++i)
            if (m_meshes[i]) {
                const MaterialInfo& m = info(static_cast<Material>(i));
                m_meshes[i]->write(out, m.texture, m.color, m.shader);
            }
    }

    // Height range of everything, placed with transform.
    void extend(const glm::mat4& transform, float& lowest, float& highest) const
    {
        for (const auto& mesh : m_meshes) {
            if (!mesh || mesh->empty())
                continue;
            glm::vec3 min, max;
            mesh->transformedBounds(transform, min, max);
            if (highest < lowest) {
                lowest = min.z;
                highest = max.z;
            } else {
                lowest = std::min(lowest, min.z);
                highest = std::max(highest, max.z);
            }
        }
    }

private:
    bool m_features;
    std::uint32_t m_localId = 0;
    std::unique_ptr<MeshData> m_meshes[static_cast<int>(Material::Count)];
};

// Tile geometry is already in scene coordinates, so the height range is taken with the identity
// matrix before it is rounded outwards.
void finish(TileScene& scene, const SceneBuilder& builder)
{
    builder.write(scene.file);
    builder.extend(glm::mat4(1.0f), scene.lowest, scene.highest);
    scene.roundRangeOutwards();
}

// tileOf clamps into the grid, so a point beyond the tiled area counts as lying in the nearest
// edge tile.
bool inTile(const DemoWorld& world, const glm::vec3& p, int row, int col)
{
    const glm::ivec2 tile = world.tileOf(p.x, p.y);
    return tile.x == row && tile.y == col;
}

// Corners sit at (i + 0.5) times a quarter turn halved, that is 22.5, 67.5 and so on degrees, so
// the octagon's flat sides face the axes.
void octagon(glm::vec2 centre, float radius, glm::vec2 out[8])
{
    for (int i = 0; i < 8; ++i) {
        const float a = (static_cast<float>(i) + 0.5f) * 0.785398163f;
        out[i] = centre + radius * glm::vec2(std::cos(a), std::sin(a));
    }
}

// Stacked tubes at fixed heights above the base: footing from z-1 to z+3, a shaft narrowing from
// 5.5 to 3.2, a flare out to 12 at z+150, a window ring to z+158, a taper to the 2.6 mast and the
// mast itself to z+180.
void tvTower(SceneBuilder& s, const Landmark& l)
{
    MeshData& m = s[Material::Painted];
    const glm::vec2 c(l.base);
    const float z = l.base.z;
    const glm::vec4 concrete(0.86f, 0.86f, 0.84f, 1.0f), windows(0.24f, 0.30f, 0.36f, 1.0f);
    m.setColor(concrete);
    m.tube(c, 9.0f, 9.0f, z - 1.0f, z + 3.0f, 24, 1.0f, false, true);
    m.tube(c, 5.5f, 3.2f, z + 3.0f, z + 144.0f, 24, 1.0f, false, false);
    m.tube(c, 3.2f, 12.0f, z + 144.0f, z + 150.0f, 24, 1.0f, true, false);
    m.setColor(windows);
    m.tube(c, 12.0f, 12.0f, z + 150.0f, z + 158.0f, 24, 1.0f, false, false);
    m.setColor(concrete);
    m.tube(c, 12.0f, 2.6f, z + 158.0f, z + 162.0f, 24, 1.0f, false, false);
    m.tube(c, 2.6f, 2.6f, z + 162.0f, z + 180.0f, 16, 1.0f, false, true);
    // The antenna in red and white bands.
    for (int band = 0; band < 5; ++band) {
        m.setColor(band % 2 ? glm::vec4(0.95f, 0.95f, 0.95f, 1.0f) : glm::vec4(0.85f, 0.12f, 0.10f, 1.0f));
        const float z0 = z + 180.0f + 6.0f * static_cast<float>(band);
        const float r0 = 0.8f - 0.1f * static_cast<float>(band);
        m.tube(c, r0, r0 - 0.1f, z0, z0 + 6.0f, 8, 1.0f, false, band == 4);
    }
}

// A 56 by 22 nave lying east of the centre, walls to z+22 under a hip roof to z+34, and a 14 by 14
// west tower against its end, walls to z+60 and roof up to z+height; both walls start 1 below the
// base to reach into the ground.
void cathedral(SceneBuilder& s, const Landmark& l)
{
    const glm::vec2 c(l.base);
    const float z = l.base.z;
    const float wallTex = s.texSize(Material::FacadeStone), roofTex = s.texSize(Material::RoofTiles);
    const glm::vec2 naveMin = c + glm::vec2(-22.0f, -11.0f), naveMax = c + glm::vec2(34.0f, 11.0f);
    s[Material::FacadeStone].box(naveMin, naveMax, z - 1.0f, z + 22.0f, wallTex, false);
    s[Material::RoofTiles].hipRoof(naveMin, naveMax, z + 22.0f, z + 34.0f, roofTex);
    const glm::vec2 towerMin = c + glm::vec2(-36.0f, -7.0f), towerMax = c + glm::vec2(-22.0f, 7.0f);
    s[Material::FacadeStone].box(towerMin, towerMax, z - 1.0f, z + 60.0f, wallTex, false);
    s[Material::RoofTiles].hipRoof(towerMin, towerMax, z + 60.0f, z + l.height, roofTex);
}

// Octagonal walls of radius 18 up to z+165, a glass ring inset to 15.5 from z+165 to z+178, a flat
// roof over the outer octagon, a glass lid on the inner one and a thin mast from z+178 up to
// z+height.
void rivertower(SceneBuilder& s, const Landmark& l)
{
    const glm::vec2 c(l.base);
    const float z = l.base.z;
    glm::vec2 outer[8], inner[8];
    octagon(c, 18.0f, outer);
    octagon(c, 15.5f, inner);
    const float tex = s.texSize(Material::FacadeTower);
    glm::vec3 roof[8], crownTop[8];
    for (int i = 0; i < 8; ++i) {
        s[Material::FacadeTower].wall(outer[i], outer[(i + 1) % 8], z - 1.0f, z + 165.0f, tex);
        s[Material::Glass].wall(inner[i], inner[(i + 1) % 8], z + 165.0f, z + 178.0f, 1.0f);
        roof[i] = glm::vec3(outer[i], z + 165.0f);
        crownTop[i] = glm::vec3(inner[i], z + 178.0f);
    }
    s[Material::FlatRoof].polygon(roof, 8, 1.0f);
    s[Material::Glass].polygon(crownTop, 8, 1.0f);
    s[Material::FlatRoof].tube(c, 1.5f, 0.2f, z + 178.0f, z + l.height, 8, 1.0f, false, false);
}

// The parts of the shared tree, in its own coordinates.
SceneBuilder treeParts()
{
    SceneBuilder s(false);
    s[Material::Bark].tube(glm::vec2(0.0f), 0.28f, 0.18f, -0.5f, 3.2f, 8, 1.0f, false, false);
    const float tex = s.texSize(Material::Leaves);
    s[Material::Leaves].tube(glm::vec2(0.0f), TreeShape::CrownRadius, 0.0f, 2.6f, 8.0f, 12, tex, true, false);
    s[Material::Leaves].tube(glm::vec2(0.0f), 2.3f, 0.0f, 6.0f, TreeShape::Height, 12, tex, true, false);
    return s;
}

// The parts of the bridge, in model coordinates: four stone arches between piers, a deck with the
// road on it and parapets along both edges.
SceneBuilder bridgeParts(const DemoWorld& world)
{
    const Bridge& b = world.bridge();
    SceneBuilder s(false);
    const float half = 0.5f * b.span, hw = 0.5f * b.width, deck = b.deck, slab = deck - 1.2f;
    const float tex = s.texSize(Material::Stone);
    // Heights here are relative to the model origin, the river bed, so the water level is shifted
    // down by position.z.
    const float water = world.waterLevel(b.position.y) - b.position.z;
    const float spring = water + 1.0f;
    // The arch top stays 1.3 below the slab's underside but never lower than 1 above the springing
    // line. Example: deck 8 gives slab 6.8 and crown 5.5; with water at 2 the spring is 3 and the
    // crown stays at 5.5.
    const float crown = std::max(slab - 1.3f, spring + 1.0f);

    MeshData& stone = s[Material::Stone];
    // Abutments at the ends and three piers between the arches.
    const float pier = 2.0f, abutment = 3.0f;
    // Abutments 3 wide at both ends and piers 4 wide at the quarter points, all from 2 below the
    // origin up to the slab's underside.
    stone.box(glm::vec2(-half, -hw), glm::vec2(-half + abutment, hw), -2.0f, slab, tex, false);
    stone.box(glm::vec2(half - abutment, -hw), glm::vec2(half, hw), -2.0f, slab, tex, false);
    const float step = b.span / 4.0f;
    for (int k = 1; k <= 3; ++k) {
        const float x = -half + step * static_cast<float>(k);
        stone.box(glm::vec2(x - pier, -hw), glm::vec2(x + pier, hw), -2.0f, slab, tex, false);
    }
    // Each arch spans the clear gap between its supports. Example: span 80 gives half 40 and step
    // 20; arch 0 runs from -37 (after the abutment) to -22 (before the first pier), mid -29.5,
    // radius 7.5.
    for (int k = 0; k < 4; ++k) {
        const float a = -half + step * static_cast<float>(k) + (k == 0 ? abutment : pier);
        const float e = -half + step * static_cast<float>(k + 1) - (k == 3 ? abutment : pier);
        const float mid = 0.5f * (a + e), radius = 0.5f * (e - a);
        // A half-ellipse through spring at both ends (t = ±1) and crown at mid (t = 0); the max
        // keeps sqrt off slightly negative values from rounding at the ends.
        auto curve = [&](float x) {
            const float t = (x - mid) / radius;
            return spring + (crown - spring) * std::sqrt(std::max(0.0f, 1.0f - t * t));
        };
        const int segments = 12;
        for (int i = 0; i < segments; ++i) {
            const float x0 = a + (e - a) * static_cast<float>(i) / segments;
            const float x1 = a + (e - a) * static_cast<float>(i + 1) / segments;
            const float b0 = curve(x0), b1 = curve(x1);
            // Each of the 12 segments adds the south and north spandrel walls between arch and
            // slab, wound in opposite orders so they face away from each other, plus the soffit
            // under the arch.
            const glm::vec3 south[4] = {{x0, -hw, b0}, {x1, -hw, b1}, {x1, -hw, slab}, {x0, -hw, slab}};
            const glm::vec3 north[4] = {{x1, hw, b1}, {x0, hw, b0}, {x0, hw, slab}, {x1, hw, slab}};
            const glm::vec3 soffit[4] = {{x0, -hw, b0}, {x0, hw, b0}, {x1, hw, b1}, {x1, -hw, b1}};
            stone.polygon(south, 4, tex);
            stone.polygon(north, 4, tex);
            stone.polygon(soffit, 4, tex);
        }
    }
    // The slab's sides and ends, and the parapets.
    stone.box(glm::vec2(-half, -hw), glm::vec2(half, hw), slab, deck, tex, false);
    stone.box(glm::vec2(-half, -hw), glm::vec2(half, -hw + 0.5f), deck, deck + 1.1f, tex, true);
    stone.box(glm::vec2(-half, hw - 0.5f), glm::vec2(half, hw), deck, deck + 1.1f, tex, true);

    // The road: the carriageway of the road image across the deck, running along x.
    MeshData& road = s[Material::Deck];
    // u runs along x in repeats of the road texture; v has the same form as the road cells' v in
    // GroundScene, with the deck's centre line in place of roadY.
    const float across = s.texSize(Material::Deck);
    const glm::vec3 up(0.0f, 0.0f, 1.0f);
    const float y0 = -hw + 0.5f, y1 = hw - 0.5f;
    auto v = [&](float y) { return (DemoWorld::CellSize - y) / across; };
    // The road is inset 0.5 from each side so it ends at the parapets' inner faces.
    const std::uint32_t p0 = road.vertex({-half, y0, deck}, up, {-half / across, v(y0)});
    const std::uint32_t p1 = road.vertex({half, y0, deck}, up, {half / across, v(y0)});
    const std::uint32_t p2 = road.vertex({half, y1, deck}, up, {half / across, v(y1)});
    const std::uint32_t p3 = road.vertex({-half, y1, deck}, up, {-half / across, v(y1)});
    road.triangle(p0, p1, p2);
    road.triangle(p0, p2, p3);
    return s;
}

} // namespace

// Same order as the viewer: translate, then turn about z; the zero turn leaves the model's x axis
// along the scene's east.
glm::mat4 BridgeTransform(const DemoWorld& world)
{
    // As the viewer places models: a translation to the position, then a turn about z (none here:
    // the road runs east-west, along the model's x axis).
    return glm::rotate(glm::translate(glm::mat4(1.0f), world.bridge().position), 0.0f, glm::vec3(0, 0, 1));
}

// Applied to a model point in reverse order: uniform scale first, then the turn about z by angle,
// then the move to position.
glm::mat4 TreeTransform(const Tree& tree)
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), tree.position);
    m = glm::rotate(m, tree.angle, glm::vec3(0, 0, 1));
    return glm::scale(m, glm::vec3(tree.scale));
}

// Samples the terrain once on a shared (n+1) by (n+1) grid, then puts each cell's quads into the
// mesh of its land use; vertices are shared within a land use, while a grid point on the border
// between two uses is added to each mesh.
TileScene GroundScene(const DemoWorld& world, int row, int col)
{
    // Ground cells follow the terrain at the height field's own spacing where it is finer than a cell.
    const int quadsPerCell = world.heightField().cellSizeX() < DemoWorld::CellSize ? 2 : 1;
    const int n = DemoWorld::CellsPerTile * quadsPerCell;
    const float step = DemoWorld::CellSize / static_cast<float>(quadsPerCell);
    // Columns advance along x and rows along y, each tile starting at index times TileSize.
    const float x0 = static_cast<float>(col) * DemoWorld::TileSize, y0 = static_cast<float>(row) * DemoWorld::TileSize;

    std::vector<glm::vec3> points((n + 1) * (n + 1)), normals((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float x = x0 + step * static_cast<float>(i), y = y0 + step * static_cast<float>(j);
            points[j * (n + 1) + i] = glm::vec3(x, y, world.ground(x, y));
            normals[j * (n + 1) + i] = world.groundNormal(x, y);
        }
    }

    const int uses = static_cast<int>(LandUse::Count);
    std::vector<MeshData> meshes(uses, MeshData(MeshData::Normals | MeshData::Uvs));
    std::vector<std::vector<std::int64_t>> shared(uses);
    // UVs come from scene coordinates so textures run on across tile edges; road v is measured
    // from roadY + CellSize so the road image lines up with the road's line in every tile.
    auto uv = [&](LandUse use, const glm::vec3& p) {
        const float size = GroundTextureSize(use);
        if (use == LandUse::Road)
            return glm::vec2(p.x / size, (world.roadY() + DemoWorld::CellSize - p.y) / size);
        return glm::vec2(p.x, -p.y) / size;
    };
    for (int cy = 0; cy < DemoWorld::CellsPerTile; ++cy) {
        for (int cx = 0; cx < DemoWorld::CellsPerTile; ++cx) {
            // Land use is looked up by global cell index, the tile's first cell plus the offset
            // within the tile.
            const LandUse use = world.landUse(col * DemoWorld::CellsPerTile + cx, row * DemoWorld::CellsPerTile + cy);
            const int u = static_cast<int>(use);
            MeshData& mesh = meshes[u];
            // A use's index table is made only when a cell of that use appears, one slot per grid
            // point, with -1 meaning not yet added to that mesh.
            if (shared[u].empty())
                shared[u].assign(points.size(), -1);
            auto vertex = [&](int i, int j) {
                const int k = j * (n + 1) + i;
                // The 64-bit slot holds both the -1 marker and any 32-bit vertex index.
                if (shared[u][k] < 0)
                    shared[u][k] = mesh.vertex(points[k], normals[k], uv(use, points[k]));
                return static_cast<std::uint32_t>(shared[u][k]);
            };
            for (int sy = 0; sy < quadsPerCell; ++sy) {
                for (int sx = 0; sx < quadsPerCell; ++sx) {
                    const int i = cx * quadsPerCell + sx, j = cy * quadsPerCell + sy;
                    const std::uint32_t a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1),
                                        d = vertex(i, j + 1);
                    mesh.triangle(a, b, c);
                    mesh.triangle(a, c, d);
                }
            }
        }
    }

    TileScene scene;
    for (int u = 0; u < uses; ++u) {
        const MeshData& mesh = meshes[u];
        if (mesh.empty())
            continue;
        mesh.write(scene.file, GroundTexture(static_cast<LandUse>(u)), glm::vec4(1.0f));
        const float lo = mesh.boundsMin().z, hi = mesh.boundsMax().z;
        if (scene.empty()) {
            scene.lowest = lo;
            scene.highest = hi;
        } else {
            scene.lowest = std::min(scene.lowest, lo);
            scene.highest = std::max(scene.highest, hi);
        }
    }
    scene.roundRangeOutwards();
    return scene;
}

// Features are declared in vector order and building k is tagged with local id k, so a vertex's id
// picks its entry from the declared list.
TileScene BuildingsScene(const std::vector<Building>& buildings)
{
    TileScene scene;
    if (buildings.empty())
        return scene;
    std::vector<std::uint64_t> ids;
    for (const Building& b : buildings)
        ids.push_back(b.featureID);
    DeclareFeatures(scene.file, BuildingClass, ids);

    SceneBuilder s(true);
    for (size_t k = 0; k < buildings.size(); ++k) {
        const Building& b = buildings[k];
        s.setLocalId(static_cast<std::uint32_t>(k));
        const Material facade = facadeMaterial(b.facade);
        s[facade].box(b.min, b.max, b.base, b.eaves, s.texSize(facade), false);
        if (b.roof == Roof::Hip) {
            s[Material::RoofTiles].hipRoof(b.min, b.max, b.eaves, b.top, s.texSize(Material::RoofTiles));
        } else {
            // Flat roofs are one quad at eaves height, corners counter-clockwise seen from above.
            const glm::vec3 roof[4] = {
                {b.min, b.eaves}, {b.max.x, b.min.y, b.eaves}, {b.max, b.eaves}, {b.min.x, b.max.y, b.eaves}};
            s[Material::FlatRoof].polygon(roof, 4, 1.0f);
        }
        // The glass crown is inset 1.5 on every side and rises crown above the eaves.
        if (b.crown > 0.0f)
            s[Material::Glass].box(b.min + glm::vec2(1.5f), b.max - glm::vec2(1.5f), b.eaves, b.eaves + b.crown, 1.0f,
                                   true);
        // A 10 by 10 block centred on the roof, walls 10 high in the building's facade, under a
        // hip roof up to top.
        if (b.clockTower) {
            const glm::vec2 c = 0.5f * (b.min + b.max);
            s[facade].box(c - glm::vec2(5.0f), c + glm::vec2(5.0f), b.eaves, b.eaves + 10.0f, s.texSize(facade), false);
            s[Material::RoofTiles].hipRoof(c - glm::vec2(5.0f), c + glm::vec2(5.0f), b.eaves + 10.0f, b.top,
                                           s.texSize(Material::RoofTiles));
        }
    }
    scene.features = static_cast<int>(buildings.size());
    finish(scene, s);
    return scene;
}

// Landmarks are collected in world order; FeatureIdsOf takes the same order, so local id k refers
// to here[k].
TileScene LandmarksScene(const DemoWorld& world, int row, int col)
{
    TileScene scene;
    std::vector<const Landmark*> here;
    for (const Landmark& l : world.landmarks())
        if (inTile(world, l.base, row, col))
            here.push_back(&l);
    if (here.empty())
        return scene;
    DeclareFeatures(scene.file, LandmarkClass, FeatureIdsOf(here));
    SceneBuilder s(true);
    for (size_t k = 0; k < here.size(); ++k) {
        s.setLocalId(static_cast<std::uint32_t>(k));
        switch (here[k]->kind) {
        case LandmarkKind::TvTower: tvTower(s, *here[k]); break;
        case LandmarkKind::Cathedral: cathedral(s, *here[k]); break;
        case LandmarkKind::Rivertower: rivertower(s, *here[k]); break;
        }
    }
    scene.features = static_cast<int>(here.size());
    finish(scene, s);
    return scene;
}

// The file only nests class, feature and instance groups around the matrix and model name, closed
// by the three endGroup calls; the height range comes from the model's parts placed with the same
// matrix.
TileScene ArchModelsScene(const DemoWorld& world, int row, int col)
{
    TileScene scene;
    const Bridge& b = world.bridge();
    if (!inTile(world, b.position, row, col))
        return scene;
    const glm::mat4 transform = BridgeTransform(world);
    scene.file.beginFeature(ModelClass).beginFeature(b.featureID).beginInstance();
    scene.file.matrix(glm::value_ptr(transform)).instanceName(DemoWorld::BridgeModel);
    scene.file.endGroup().endGroup().endGroup();
    bridgeParts(world).extend(transform, scene.lowest, scene.highest);
    scene.features = 1;
    scene.roundRangeOutwards();
    return scene;
}

// One class group holds all trees, each a feature with one instance; the parts are built once and
// reused to widen the range for every placement.
TileScene TreesScene(const std::vector<Tree>& trees)
{
    TileScene scene;
    if (trees.empty())
        return scene;
    const SceneBuilder parts = treeParts();
    scene.file.beginFeature(TreeClass);
    for (const Tree& t : trees) {
        const glm::mat4 transform = TreeTransform(t);
        scene.file.beginFeature(t.featureID).beginInstance();
        scene.file.matrix(glm::value_ptr(transform)).instanceName(DemoWorld::TreeScene);
        scene.file.endGroup().endGroup();
        parts.extend(transform, scene.lowest, scene.highest);
    }
    scene.file.endGroup();
    scene.features = static_cast<int>(trees.size());
    scene.roundRangeOutwards();
    return scene;
}

// Up to 26 cross lines, 10 apart for a 250 tile, each clipped to the tile's x range; a strip quad
// joins two neighbouring lines only when both have width.
TileScene WaterScene(const DemoWorld& world, int row, int col)
{
    const float x0 = static_cast<float>(col) * DemoWorld::TileSize, x1 = x0 + DemoWorld::TileSize;
    const float y0 = static_cast<float>(row) * DemoWorld::TileSize;
    const int rows = 25;
    const float step = DemoWorld::TileSize / static_cast<float>(rows);
    // Wider than the river: where the banks rise above the water, the ground hides the surface.
    const float reach = DemoWorld::RiverHalfWidth + 22.0f;

    SceneBuilder s(false);
    MeshData& water = s[Material::Water];
    const glm::vec3 up(0.0f, 0.0f, 1.0f);
    bool previous = false;
    std::uint32_t left = 0, right = 0;
    for (int i = 0; i <= rows; ++i) {
        const float y = y0 + step * static_cast<float>(i);
        const float centre = world.riverX(y);
        const float dy = 1.0f;
        // Central difference over 2 units of y around the line.
        const float slope = (world.riverX(y + dy) - world.riverX(y - dy)) / (2.0f * dy);
        // Widening by sqrt(1 + slope²) keeps the band reach wide across the river where it runs
        // slant; slope 0.5 turns 42 into about 47.
        const float half = reach * std::sqrt(1.0f + slope * slope);
        const float l = std::max(x0, centre - half), r = std::min(x1, centre + half);
        const bool valid = r - l > 0.01f;
        if (valid) {
            const float z = world.waterLevel(y);
            const std::uint32_t nl = water.vertex({l, y, z}, up, {}), nr = water.vertex({r, y, z}, up, {});
            if (previous) {
                water.triangle(left, right, nr);
                water.triangle(left, nr, nl);
            }
            left = nl;
            right = nr;
        }
        previous = valid;
    }
    TileScene scene;
    // A tile the band never reaches has an empty water mesh and gets an empty scene.
    if (water.empty())
        return scene;
    finish(scene, s);
    return scene;
}

// Each point gets a pole from 0.3 below its base to 4.5 above and a diamond head at 5.8, and an
// entry in an Annotations JSON list stored as the scene's annotations text.
TileScene PoisScene(const DemoWorld& world, int row, int col)
{
    TileScene scene;
    std::vector<const PointOfInterest*> here;
    for (const PointOfInterest& p : world.pointsOfInterest())
        if (inTile(world, p.base, row, col))
            here.push_back(&p);
    if (here.empty())
        return scene;
    DeclareFeatures(scene.file, PoiClass, FeatureIdsOf(here));

    SceneBuilder s(true);
    JsonNode document;
    JsonNode& list = document["Annotations"];
    for (size_t k = 0; k < here.size(); ++k) {
        const PointOfInterest& p = *here[k];
        s.setLocalId(static_cast<std::uint32_t>(k));
        s[Material::MarkerPole].tube(glm::vec2(p.base), 0.25f, 0.25f, p.base.z - 0.3f, p.base.z + 4.5f, 8, 1.0f, false,
                                     true);
        s[Material::MarkerHead].diamond(p.base + glm::vec3(0.0f, 0.0f, 5.8f), 1.1f, 1.3f);

        JsonNode& a = list.append();
        a["ClassID"] = static_cast<int>(PoiClass);
        a["FeatureID"] = static_cast<double>(p.featureID);
        JsonNode& position = a["Position"];
        // The annotation sits 7.5 above the base, each coordinate rounded to two decimals, so
        // 123.456 becomes 123.46.
        const glm::vec3 at = p.base + glm::vec3(0.0f, 0.0f, 7.5f);
        for (int i = 0; i < 3; ++i)
            position.append() = std::round(static_cast<double>(at[i]) * 100.0) / 100.0;
        a["Content"] = p.content.c_str();
        a["Proximity"] = static_cast<double>(p.proximity);
    }
    scene.features = static_cast<int>(here.size());
    finish(scene, s);
    std::ostringstream text;
    document.write(text);
    scene.annotations = text.str();
    return scene;
}

// The tree's geometry in its own coordinates, from the same parts that TreesScene uses for its
// height ranges.
SffWriter TreeModelScene()
{
    SffWriter out;
    treeParts().write(out);
    return out;
}

// The bridge's geometry in model coordinates, from the same parts that ArchModelsScene places with
// BridgeTransform.
SffWriter BridgeModelScene(const DemoWorld& world)
{
    SffWriter out;
    bridgeParts(world).write(out);
    return out;
}

} // namespace tamov::demo
