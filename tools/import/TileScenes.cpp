/*
 * Turns one tile's data into scene files. The ground becomes a simplified height grid textured by
 * the tile's image, buildings become wall and roof meshes, and places become poles with diamond
 * heads. Each builder writes its meshes into scene.file, widens the scene's height range through
 * extend and then rounds it outwards. BuildingsScene appends an annotation for each labelled
 * building to the list it is given. PlacesScene joins the annotations it is given to its places'
 * own and writes all of them as a JSON document.
 */
#include "TileScenes.h"

#include "GridSimplifier.h"
#include "MeshData.h"
#include "ScenarioNames.h"
#include "Terrain.h"

#include "core/json/JsonNode.h"

#include "Polygon.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tamov::import {

namespace {

void extend(TileScene& scene, const MeshData& mesh)
{
    if (mesh.empty())
        return;
    const float lo = mesh.boundsMin().z, hi = mesh.boundsMax().z;
    // When scene.empty() holds, the mesh's z bounds replace the range instead of widening it; an
    // empty mesh leaves the range as it was.
    scene.lowest = scene.empty() ? lo : std::min(scene.lowest, lo);
    scene.highest = scene.empty() ? hi : std::max(scene.highest, hi);
}

} // namespace

std::string EscapeHtml(const std::string& text)
{
    // Replaces the five characters HTML gives meaning to, so titles and texts show as text in the
    // annotation's Content; "A & B" becomes "A &amp; B".
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

GroundMesh MakeGroundMesh(const TileHeights& heights)
{
    const unsigned int side = heights.side();
    const std::vector<float> grid = heights.inner();
    const GridSimplifier simplifier(grid, side);
    GroundMesh mesh;
    std::vector<std::uint32_t> kept = simplifier.triangles(mesh.error);
    // The border's points alone take about 16 triangles each.
    while (kept.size() / 3 > std::max<std::size_t>(MaxGroundTriangles, 16 * side) && mesh.error < 1e5f) {
        mesh.error *= 2.0f;
        kept = simplifier.triangles(mesh.error);
    }
    // Maps a grid index to its vertex index, or -1 when unused; only grid points that kept
    // triangles use become vertices, in order of first use.
    std::vector<std::int64_t> remap(grid.size(), -1);
    for (std::uint32_t v : kept) {
        if (remap[v] < 0) {
            remap[v] = static_cast<std::int64_t>(mesh.positions.size());
            // Grid indices are row-major: with side 5, v = 12 is i = 2, j = 2.
            const int i = static_cast<int>(v % side), j = static_cast<int>(v / side);
            mesh.positions.push_back(heights.point(i, j));
            mesh.normals.push_back(heights.normal(i, j));
        }
        mesh.indices.push_back(static_cast<std::uint32_t>(remap[v]));
    }
    return mesh;
}

float GroundTexel(float s, unsigned int edge)
{
    // Maps 0 and 1 onto the centres of the first and last pixels, which GroundImage places on the
    // tile's borders: with edge 257, s = 0 gives 0.5/257 and s = 1 gives 256.5/257.
    return (0.5f + s * static_cast<float>(edge - 1)) / static_cast<float>(edge);
}

TileScene GroundScene(const TileHeights& heights, const ScenarioFrame& frame, int row, int col,
                      const std::string& texture, unsigned int edge, float& error)
{
    const GroundMesh ground = MakeGroundMesh(heights);
    error = ground.error;
    MeshData mesh(MeshData::Normals | MeshData::Uvs);
    const float x0 = static_cast<float>(col * frame.tileSize), y1 = static_cast<float>((row + 1) * frame.tileSize);
    const float size = static_cast<float>(frame.tileSize);
    for (std::size_t v = 0; v < ground.positions.size(); ++v) {
        const glm::vec3& p = ground.positions[v];
        mesh.vertex(p, ground.normals[v],
                    glm::vec2(GroundTexel((p.x - x0) / size, edge), GroundTexel((y1 - p.y) / size, edge)));
    }
    // Only whole triples make triangles; an incomplete tail is dropped.
    for (std::size_t t = 0; t + 2 < ground.indices.size(); t += 3)
        mesh.triangle(ground.indices[t], ground.indices[t + 1], ground.indices[t + 2]);
    TileScene scene;
    mesh.write(scene.file, texture, glm::vec4(1.0f));
    extend(scene, mesh);
    scene.roundRangeOutwards();
    return scene;
}

TileScene BuildingsScene(const std::vector<const Footprint*>& buildings, const TileHeights& terrain,
                         std::vector<Annotation>& annotations)
{
    TileScene scene;
    if (buildings.empty())
        return scene;
    DeclareFeatures(scene.file, BuildingClass, FeatureIdsOf(buildings));
    MeshData walls(MeshData::Normals | MeshData::LocalIds), roofs(MeshData::Normals | MeshData::LocalIds);
    const glm::vec3 up(0.0f, 0.0f, 1.0f);
    for (std::size_t k = 0; k < buildings.size(); ++k) {
        const Footprint& b = *buildings[k];
        walls.setLocalId(static_cast<std::uint32_t>(k));
        roofs.setLocalId(static_cast<std::uint32_t>(k));
        if (!b.solid.empty()) {
            // A solid of its own, set down on the ground under its centre.
            const float ground = terrain.query(b.centre.x, b.centre.y);
            for (std::size_t t = 0; t + 2 < b.solid.size(); t += 3) {
                const glm::vec3 p[3] = {b.solid[t] + glm::vec3(0, 0, ground), b.solid[t + 1] + glm::vec3(0, 0, ground),
                                        b.solid[t + 2] + glm::vec3(0, 0, ground)};
                const glm::vec3 cross = glm::cross(p[1] - p[0], p[2] - p[0]);
                // A triangle with zero area has no normal, so it is skipped.
                if (glm::length(cross) <= 0.0f)
                    continue;
                const glm::vec3 normal = glm::normalize(cross);
                // Faces turned up are roofs, the others walls.
                MeshData& mesh = normal.z > 0.7f ? roofs : walls;
                mesh.triangle(mesh.vertex(p[0], normal, glm::vec2(0.0f)), mesh.vertex(p[1], normal, glm::vec2(0.0f)),
                              mesh.vertex(p[2], normal, glm::vec2(0.0f)));
            }
            if (!b.label.empty())
                annotations.push_back(
                    {BuildingClass, b.featureID, glm::vec3(b.centre, ground + b.height + 3.0f), b.label, {}, 0.0f});
            continue;
        }
        float lowest = 1e30f, sum = 0.0f;
        for (const glm::vec2& p : b.rings.front()) {
            const float z = terrain.query(p.x, p.y);
            lowest = std::min(lowest, z);
            sum += z;
        }
        // Ground is the mean terrain height under the outer ring. For corners at 10, 12 and 14,
        // ground is 12, a grounded base is 9 (1 m under the lowest), and the roof is 12 + height.
        const float ground = sum / static_cast<float>(b.rings.front().size());
        // On the ground: down to below its lowest point; overhanging: from its bottom, closed by a floor.
        const float base = b.minHeight > 0.0f ? ground + b.minHeight : lowest - 1.0f;
        const float roof = ground + b.height;
        for (const auto& ring : b.rings)
            for (std::size_t i = 0; i < ring.size(); ++i)
                walls.wall(ring[i], ring[(i + 1) % ring.size()], base, roof, 1.0f);
        std::vector<std::uint32_t> corners;
        // Corners follow the rings' points in order, which is the numbering Triangulate's indices
        // use.
        for (const auto& ring : b.rings)
            for (const glm::vec2& p : ring)
                corners.push_back(roofs.vertex(glm::vec3(p, roof), up, glm::vec2(0.0f)));
        const std::vector<std::uint32_t> triangles = Triangulate(b.rings);
        for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
            roofs.triangle(corners[triangles[t]], corners[triangles[t + 1]], corners[triangles[t + 2]]);
        if (b.minHeight > 0.0f) {
            std::vector<std::uint32_t> below;
            for (const auto& ring : b.rings)
                for (const glm::vec2& p : ring)
                    below.push_back(walls.vertex(glm::vec3(p, base), -up, glm::vec2(0.0f)));
            for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
                walls.triangle(below[triangles[t]], below[triangles[t + 2]], below[triangles[t + 1]]);
        }
        if (!b.label.empty()) {
            Annotation a;
            a.classID = BuildingClass;
            a.featureID = b.featureID;
            a.position = glm::vec3(b.centre, roof + 3.0f);
            a.title = b.label;
            a.proximity = 0.0f;
            annotations.push_back(a);
        }
    }
    walls.write(scene.file, {}, glm::vec4(0.86f, 0.82f, 0.74f, 1.0f));
    roofs.write(scene.file, {}, glm::vec4(0.62f, 0.36f, 0.30f, 1.0f));
    extend(scene, walls);
    extend(scene, roofs);
    scene.roundRangeOutwards();
    return scene;
}

TileScene PlacesScene(const std::vector<const Place*>& places, const TileHeights& ground,
                      std::vector<Annotation> annotations)
{
    TileScene scene;
    if (places.empty() && annotations.empty())
        return scene;
    DeclareFeatures(scene.file, PoiClass, FeatureIdsOf(places));
    MeshData poles(MeshData::Normals | MeshData::LocalIds), heads(MeshData::Normals | MeshData::LocalIds);
    std::vector<Annotation> all;
    for (std::size_t k = 0; k < places.size(); ++k) {
        const Place& p = *places[k];
        const glm::vec3 base(p.position, ground.query(p.position.x, p.position.y));
        poles.setLocalId(static_cast<std::uint32_t>(k));
        heads.setLocalId(static_cast<std::uint32_t>(k));
        // The pole runs from 0.3 m below the ground to 6 m above it; the head sits at 7.5 m and
        // the annotation at 9.5 m above the ground.
        poles.tube(p.position, 0.3f, 0.3f, base.z - 0.3f, base.z + 6.0f, 8, 1.0f, false, true);
        heads.diamond(base + glm::vec3(0.0f, 0.0f, 7.5f), 1.4f, 1.6f);
        Annotation a;
        a.classID = PoiClass;
        a.featureID = p.featureID;
        a.position = base + glm::vec3(0.0f, 0.0f, 9.5f);
        a.title = p.name;
        a.text = p.description;
        a.proximity = p.proximity;
        all.push_back(a);
    }
    all.insert(all.end(), annotations.begin(), annotations.end());
    poles.write(scene.file, {}, glm::vec4(0.20f, 0.20f, 0.22f, 1.0f));
    heads.write(scene.file, {}, glm::vec4(0.90f, 0.30f, 0.15f, 1.0f));
    extend(scene, poles);
    extend(scene, heads);
    for (const Annotation& a : all) {
        const float z = a.position.z;
        // Each annotation widens the range by 1 m around its position, so labels above the meshes
        // stay inside the tile's height range.
        scene.lowest = scene.empty() ? z - 1.0f : std::min(scene.lowest, z - 1.0f);
        scene.highest = scene.empty() ? z + 1.0f : std::max(scene.highest, z + 1.0f);
    }
    scene.roundRangeOutwards();

    JsonNode document;
    JsonNode& list = document["Annotations"];
    for (const Annotation& a : all) {
        JsonNode& node = list.append();
        node["ClassID"] = static_cast<int>(a.classID);
        node["FeatureID"] = static_cast<double>(a.featureID);
        JsonNode& position = node["Position"];
        for (int i = 0; i < 3; ++i)
            position.append() = std::round(static_cast<double>(a.position[i]) * 100.0) / 100.0;
        // The title goes in bold and the text follows after a line break, both escaped so their
        // characters cannot form markup.
        std::string content = "<b>" + EscapeHtml(a.title) + "</b>";
        if (!a.text.empty())
            content += "<br>" + EscapeHtml(a.text);
        node["Content"] = content.c_str();
        node["Proximity"] = static_cast<double>(a.proximity);
    }
    std::ostringstream text;
    document.write(text);
    scene.annotations = text.str();
    return scene;
}

} // namespace tamov::import
