#include "Flight.h"

#include "JsonNumber.h"
#include "TileScenes.h"

#include "core/json/JsonNode.h"

#include <ogr_spatialref.h>

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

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

ShowMotionSequence OrbitFlight(const ScenarioFrame& f, const HeightField& field, float highest, glm::vec3& homeEye,
                               glm::vec3& homeLookAt)
{
    const float w = static_cast<float>(f.cols * f.tileSize), h = static_cast<float>(f.rows * f.tileSize);
    const glm::vec2 centre(0.5f * w, 0.5f * h);
    const float ground = field.query(centre.x, centre.y);
    const float radius = 0.6f * std::max(w, h);
    const float above = std::max(0.45f * radius, highest - ground + 100.0f);
    homeLookAt = glm::vec3(centre, ground);
    homeEye = homeLookAt + glm::vec3(0.0f, -0.8f * radius, above);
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
