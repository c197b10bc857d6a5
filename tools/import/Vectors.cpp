/*
 * Reads building footprints and named places from vector files through GDAL/OGR and moves them
 * into the scenario frame's local metres. Both readers go through eachFeature: it opens the file,
 * picks the layers (for OpenStreetMap only the multipolygons or points layer), resolves each
 * layer's coordinate system through the SourceSystem, limits the layer to the frame's area and
 * hands each wanted feature, with a transform into the target system, to a visitor. Footprint
 * rings pass through ringOf, which cleans and orients them. OutlineGrid buckets outer rings for
 * point-in-footprint lookups, and Proximities gives each place a display distance from how crowded
 * its surroundings are.
 */
#include "Vectors.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace tamov::import {

namespace {

// Lets a unique_ptr close the dataset with GDALClose, so every early return releases the file.
struct DatasetCloser {
    void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// A dataset whose driver is null counts as not OpenStreetMap.
bool isOsm(GDALDataset& d)
{
    return d.GetDriver() && std::string(d.GetDriver()->GetDescription()) == "OSM";
}

// The file's existence is checked first so the error names what is missing. CPLErrorReset keeps
// GdalError to the messages of this open. A dataset that opens but has no layers is closed by the
// Dataset on return and reported as an error.
Dataset openVector(const std::string& path, std::string& error)
{
    InitGdal();
    if (const std::string missing = MissingFile(path); !missing.empty()) {
        error = path + ": " + missing;
        return nullptr;
    }
    CPLErrorReset();
    Dataset d(static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr)));
    if (d && d->GetLayerCount() > 0)
        return d;
    error = path + ": " + GdalError(d ? "no layer with features" : "not a vector file that GDAL reads");
    return nullptr;
}

// The layers to read: for OpenStreetMap its polygons or its points, otherwise every layer.
std::vector<OGRLayer*> layersOf(GDALDataset& d, bool buildings)
{
    std::vector<OGRLayer*> layers;
    if (isOsm(d)) {
        if (OGRLayer* l = d.GetLayerByName(buildings ? "multipolygons" : "points"))
            layers.push_back(l);
        return layers;
    }
    for (int i = 0; i < d.GetLayerCount(); ++i)
        layers.push_back(d.GetLayer(i));
    return layers;
}

std::string field(OGRFeature& f, const char* name)
{
    const int i = f.GetFieldIndex(name);
    return i >= 0 && f.IsFieldSetAndNotNull(i) ? f.GetFieldAsString(i) : "";
}

// A field, or for OpenStreetMap the same key inside "other_tags".
std::string attribute(OGRFeature& f, const char* name)
{
    std::string value = field(f, name);
    if (value.empty())
        value = OsmTag(field(f, "other_tags"), name);
    return value;
}

// Outside OpenStreetMap any polygon or multipolygon counts. In OpenStreetMap a feature needs a
// building or building:part value other than "no", e.g. building=yes passes and building=no
// without a part fails; building is read only as its own field, building:part also from
// other_tags.
bool isBuilding(OGRFeature& f, bool osm)
{
    const OGRGeometry* g = f.GetGeometryRef();
    if (!g)
        return false;
    const auto type = wkbFlatten(g->getGeometryType());
    if (type != wkbPolygon && type != wkbMultiPolygon)
        return false;
    if (!osm)
        return true;
    const std::string b = field(f, "building"), part = attribute(f, "building:part");
    return (!b.empty() && b != "no") || (!part.empty() && part != "no");
}

// The traversal shared by both readers: every candidate feature of every layer, with a transform
// from the layer's system. visit returns false to stop with an error.
// Limits a layer to the features whose envelope meets window (x0, y0, x1, y1 in target's
// system): drivers with an index read only those, the others skip the rest early.
void filterLayer(OGRLayer& layer, const OGRSpatialReference& layerSystem, const OGRSpatialReference& target,
                 const double* window)
{
    // A null window, as VectorExtent passes, leaves the layer unfiltered.
    if (!window)
        return;
    // A rectangle in the target system is curved in the layer's system, so 17 points along each of
    // its four edges are transformed and the filter is the box around all of them.
    Transform toLayer(target, layerSystem);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int k = 0; k <= 16; ++k) {
        const double t = k / 16.0;
        const double points[4][2] = {{window[0] + t * (window[2] - window[0]), window[1]},
                                     {window[0] + t * (window[2] - window[0]), window[3]},
                                     {window[0], window[1] + t * (window[3] - window[1])},
                                     {window[2], window[1] + t * (window[3] - window[1])}};
        for (const auto& p : points) {
            double x = p[0], y = p[1];
            if (!toLayer.apply(x, y))
                return; // no filter rather than a wrong one
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    // Edges bend between the samples: a margin of 1 %.
    const double mx = 0.01 * (x1 - x0), my = 0.01 * (y1 - y0);
    // E.g. a box 1,000 m wide gains 10 m on each side.
    layer.SetSpatialFilterRect(x0 - mx, y0 - my, x1 + mx, y1 + my);
}

// Returns false with error set when the file does not open, has no suitable layer, or a layer's
// system is unknown or cannot be converted; problems of single features are left to visit.
template <typename Visit>
bool eachFeature(const std::string& path, const SourceSystem& system, bool buildings, const OGRSpatialReference& target,
                 const double* window, std::string& error, Visit visit)
{
    Dataset d = openVector(path, error);
    if (!d)
        return false;
    const bool osm = isOsm(*d);
    const std::vector<OGRLayer*> layers = layersOf(*d, buildings);
    if (layers.empty()) {
        error = path + ": no layer with " + (buildings ? "polygons" : "points");
        return false;
    }
    for (OGRLayer* layer : layers) {
        std::string unknown;
        // choose fills unknown with its own message when it rejects the layer's system; an empty
        // unknown means the layer simply has none.
        const auto srs = system.choose(layer->GetSpatialRef(), unknown);
        if (!srs) {
            error = path + ": " +
                    (unknown.empty()
                         ? "the layer " + std::string(layer->GetName()) + " has no coordinate system; " + NameTheSystem
                         : unknown);
            return false;
        }
        Transform transform(*srs, target);
        if (!transform.valid()) {
            error = path + ": " + GdalError("its coordinate system cannot be converted");
            return false;
        }
        // The filter is set before ResetReading, so reading starts again from the first feature
        // that passes it.
        filterLayer(*layer, *srs, target, window);
        layer->ResetReading();
        for (;;) {
            // Each feature is owned here and freed after visit; a null feature ends the layer.
            std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
            if (!f)
                break;
            // For places only single points count, in 2D or 3D, since the type is flattened;
            // multipoints are passed over.
            const bool wanted = buildings ? isBuilding(*f, osm)
                                          : f->GetGeometryRef() &&
                                                wkbFlatten(f->GetGeometryRef()->getGeometryType()) == wkbPoint;
            if (wanted)
                visit(*f, transform);
        }
    }
    return true;
}

// Moves each vertex into frame-local metres as floats, keeping only exact changes between
// consecutive points and dropping the closing repeat. Fails when a vertex cannot be transformed,
// fewer than 3 points remain, or the area is below 0.25 m² (the shoelace sum is twice the area).
// Outer rings come out counterclockwise, holes clockwise: the unit square (0,0),(1,0),(1,1),(0,1)
// sums to +2, so it stays as it is as an outer ring and is reversed as a hole.
bool ringOf(const OGRLinearRing& ring, const Transform& transform, const ScenarioFrame& frame, bool outer,
            std::vector<glm::vec2>& out)
{
    out.clear();
    for (int i = 0; i < ring.getNumPoints(); ++i) {
        double x = ring.getX(i), y = ring.getY(i);
        if (!transform.apply(x, y))
            return false;
        const glm::vec2 p(static_cast<float>(x - frame.originEast), static_cast<float>(y - frame.originNorth));
        if (out.empty() || glm::vec2(out.back() - p) != glm::vec2(0.0f))
            out.push_back(p);
    }
    if (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    if (out.size() < 3)
        return false;
    double area = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const glm::vec2 a = out[i], b = out[(i + 1) % out.size()];
        // Summed in double, since vertices hundreds of metres from the origin make large float
        // products.
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    if (std::fabs(area) < 0.5)
        return false;
    if ((area > 0) != outer)
        std::reverse(out.begin(), out.end());
    return true;
}

} // namespace

// other_tags holds "key"=>"value" pairs joined by commas. A match counts only at the start or
// right after a comma, so text inside another tag's value is not taken for a key. The value runs
// to the next unescaped quote, a backslash taking the following character literally. An absent key
// gives an empty string.
std::string OsmTag(const std::string& otherTags, const std::string& key)
{
    const std::string pattern = "\"" + key + "\"=>\"";
    std::size_t at = 0;
    while ((at = otherTags.find(pattern, at)) != std::string::npos) {
        if (at == 0 || otherTags[at - 1] == ',') {
            std::string value;
            for (std::size_t i = at + pattern.size(); i < otherTags.size() && otherTags[i] != '"'; ++i) {
                if (otherTags[i] == '\\' && i + 1 < otherTags.size())
                    ++i;
                value += otherTags[i];
            }
            return value;
        }
        at += pattern.size();
    }
    return {};
}

// The height in metres may carry trailing spaces and m's ("12 m" gives 12) and must lie in 0.5 to
// 1,000. Otherwise levels count 3 m each within 0.5 to 300 levels ("4" gives 12). Otherwise
// fallback; empty or unparsed text ("12 ft") never passes.
float BuildingHeight(const std::string& height, const std::string& levels, float fallback)
{
    auto parse = [](const std::string& text, double& v) {
        char* end = nullptr;
        v = std::strtod(text.c_str(), &end);
        while (end && (*end == ' ' || *end == 'm'))
            ++end;
        return !text.empty() && end && *end == '\0' && std::isfinite(v);
    };
    double v = 0;
    if (parse(height, v) && v >= 0.5 && v <= 1000.0)
        return static_cast<float>(v);
    if (parse(levels, v) && v >= 0.5 && v <= 300.0)
        return static_cast<float>(3.0 * v);
    return fallback;
}

namespace {

// Even-odd test with a ray towards +x. The division only runs when the edge's ends lie on
// different sides of p.y, so its divisor is never zero. Points exactly on an edge may fall either
// way.
bool insideRing(const std::vector<glm::vec2>& ring, const glm::vec2& p)
{
    bool inside = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x < (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x)
            inside = !inside;
    return inside;
}

} // namespace

namespace {

constexpr float OutlineCell = 100.0f;

// floor keeps negative coordinates in their own cells: x = -1 lands in cell -1, not 0.
std::pair<long long, long long> outlineCellOf(float x, float y)
{
    return {static_cast<long long>(std::floor(x / OutlineCell)), static_cast<long long>(std::floor(y / OutlineCell))};
}

// The first and last cells of an outer ring's box.
std::pair<std::pair<long long, long long>, std::pair<long long, long long>>
outlineCells(const std::vector<glm::vec2>& outer)
{
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2& p : outer) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return {outlineCellOf(lo.x, lo.y), outlineCellOf(hi.x, hi.y)};
}

} // namespace

// Compares the product of the box's cell differences, not cell counts: a box from cell 0 to 150
// east and 0 to 80 north gives 12,000 and is refused, and a ring within one row or column of cells
// always qualifies.
bool OutlineGrid::Eligible(const std::vector<glm::vec2>& outer)
{
    if (outer.empty())
        return false;
    const auto [first, last] = outlineCells(outer);
    return (last.second - first.second) * (last.first - first.first) < 10000;
}

// The ring is stored by pointer, so the vector must outlive the grid and never move. Refused rings
// are left out, and eachHolding never reports their keys.
void OutlineGrid::add(std::size_t key, const std::vector<glm::vec2>& outer)
{
    if (!Eligible(outer))
        return;
    const auto [first, last] = outlineCells(outer);
    for (long long y = first.second; y <= last.second; ++y)
        for (long long x = first.first; x <= last.first; ++x)
            cells_[{x, y}].emplace_back(key, &outer);
}

// Only p's own cell is searched, since add put each eligible ring into every cell of its box.
// found may run for several keys, once per ring that holds p.
void OutlineGrid::eachHolding(const glm::vec2& p, const std::function<void(std::size_t)>& found) const
{
    const auto cell = cells_.find(outlineCellOf(p.x, p.y));
    if (cell == cells_.end())
        return;
    for (const auto& [key, outer] : cell->second)
        if (insideRing(*outer, p))
            found(key);
}

// Each place's proximity is 1.5 times the distance to its fourth-nearest other place, rounded and
// clamped to 100 to 2,000 m: a fourth neighbour at 300 m gives 450, one at 50 m gives 75 and so
// 100. Places at the same spot count as distance 0.
std::vector<float> Proximities(const std::vector<glm::vec2>& positions)
{
    constexpr std::size_t Neighbour = 4;
    constexpr float Lowest = 100.0f, Highest = 2000.0f;
    // Only neighbours within Highest / 1.5 can lower a proximity below Highest: a grid of cells
    // that size finds them among the 3 x 3 cells around a place, in time linear in the places.
    constexpr float Reach = Highest / 1.5f;
    auto cellOf = [&](const glm::vec2& p) {
        return std::make_pair(static_cast<long long>(std::floor(p.x / Reach)),
                              static_cast<long long>(std::floor(p.y / Reach)));
    };
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> cells;
    for (std::size_t k = 0; k < positions.size(); ++k)
        cells[cellOf(positions[k])].push_back(k);
    std::vector<float> proximities(positions.size());
    std::vector<float> distances;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const glm::vec2 p = positions[k];
        const auto [cx, cy] = cellOf(p);
        distances.clear();
        for (long long y = cy - 1; y <= cy + 1; ++y)
            for (long long x = cx - 1; x <= cx + 1; ++x) {
                const auto found = cells.find({x, y});
                if (found == cells.end())
                    continue;
                for (std::size_t other : found->second)
                    if (other != k)
                        distances.push_back(glm::distance(p, positions[other]));
            }
        // Fewer than four within reach: the fourth lies beyond it, and the proximity is Highest.
        float reach = Highest;
        if (distances.size() >= Neighbour) {
            // Puts the fourth-smallest distance at index 3 in linear time without sorting the
            // rest.
            std::nth_element(distances.begin(), distances.begin() + (Neighbour - 1), distances.end());
            reach = 1.5f * distances[Neighbour - 1];
        }
        proximities[k] = std::clamp(std::round(reach), Lowest, Highest);
    }
    return proximities;
}

// Asks only the OSM driver whether it would claim the file, without opening it as a dataset.
bool IsOpenStreetMap(const std::string& path)
{
    InitGdal();
    const char* const osm[] = {"OSM", nullptr};
    return GDALIdentifyDriverEx(path.c_str(), GDAL_OF_VECTOR, osm, nullptr) != nullptr;
}

bool VectorExtent(const std::string& path, bool buildings, const SourceSystem& system, GeoBox& extent,
                  std::string& error)
{
    const auto wgs = Wgs84();
    // The feature's envelope is in its layer's system; its two opposite corners are converted to
    // WGS 84 and added, and a feature whose corners fail to convert is passed over.
    return eachFeature(path, system, buildings, *wgs, nullptr, error, [&](OGRFeature& f, const Transform& t) {
        OGREnvelope e;
        f.GetGeometryRef()->getEnvelope(&e);
        double x0 = e.MinX, y0 = e.MinY, x1 = e.MaxX, y1 = e.MaxY;
        if (t.apply(x0, y0) && t.apply(x1, y1)) {
            extent.add(x0, y0);
            extent.add(x1, y1);
        }
    });
}

// The window spans every tile of the frame. Height defaults to 10 m and the bottom to 0 m. Each
// polygon of a multipolygon becomes its own Footprint sharing the attributes and label. A failed
// outer ring or one over 5,000 vertices counts as skipped; holes that fail ringOf are dropped.
bool ReadFootprints(const std::string& path, const SourceSystem& system, const ScenarioFrame& frame,
                    const FootprintSink& keep, VectorStats& stats, std::string& error)
{
    const auto target = frame.reference();
    const float width = static_cast<float>(frame.cols * frame.tileSize);
    const float depth = static_cast<float>(frame.rows * frame.tileSize);
    const double window[4] = {frame.originEast, frame.originNorth, frame.originEast + width, frame.originNorth + depth};
    return eachFeature(path, system, true, *target, window, error, [&](OGRFeature& f, const Transform& t) {
        const OGRGeometry* g = f.GetGeometryRef();
        std::vector<const OGRPolygon*> polygons;
        if (wkbFlatten(g->getGeometryType()) == wkbPolygon)
            polygons.push_back(g->toPolygon());
        else
            for (const OGRPolygon* p : *g->toMultiPolygon())
                polygons.push_back(p);
        const float height = BuildingHeight(attribute(f, "height"), attribute(f, "building:levels"), 10.0f);
        float minHeight = BuildingHeight(attribute(f, "min_height"), attribute(f, "building:min_level"), 0.0f);
        if (minHeight >= height)
            minHeight = 0.0f; // a bottom above the roof: neither can be trusted, stand it on the ground
        const std::string part = attribute(f, "building:part");
        std::string label = field(f, "name");
        if (label.empty()) {
            const std::string street = attribute(f, "addr:street"), number = attribute(f, "addr:housenumber");
            // Without a name, street "High Street" and number "12" give "High Street 12"; a number
            // without a street gives no label.
            label = street.empty() ? "" : street + (number.empty() ? "" : " " + number);
        }
        // A multipolygon's parts become one building each.
        for (const OGRPolygon* polygon : polygons) {
            Footprint b;
            b.height = height;
            b.minHeight = minHeight;
            b.part = !part.empty() && part != "no";
            b.label = label;
            bool valid = polygon->getExteriorRing() != nullptr;
            std::vector<glm::vec2> ring;
            if (valid && ringOf(*polygon->getExteriorRing(), t, frame, true, ring))
                b.rings.push_back(ring);
            else
                valid = false;
            for (int i = 0; valid && i < polygon->getNumInteriorRings(); ++i)
                if (ringOf(*polygon->getInteriorRing(i), t, frame, false, ring))
                    b.rings.push_back(ring);
            if (!valid || b.rings.front().size() > 5000) {
                ++stats.skipped;
                continue;
            }
            glm::vec2 lo(1e30f), hi(-1e30f);
            for (const glm::vec2& p : b.rings.front()) {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            b.centre = 0.5f * (lo + hi);
            // The spatial filter passes any feature whose envelope meets the widened window, so
            // buildings across the frame's border are kept only when their box's centre lies
            // inside, on the half-open range [0, width) by [0, depth); these are dropped without
            // counting.
            if (b.centre.x < 0 || b.centre.y < 0 || b.centre.x >= width || b.centre.y >= depth)
                continue;
            ++stats.read;
            keep(b);
        }
    });
}

// Only points with a name field of their own are read, unnamed ones without counting. The
// description may also come from other_tags. A failed transform counts as skipped; points outside
// the frame's half-open range are dropped without counting.
bool ReadPlaces(const std::string& path, const SourceSystem& system, const ScenarioFrame& frame, const PlaceSink& keep,
                VectorStats& stats, std::string& error)
{
    const auto target = frame.reference();
    const float width = static_cast<float>(frame.cols * frame.tileSize);
    const float depth = static_cast<float>(frame.rows * frame.tileSize);
    const double window[4] = {frame.originEast, frame.originNorth, frame.originEast + width, frame.originNorth + depth};
    return eachFeature(path, system, false, *target, window, error, [&](OGRFeature& f, const Transform& t) {
        Place p;
        p.name = field(f, "name");
        if (p.name.empty())
            return;
        p.description = attribute(f, "description");
        const OGRPoint* point = f.GetGeometryRef()->toPoint();
        double x = point->getX(), y = point->getY();
        if (!t.apply(x, y)) {
            ++stats.skipped;
            return;
        }
        p.position = glm::vec2(static_cast<float>(x - frame.originEast), static_cast<float>(y - frame.originNorth));
        if (p.position.x < 0 || p.position.y < 0 || p.position.x >= width || p.position.y >= depth)
            return;
        ++stats.read;
        keep(p);
    });
}

} // namespace tamov::import
