#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace tamov {
class ResourceRequestQueue;
class ScenarioManager;
} // namespace tamov

namespace tamov::render {

/// Records what each frame of a flight shows (camera, and the scene files of the tiles and models
/// drawn) and writes it with the meshes of those scenes and of the terrain, for a plain three.js
/// peer of the browser benchmark to draw the same content along the same path: "flight.json" (the
/// frames, scenes, items and meshes) and "flight.bin" (float32 vertices, uint32 indices).
class FlightRecorder {
public:
    FlightRecorder(ScenarioManager& manager, const ResourceRequestQueue& queue) : m_manager(manager), m_queue(queue) {}

    /// After a frame of the flight at time t (seconds) has been prepared.
    void recordFrame(double t);
    /// False, with the reason on out, when a file cannot be written.
    bool write(const std::string& folder, std::ostream& out) const;

private:
    struct Frame {
        double t = 0.0;
        glm::mat4 viewProj{1.0f};
        glm::vec3 eye{0.0f};
        std::vector<std::string> scenes;
    };

    ScenarioManager& m_manager;
    const ResourceRequestQueue& m_queue;
    std::vector<Frame> m_frames;
};

} // namespace tamov::render
