/*
 * Turns a CityJSON file into buildings. eachBuilding reads the whole document and picks its
 * coordinate system: the file's own, unless the caller's SourceSystem chooses another. It decodes
 * the shared vertex list once, then hands each Building or BuildingPart object its surfaces as
 * rings of projected points. CityJsonExtent and ReadCityJson differ only in the target system and
 * the visitor they pass: the first widens a geographic box, the second triangulates each surface
 * relative to the scenario frame's origin and emits a Footprint. IsCityJson stands apart and only
 * inspects the name and the file's first bytes.
 */
#include "CityJson.h"

#include "Polygon.h"

#include "JsonNumber.h"

#include <ogr_spatialref.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace tamov::import {

namespace {

using Ring = std::vector<glm::dvec3>;
using Surface = std::vector<Ring>;

// The reference system named in the file ("https://www.opengis.net/def/crs/EPSG/0/7415",
// "urn:ogc:def:crs:EPSG::7415", "EPSG:7415"), as "EPSG:N"; empty when it names none.
std::string fileSystem(const JsonNode& document)
{
    const JsonNode& name = document["metadata"]["referenceSystem"];
    if (!name.isStringValue())
        return {};
    const std::string text = static_cast<const char*>(name);
    // The code is the trailing run of digits: for "EPSG:7415" the last non-digit is the colon at
    // position 4, so the code is "7415". The result is empty for a text of digits only, one ending
    // in a non-digit, or one that does not mention EPSG.
    const std::size_t digits = text.find_last_not_of("0123456789");
    if (digits == std::string::npos || digits + 1 >= text.size() || text.find("EPSG") == std::string::npos)
        return {};
    return "EPSG:" + text.substr(digits + 1);
}

// Visits each building object with its surfaces in the target system (x, y projected; z as in
// the file, scaled). Returns false with a message for a file that is not CityJSON.
bool eachBuilding(const std::string& path, const SourceSystem& system, const OGRSpatialReference& target,
                  std::string& error, VectorStats* stats,
                  const std::function<void(const std::string&, const JsonNode&, std::vector<Surface>&)>& visit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const JsonNode document = JsonNode::Read(in);
    const JsonNode& type = document["type"];
    if (!type.isStringValue() || std::string(static_cast<const char*>(type)) != "CityJSON") {
        error = path + ": not a CityJSON file";
        return false;
    }
    const std::string named = fileSystem(document);
    const auto own = named.empty() ? nullptr : ReferenceSystem(named);
    std::string unknown;
    const auto srs = system.choose(own.get(), unknown);
    // When choose gives no system, unknown holds its message; when unknown is empty, the file
    // simply named no system the caller could use.
    if (!srs) {
        error = path + ": " +
                (unknown.empty() ? std::string("the file has no coordinate system; ") + NameTheSystem : unknown);
        return false;
    }
    Transform transform(*srs, target);
    if (!transform.valid()) {
        error = path + ": " + GdalError("its coordinate system cannot be converted");
        return false;
    }
    // Each axis uses the file's scale and translate only when both are numbers; otherwise that
    // axis keeps scale 1 and offset 0. Example: scale 0.001 and translate 85000 turn a stored x of
    // 12345 into 85012.345.
    glm::dvec3 scale(1.0), translate(0.0);
    const JsonNode& t = document["transform"];
    for (int i = 0; i < 3; ++i) {
        double s = 1, o = 0;
        if (JsonNumber(t["scale"][i], s) && JsonNumber(t["translate"][i], o)) {
            scale[i] = s;
            translate[i] = o;
        }
    }
    const JsonNode& list = document["vertices"];
    std::vector<glm::dvec3> vertices;
    std::vector<bool> valid;
    // Every entry gets a slot, even a malformed or unprojectable one, so that boundary indices,
    // which count positions in this list, still reach the right vertex; valid marks the slots a
    // boundary may use.
    for (unsigned int i = 0; i < list.size(); ++i) {
        const JsonNode& v = list[i];
        double x = 0, y = 0, z = 0;
        bool ok = v.isArrayType() && v.size() == 3 && JsonNumber(v[0], x) && JsonNumber(v[1], y) && JsonNumber(v[2], z);
        x = x * scale.x + translate.x;
        y = y * scale.y + translate.y;
        z = z * scale.z + translate.z;
        // Only x and y go through the transform; z keeps the file's scaled height. The && skips
        // the transform for an entry already found malformed.
        ok = ok && transform.apply(x, y);
        vertices.emplace_back(x, y, z);
        valid.push_back(ok);
    }
    for (const auto& [id, object] : document["CityObjects"]) {
        const JsonNode& kind = object["type"];
        if (!kind.isStringValue())
            continue;
        const std::string k = static_cast<const char*>(kind);
        // Any other object type is passed over without being counted as skipped.
        if (k != "Building" && k != "BuildingPart")
            continue;
        // The geometry of the highest level of detail.
        const JsonNode* best = nullptr;
        double bestLod = -1;
        const JsonNode& geometries = object["geometry"];
        for (unsigned int g = 0; g < geometries.size(); ++g) {
            const JsonNode& lodNode = geometries[g]["lod"];
            // The level of detail may be a string such as "2.2" (parsed with atof) or a number;
            // anything else counts as 0. The strict comparison keeps the first geometry among
            // equal levels, and starting from -1 lets a level-0 geometry win.
            const double lod = lodNode.isStringValue()
                                   ? std::atof(static_cast<const char*>(lodNode))
                                   : (lodNode.isNumericValue() ? static_cast<double>(lodNode) : 0.0);
            if (lod > bestLod) {
                bestLod = lod;
                best = &geometries[g];
            }
        }
        if (!best) {
            // A building made of parts carries no geometry itself.
            continue;
        }
        const std::string g = (*best)["type"].isStringValue() ? static_cast<const char*>((*best)["type"]) : "";
        // Gives how many array levels sit above the vertex indices. Solid boundaries are shells of
        // surfaces of rings of indices, so walking from 4 reaches surfaces at level 2;
        // MultiSurface starts one level lower and the multi-solids one higher. Any other type
        // gives 0 and marks the object broken.
        const int depth = g == "MultiSurface" || g == "CompositeSurface" ? 3
                          : g == "Solid"                                 ? 4
                          : g == "MultiSolid" || g == "CompositeSolid"   ? 5
                                                                         : 0;
        std::vector<Surface> surfaces;
        bool broken = depth == 0;
        // Walks the nested arrays down to surfaces (arrays of rings of vertex indices).
        std::function<void(const JsonNode&, int)> walk = [&](const JsonNode& n, int level) {
            if (broken || !n.isArrayType()) {
                broken = true;
                return;
            }
            // Above level 2, n is a list of shells or solids, so each child is walked one level
            // down; at level 2, n is one surface whose first ring is the outer boundary and whose
            // later rings are holes.
            if (level > 2) {
                for (unsigned int i = 0; i < n.size(); ++i)
                    walk(n[i], level - 1);
                return;
            }
            Surface surface;
            for (unsigned int r = 0; r < n.size() && !broken; ++r) {
                Ring ring;
                const JsonNode& indices = n[r];
                for (unsigned int i = 0; i < indices.size(); ++i) {
                    double index = -1;
                    // Each index must be a number inside the vertex list that points at a vertex
                    // that decoded and projected. One bad index marks the whole object broken, so
                    // no partial building is visited.
                    if (!JsonNumber(indices[i], index) || index < 0 || index >= static_cast<double>(vertices.size()) ||
                        !valid[static_cast<std::size_t>(index)]) {
                        broken = true;
                        break;
                    }
                    ring.push_back(vertices[static_cast<std::size_t>(index)]);
                }
                surface.push_back(ring);
            }
            surfaces.push_back(surface);
        };
        if (!broken)
            walk((*best)["boundaries"], depth);
        // Broken objects, and those whose boundaries hold no surface, are counted as skipped only
        // when the caller passed stats; CityJsonExtent passes none.
        if (broken || surfaces.empty()) {
            if (stats)
                ++stats->skipped;
            continue;
        }
        visit(id, object, surfaces);
    }
    return true;
}

// Triangles of one planar surface with holes, in 3D, facing as the outer ring runs.
void triangulate(const Surface& surface, std::vector<glm::vec3>& out, const glm::dvec3& offset)
{
    // A surface needs an outer ring of at least three points; with fewer points, or no rings, it
    // adds no triangles.
    if (surface.empty() || surface[0].size() < 3)
        return;
    glm::dvec3 normal(0.0);
    const Ring& outer = surface[0];
    // Sums one cross-product term per edge of the outer ring. The sum points along the surface's
    // normal, and its length grows with the enclosed area, so a near-zero result means a
    // degenerate ring and the surface is dropped.
    for (std::size_t i = 0; i < outer.size(); ++i) {
        const glm::dvec3 &a = outer[i], &b = outer[(i + 1) % outer.size()];
        normal += glm::dvec3((a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y));
    }
    if (glm::length(normal) < 1e-9)
        return;
    // Drop the dominant axis; keep the projection counter-clockwise seen along the normal.
    const glm::dvec3 n = glm::abs(normal);
    // Projects onto the two axes other than the normal's largest component, taken in cyclic order
    // so the outer ring stays counter-clockwise; when that component is negative the two axes are
    // swapped. Example: normal (0, 0, -4) drops z, and with flip each point becomes (y, x).
    const int drop = n.x >= n.y && n.x >= n.z ? 0 : (n.y >= n.z ? 1 : 2);
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    const bool flip = normal[drop] < 0;
    std::vector<std::vector<glm::vec2>> rings;
    std::vector<glm::dvec3> points;
    for (const Ring& ring : surface) {
        rings.emplace_back();
        for (const glm::dvec3& p : ring) {
            // The offset is subtracted in double before narrowing to float, so large projected
            // coordinates keep their precision in the triangles.
            const glm::dvec3 q = p - offset;
            rings.back().emplace_back(static_cast<float>(flip ? q[v] : q[u]), static_cast<float>(flip ? q[u] : q[v]));
            points.push_back(q);
        }
    }
    // Triangulate's indices count points across all rings in order, the same order in which points
    // was filled, so each index maps back to the 3D point it came from.
    for (std::uint32_t index : Triangulate(rings))
        out.push_back(glm::vec3(points[index]));
}

// Returns the named string attribute, or empty when it is missing or not a string.
std::string attribute(const JsonNode& object, const char* name)
{
    const JsonNode& a = object["attributes"][name];
    return a.isStringValue() ? static_cast<const char*>(a) : "";
}

} // namespace

bool IsCityJson(const std::string& path)
{
    // The suffix test ignores case, so ".CityJSON" or ".City.Json" match too.
    const std::string lower = [&] {
        std::string s = path;
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    }();
    auto ends = [&](const char* suffix) {
        const std::string s = suffix;
        return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".city.json") || ends(".cityjson"))
        return true;
    // A plain ".json" file qualifies only if its first 4095 bytes contain the quoted word
    // CityJSON. The zeroed buffer, one byte longer than the read, keeps the text terminated, and a
    // file that cannot be opened reads as all zeros and gives false.
    if (!ends(".json"))
        return false;
    std::ifstream in(path, std::ios::binary);
    char head[4096] = {};
    in.read(head, sizeof head - 1);
    return std::string(head).find("\"CityJSON\"") != std::string::npos;
}

bool CityJsonExtent(const std::string& path, const SourceSystem& system, GeoBox& extent, std::string& error)
{
    // The visitor only widens the box by every vertex of every surface, so the extent covers all
    // accepted buildings in the geographic system.
    const auto wgs = Wgs84();
    return eachBuilding(path, system, *wgs, error, nullptr,
                        [&](const std::string&, const JsonNode&, std::vector<Surface>& surfaces) {
                            for (const Surface& s : surfaces)
                                for (const Ring& r : s)
                                    for (const glm::dvec3& p : r)
                                        extent.add(p.x, p.y);
                        });
}

bool ReadCityJson(const std::string& path, const SourceSystem& system, const ScenarioFrame& frame,
                  const FootprintSink& keep, VectorStats& stats, std::string& error)
{
    const auto target = frame.reference();
    // The grid's size in the frame's units: cols by rows tiles of tileSize each.
    const double width = frame.cols * frame.tileSize, depth = frame.rows * frame.tileSize;
    return eachBuilding(path, system, *target, error, &stats,
                        [&](const std::string& id, const JsonNode& object, std::vector<Surface>& surfaces) {
                            // The object's box over all its vertices gives both the footprint's
                            // centre and its height.
                            glm::dvec3 lo(1e300), hi(-1e300);
                            for (const Surface& s : surfaces)
                                for (const Ring& r : s)
                                    for (const glm::dvec3& p : r) {
                                        lo = glm::min(lo, p);
                                        hi = glm::max(hi, p);
                                    }
                            Footprint b;
                            // Subtracting the frame origin puts x and y in frame coordinates, and
                            // subtracting the lowest z stands the building at 0. Example: lo
                            // (1000, 2000, 5), hi (1020, 2010, 25) and origin (900, 1900) give
                            // centre (110, 105) and height 20.
                            const glm::dvec3 offset(frame.originEast, frame.originNorth, lo.z);
                            for (const Surface& s : surfaces)
                                triangulate(s, b.solid, offset);
                            const glm::dvec2 centre = 0.5 * (glm::dvec2(lo) + glm::dvec2(hi)) - glm::dvec2(offset);
                            // Objects that produced no triangles, or whose box is wider than 5000
                            // or taller than 1000 in the target's units, are counted as skipped.
                            if (b.solid.empty() || hi.x - lo.x > 5000.0 || hi.y - lo.y > 5000.0 ||
                                hi.z - lo.z > 1000.0) {
                                ++stats.skipped;
                                return;
                            }
                            // A building whose centre lies outside the tile grid is dropped
                            // without being counted either way.
                            if (centre.x < 0 || centre.y < 0 || centre.x >= width || centre.y >= depth)
                                return;
                            b.centre = glm::vec2(centre);
                            b.height = static_cast<float>(hi.z - lo.z);
                            // The label is the name attribute, or else the address attribute, or
                            // empty.
                            b.label = attribute(object, "name");
                            if (b.label.empty())
                                b.label = attribute(object, "address");
                            (void)id;
                            ++stats.read;
                            keep(b);
                        });
}

} // namespace tamov::import
