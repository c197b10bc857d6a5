#pragma once
// Test support for make-demo, header only: the written sample scenario and ways to look into it.

#include "DemoScenario.h"

#include "core/json/JsonNode.h"
#include "vis/render/FeatureInfo.h"
#include "vis/sff/SceneData.h"
#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffReadCallback.h"
#include "vis/sff/SffReader.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tamov::demo::testing {

namespace fs = std::filesystem;

/// A folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "tamo-make-demo-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

/// The small scenario with default options, written once for each build of the test program and
/// shared by its test processes (ctest runs every test in a process of its own): it lies beside the
/// program, under a name made from the program's size and time, and is moved into place only once
/// complete. Empty when it could not be written; error then says why.
inline const std::string& SmallScenario(std::string* error = nullptr)
{
    static std::string failure;
    static const std::string folder = [] {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) {
            failure = "cannot find the test program: " + ec.message();
            return std::string();
        }
        const auto stamp = std::to_string(fs::file_size(exe, ec)) + "-" +
                           std::to_string(fs::last_write_time(exe, ec).time_since_epoch().count());
        const fs::path base = exe.parent_path() / "make-demo-output";
        const fs::path ready = base / ("small-" + stamp);
        if (fs::exists(ready / "demo-facts.json", ec))
            return ready.string();
        fs::create_directories(base, ec);
        for (const auto& entry : fs::directory_iterator(base, ec)) // outputs of earlier builds
            if (entry.path().filename().string().rfind("small-", 0) == 0)
                fs::remove_all(entry.path(), ec);
        const fs::path partial = base / ("partial-" + std::to_string(getpid()));
        DemoSummary summary;
        if (!WriteDemoScenario(partial.string(), DemoOptions(), summary, failure)) {
            fs::remove_all(partial, ec);
            return std::string();
        }
        fs::rename(partial, ready, ec);
        if (ec) // another test process was quicker
            fs::remove_all(partial, ec);
        return ready.string();
    }();
    if (error)
        *error = failure;
    return folder;
}

inline std::string DataFolder(const std::string& root)
{
    return root + "/data/" + DemoRevision(DemoSize::Small) + "/";
}

inline std::optional<std::vector<char>> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline JsonNode ReadJson(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? JsonNode::Read(in) : JsonNode();
}

inline glm::vec3 ReadXYZ(const JsonNode& node)
{
    return glm::vec3(static_cast<float>(node["X"]), static_cast<float>(node["Y"]), static_cast<float>(node["Z"]));
}

/// Parses scene-file bytes as the viewer's worker does; features receives the file's feature list.
inline bool ParseScene(const std::vector<char>& bytes, SceneData& scene, std::vector<FeatureInfo>* features = nullptr)
{
    SffBufferStream in(bytes.data(), static_cast<unsigned int>(bytes.size()));
    SffReader reader(&in);
    SffReadCallback builder(&scene);
    const bool parsed = reader.parse(builder);
    builder.finish();
    if (features)
        *features = builder.features();
    return parsed;
}

struct Triangle {
    glm::vec3 a, b, c;
    FeatureInfo feature;
    /// Index of the material in its scene.
    int material = 0;
};

/// The triangles of a scene's own meshes placed with transform, each with the feature that picking
/// reports for it: feature when it is valid (an instance's), else that of the mesh range.
inline void Triangles(const SceneData& scene, const glm::mat4& transform, const FeatureInfo& feature,
                      std::vector<Triangle>& out)
{
    for (const auto& [meshIndex, material] : scene.root.primitives) {
        const Mesh& mesh = scene.meshes[meshIndex];
        const int stride = mesh.getVtxSize();
        const auto& v = mesh.interleaved();
        auto position = [&](std::uint32_t i) {
            return glm::vec3(transform * glm::vec4(v[i * stride], v[i * stride + 1], v[i * stride + 2], 1.0f));
        };
        auto index = [&](size_t k) -> std::uint32_t {
            switch (mesh.getIndexType()) {
            case 0x1401: return mesh.indices8()[k];
            case 0x1403: return mesh.indices16()[k];
            default: return mesh.indices32()[k];
            }
        };
        size_t range = 0;
        int left = mesh.ranges().empty() ? 0 : mesh.ranges()[0].count;
        for (int t = 0; t < mesh.getTriCount(); ++t) {
            Triangle tri{position(index(3 * t)), position(index(3 * t + 1)), position(index(3 * t + 2)), feature,
                         material};
            if (!feature.isValid() && range < mesh.ranges().size()) {
                while (left <= 0 && range + 1 < mesh.ranges().size())
                    left = mesh.ranges()[++range].count;
                tri.feature = mesh.ranges()[range].feature;
                left -= 3;
            }
            out.push_back(tri);
        }
    }
}

/// Distance along dir (unit length) at which the ray meets the triangle's front face, if it does.
inline std::optional<float> HitFront(const glm::vec3& origin, const glm::vec3& dir, const Triangle& t)
{
    const glm::vec3 e1 = t.b - t.a, e2 = t.c - t.a;
    const glm::vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    if (det < 1e-9f) // back face (culled by the viewer) or parallel
        return std::nullopt;
    const glm::vec3 s = origin - t.a;
    const float u = glm::dot(s, p) / det;
    const glm::vec3 q = glm::cross(s, e1);
    const float w = glm::dot(dir, q) / det;
    if (u < 0.0f || w < 0.0f || u + w > 1.0f)
        return std::nullopt;
    const float d = glm::dot(e2, q) / det;
    return d > 0.0f ? std::optional<float>(d) : std::nullopt;
}

} // namespace tamov::demo::testing
