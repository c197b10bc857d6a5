#include "Flight.h"

#include "JsonNumber.h"
#include "TileScenes.h"

#include "core/json/JsonNode.h"

#include <ogr_spatialref.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <utility>

namespace tamov::import {

namespace {

struct Keyframe {
    double time = 0;
    glm::vec3 eye{0.0f};
    glm::vec3 lookAt{0.0f};
    std::string caption;
    double duration = 4.0;
    double fade = 1.0;
};

bool position(const JsonNode& n, const Transform& toUtm, const ScenarioFrame& frame, glm::vec3& out)
{
    double lat = 0, lon = 0, height = 0;
    if (!n.isArrayType() || n.size() != 3 || !JsonNumber(n[0], lat) || !JsonNumber(n[1], lon) ||
        !JsonNumber(n[2], height) || std::fabs(lat) > 90 || std::fabs(lon) > 180 || std::fabs(height) > 100000)
        return false;
    double x = lon, y = lat;
    if (!toUtm.apply(x, y))
        return false;
    out = glm::vec3(static_cast<float>(x - frame.originEast), static_cast<float>(y - frame.originNorth),
                    static_cast<float>(height));
    return true;
}

} // namespace

bool ReadFlight(const std::string& path, const ScenarioFrame& frame, const HeightField& field, ShowMotionSequence& out,
                std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const JsonNode document = JsonNode::Read(in);
    const JsonNode& keys = document["keyframes"];
    if (!keys.isArrayType() || keys.size() < 2) {
        error = path + ": not a flight (a JSON object with \"keyframes\", at least two)";
        return false;
    }
    const auto utm = frame.reference();
    const auto wgs = Wgs84();
    Transform toUtm(*wgs, *utm);
    std::vector<Keyframe> frames;
    for (unsigned int i = 0; i < keys.size(); ++i) {
        const JsonNode& k = keys[i];
        Keyframe f;
        const bool ok = JsonNumber(k["time"], f.time) && position(k["eye"], toUtm, frame, f.eye) &&
                        position(k["lookAt"], toUtm, frame, f.lookAt) &&
                        (!k.contains("duration") || (JsonNumber(k["duration"], f.duration) && f.duration > 0)) &&
                        (!k.contains("fade") || (JsonNumber(k["fade"], f.fade) && f.fade >= 0)) &&
                        (!k.contains("caption") || k["caption"].isStringValue());
        if (!ok || f.time < 0 || f.time > 3600 || (!frames.empty() && f.time <= frames.back().time)) {
            error = path + ": key frame " + std::to_string(i + 1) +
                    " is not {\"time\", \"eye\": [lat, lon, height], \"lookAt\": [...]} after the one before";
            return false;
        }
        if (k.contains("caption"))
            f.caption = static_cast<const char*>(k["caption"]);
        frames.push_back(f);
    }

    ShowMotionShot shot;
    shot.label = "Flight";
    shot.keyFramePreview = "previews/flight.bmp";
    shot.samplingRate = FlightSamplingRate;
    const double start = frames.front().time, end = frames.back().time;
    const int samples = static_cast<int>(std::floor((end - start) / FlightSamplingRate)) + 1;
    std::size_t segment = 0;
    for (int s = 0; s < samples; ++s) {
        const double t = start + s * static_cast<double>(FlightSamplingRate);
        while (segment + 2 < frames.size() && t > frames[segment + 1].time)
            ++segment;
        const Keyframe &a = frames[segment], &b = frames[segment + 1];
        const float u = static_cast<float>(std::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0));
        CameraPosition p;
        p.eye = glm::mix(a.eye, b.eye, u);
        p.eye.z = std::max(p.eye.z, field.query(p.eye.x, p.eye.y) + 20.0f);
        p.lookAt = glm::mix(a.lookAt, b.lookAt, u);
        p.up = glm::vec3(0.0f, 0.0f, 1.0f);
        shot.samples.push_back(p);
    }
    out = ShowMotionSequence();
    const JsonNode& label = document["label"];
    out.label = label.isStringValue() ? static_cast<const char*>(label) : "Flight";
    out.keyFramePreview = "previews/flight.bmp";
    out.isAutoPlay = false;
    out.shots.push_back(shot);
    for (const Keyframe& f : frames)
        if (!f.caption.empty())
            out.captions.emplace_back(WatermarkInfoEnums::BottomCenter, 0.9f, glm::vec2(0.5f, 0.08f),
                                      glm::vec2(0.0f, 0.06f), f.time - start, f.duration, Caption::Fade, f.fade,
                                      Caption::Fade, f.fade, EscapeHtml(f.caption).c_str());
    return true;
}

namespace {

// The widest orbit's radius: its eye stays within about half the visible distance of what it looks
// at, and the far side of the square around that within the visible distance.
constexpr float WidestOrbit = 0.5f * VisibleDistance;

// Points at (i + 0.5) x step, i from 0 to n - 1, along one axis.
struct Lattice {
    double step = 1;
    int n = 0;

    double at(int i) const { return (i + 0.5) * step; }
    // The first and last indices within radius of c (first > last when none is).
    std::pair<int, int> within(double c, double radius) const
    {
        return {std::max(0, static_cast<int>(std::ceil((c - radius) / step - 0.5))),
                std::min(n - 1, static_cast<int>(std::floor((c + radius) / step - 0.5)))};
    }
};

// Where a view of radius metres over a large area looks: at the built tiles in the square (of side
// twice the radius) that holds most of them, else at the high ground of the square in which the
// terrain rises most; ties go to the square nearest the area's middle. highest: the highest
// sampled ground in the square around the point.
glm::vec2 focus(const ScenarioFrame& f, const HeightField& field, const std::vector<bool>& built, double radius,
                float& highest)
{
    const double w = f.cols * f.tileSize, h = f.rows * f.tileSize;
    const glm::dvec2 middle(0.5 * w, 0.5 * h);
    // Heights every sixteenth of the radius (enough to tell ridges from plains), at most 256 a side.
    const double step = std::max(radius / 16.0, std::max(w, h) / 256.0);
    const Lattice hx{step, static_cast<int>(std::ceil(w / step))}, hy{step, static_cast<int>(std::ceil(h / step))};
    std::vector<float> heights(static_cast<std::size_t>(hx.n) * hy.n);
    for (int j = 0; j < hy.n; ++j)
        for (int i = 0; i < hx.n; ++i)
            heights[static_cast<std::size_t>(j) * hx.n + i] = field.query(static_cast<float>(hx.at(i)),
                                                                          static_cast<float>(hy.at(j)));
    const Lattice tx{f.tileSize, f.cols}, ty{f.tileSize, f.rows};
    const bool anyBuilt = std::find(built.begin(), built.end(), true) != built.end();
    // Visits the lattice's points (or the built tiles' centres) in the square around c.
    auto visit = [&](const glm::dvec2& c, const std::function<void(const glm::dvec2&, float)>& at) {
        const Lattice &x = anyBuilt ? tx : hx, &y = anyBuilt ? ty : hy;
        const auto [i0, i1] = x.within(c.x, radius);
        const auto [j0, j1] = y.within(c.y, radius);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                const std::size_t k = static_cast<std::size_t>(j) * x.n + i;
                if (!anyBuilt || built[k])
                    at(glm::dvec2(x.at(i), y.at(j)), anyBuilt ? 0.0f : heights[k]);
            }
    };
    // Squares within the area at most 64 a side, a quarter radius apart at most (centred across a
    // side shorter than them).
    auto centres = [radius](double side) {
        if (side <= 2.0 * radius)
            return std::vector<double>{0.5 * side};
        std::vector<double> at;
        const double apart = std::max(0.25 * radius, (side - 2.0 * radius) / 64.0);
        for (double c = radius; c <= side - radius + 1.0; c += apart)
            at.push_back(c);
        return at;
    };
    glm::dvec2 best = middle;
    float bestScore = -1.0f;
    for (double cy : centres(h))
        for (double cx : centres(w)) {
            const glm::dvec2 c(cx, cy);
            float count = 0.0f, lo = 1e30f, hi = -1e30f;
            visit(c, [&](const glm::dvec2&, float z) {
                count += 1.0f;
                lo = std::min(lo, z);
                hi = std::max(hi, z);
            });
            const float score = anyBuilt ? count : std::max(0.0f, hi - lo);
            // A metre of relief more is no better view.
            const float tie = anyBuilt ? 0.5f : 1.0f;
            if (score > bestScore + tie ||
                (score > bestScore - tie && glm::length(c - middle) < glm::length(best - middle))) {
                bestScore = std::max(score, bestScore);
                best = c;
            }
        }
    // Then towards the middle of what is there: a few steps to the mean of the built tiles (or of
    // the ground, weighted by its rise over the square's lowest) in the square around the point.
    for (int k = 0; k < 4; ++k) {
        float lo = 1e30f;
        visit(best, [&](const glm::dvec2&, float z) { lo = std::min(lo, z); });
        glm::dvec2 sum(0.0);
        double weight = 0.0;
        visit(best, [&](const glm::dvec2& p, float z) {
            const double rise = anyBuilt ? 1.0 : static_cast<double>(z - lo) * (z - lo);
            sum += rise * p;
            weight += rise;
        });
        if (weight > 0.0)
            best = sum / weight;
    }
    highest = field.query(static_cast<float>(best.x), static_cast<float>(best.y));
    const auto [i0, i1] = hx.within(best.x, radius);
    const auto [j0, j1] = hy.within(best.y, radius);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            highest = std::max(highest, heights[static_cast<std::size_t>(j) * hx.n + i]);
    return glm::vec2(best);
}

} // namespace

ShowMotionSequence OrbitFlight(const ScenarioFrame& f, const HeightField& field, float highest,
                               const std::vector<bool>& built, glm::vec3& homeEye, glm::vec3& homeLookAt)
{
    const float w = static_cast<float>(f.cols * f.tileSize), h = static_cast<float>(f.rows * f.tileSize);
    float radius = 0.6f * std::max(w, h);
    glm::vec2 centre(0.5f * w, 0.5f * h);
    const bool large = radius > WidestOrbit;
    if (large) {
        radius = WidestOrbit;
        centre = focus(f, field, built, static_cast<double>(radius), highest);
    }
    const float ground = field.query(centre.x, centre.y);
    float above = std::max(0.45f * radius, highest - ground + 100.0f);
    if (large)
        above = std::min(above, 0.5f * VisibleDistance);
    homeLookAt = glm::vec3(centre, ground);
    homeEye = homeLookAt + glm::vec3(0.0f, -0.8f * radius, above);
    if (large)
        homeEye.z = std::max(homeEye.z, field.query(homeEye.x, homeEye.y) + 50.0f);
    ShowMotionShot shot;
    shot.label = "Orbit";
    shot.keyFramePreview = "previews/orbit.bmp";
    shot.samplingRate = 0.5f;
    const int samples = 73;
    for (int k = 0; k < samples; ++k) {
        const float a = -1.5707963f + 6.2831853f * static_cast<float>(k) / static_cast<float>(samples - 1);
        CameraPosition p;
        p.eye = homeLookAt + glm::vec3(radius * std::cos(a), radius * std::sin(a), above);
        p.eye.z = std::max(p.eye.z, field.query(p.eye.x, p.eye.y) + 50.0f);
        p.lookAt = homeLookAt;
        p.up = glm::vec3(0.0f, 0.0f, 1.0f);
        shot.samples.push_back(p);
    }
    ShowMotionSequence sequence;
    sequence.label = "Orbit over the area";
    sequence.keyFramePreview = "previews/orbit.bmp";
    sequence.isAutoPlay = false;
    sequence.shots.push_back(shot);
    return sequence;
}

} // namespace tamov::import
