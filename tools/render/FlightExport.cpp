/*
 * Records, for each frame of a flight, the camera's view-projection matrix, its eye and the names
 * of the scene files drawn, then writes them out as one JSON file and one geometry file. Writing
 * loads every named scene through the resource queue's resolved path, and also every scene those
 * scenes place, however deep. It flattens each scene's node tree into items with world matrices
 * and appends each mesh's vertices and indices to one growing byte buffer. The JSON points into
 * flight.bin by byte offsets, and items point at meshes by their position in the "meshes" array,
 * so mesh records and buffer appends must keep the same order. recordFrame runs once per frame
 * before write, which only reads the recorded frames.
 */
#include "FlightExport.h"

#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/resource/ResourceRequestQueue.h"
#include "core/scenario/Layer.h"
#include "core/scenario/TileManager.h"
#include "vis/resource/SffResource.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/sff/SceneData.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstdint>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

namespace tamov::render {

namespace {

// Builds the name that write later resolves and loads: layer "ortho", row 3, column 12 gives
// "ortho_3_12.sff".
std::string tileScene(const std::string& layer, unsigned int row, unsigned int col)
{
    return layer + "_" + std::to_string(row) + "_" + std::to_string(col) + ".sff";
}

// JSON string of plain file names: quotes and backslashes escaped, control characters dropped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // Control characters below 0x20 are dropped, not escaped; the unsigned cast keeps bytes of
        // 0x80 and above, so UTF-8 text passes through unchanged.
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

// Writes count values as a JSON array in the stream's current float format: {1, 0.5} gives
// "[1,0.5]", and a count of 0 gives "[]".
void floats(std::ostream& out, const float* values, int count)
{
    out << '[';
    for (int i = 0; i < count; ++i)
        out << (i ? "," : "") << values[i];
    out << ']';
}

// Holds the bytes of flight.bin; append returns the byte offset where its data starts, so a first
// append of 12 floats lands at 0 and the next append starts at 48.
struct Binary {
    std::vector<char> bytes;
    std::size_t append(const void* data, std::size_t size)
    {
        const std::size_t at = bytes.size();
        const char* p = static_cast<const char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return at;
    }
};

// One mesh into the binary: its JSON record.
std::string meshRecord(Binary& binary, unsigned int pattern, int stride, const float* vertices,
                       std::size_t vertexFloats, const std::vector<std::uint32_t>& indices)
{
    std::ostringstream out;
    // Vertices go first, then indices, each at the buffer's current end with no padding;
    // vertexFloats counts floats, not vertices.
    const std::size_t vertexAt = binary.append(vertices, vertexFloats * sizeof(float));
    const std::size_t indexAt = binary.append(indices.data(), indices.size() * sizeof(std::uint32_t));
    out << "{\"pattern\":" << pattern << ",\"stride\":" << stride << ",\"vertexOffset\":" << vertexAt
        << ",\"vertexFloats\":" << vertexFloats << ",\"indexOffset\":" << indexAt
        << ",\"indexCount\":" << indices.size() << '}';
    return out.str();
}

// Checks 32-bit, then 16-bit, then 8-bit indices and widens the first filled list; a mesh with
// none gives an empty list, which is recorded with indexCount 0.
std::vector<std::uint32_t> indicesOf(const Mesh& mesh)
{
    if (!mesh.indices32().empty())
        return mesh.indices32();
    if (!mesh.indices16().empty())
        return std::vector<std::uint32_t>(mesh.indices16().begin(), mesh.indices16().end());
    return std::vector<std::uint32_t>(mesh.indices8().begin(), mesh.indices8().end());
}

} // namespace

void FlightRecorder::recordFrame(double t)
{
    Frame frame;
    frame.t = t;
    const Camera* camera = m_manager.camera();
    frame.viewProj = camera->getViewProj();
    frame.eye = camera->getEye();
    // The tiles the frame drew: the nearest ones of the query, and every visible one of the
    // always-drawn layers; then the placed models.
    const TileManager* tiles = m_manager.tileGrid();
    const unsigned int nearest = static_cast<unsigned int>(m_manager.getNumberOfTilesToDraw());
    // With no tile grid this loop never runs and the frame lists only models. A tile is listed
    // when its layer is visible, the tile is in an always-drawn layer or among the nearest tiles
    // of the query, and the camera visibility test passes.
    for (unsigned int i = 0; tiles && i < tiles->layers(); ++i) {
        const Layer* layer = tiles->layer(i);
        if (!layer->visible)
            continue;
        for (unsigned int row = 0; row < tiles->rows(); ++row)
            for (unsigned int col = 0; col < tiles->cols(); ++col)
                if ((layer->alwaysDraw || tiles->isInQuery(nearest, row, col)) &&
                    tiles->isVisible(camera, row, col, layer))
                    frame.scenes.push_back(tileScene(layer->name(), row, col));
    }
    // Models with an empty name are skipped; a scene drawn in several frames is listed again in
    // each of them.
    for (const ScenarioManager::Model& model : m_manager.models())
        if (!model.name.empty())
            frame.scenes.push_back(model.name);
    m_frames.push_back(std::move(frame));
}

bool FlightRecorder::write(const std::string& folder, std::ostream& out) const
{
    Binary binary;
    std::ostringstream meshes, scenes;
    int meshCount = 0;

    // Every scene the frames name, and the scenes they place, once each.
    std::deque<std::string> pending;
    // seen holds each name once across all frames and all placements, so a scene placed by many
    // scenes, or by itself, is loaded once and the queue always runs dry.
    std::set<std::string> seen;
    for (const Frame& frame : m_frames)
        for (const std::string& name : frame.scenes)
            if (seen.insert(name).second)
                pending.push_back(name);
    bool firstScene = true;
    // Breadth-first: instances met below push new names onto pending, so scenes reached only by
    // placement are written too.
    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        char path[4096];
        // A file that cannot be opened or parsed gives no entry in the scenes object, although
        // frames or instances may still name it.
        m_queue.resolve(name.c_str(), path, sizeof path);
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        SffResource resource(name.c_str());
        if (bytes.empty() || !resource.parse(bytes.data(), static_cast<unsigned int>(bytes.size())))
            continue;
        const std::unique_ptr<SceneData> data = resource.transferSceneData();
        if (!data)
            continue;
        // Maps each mesh's position in this scene to its index in the global "meshes" array; -1
        // marks a mesh without interleaved vertices, whose items are then left out.
        std::vector<int> meshIds;
        for (const Mesh& mesh : data->meshes) {
            if (mesh.interleaved().empty()) {
                meshIds.push_back(-1);
                continue;
            }
            meshes << (meshCount ? "," : "")
                   << meshRecord(binary, mesh.vertexPattern(), mesh.getVtxSize(), mesh.interleaved().data(),
                                 mesh.interleaved().size(), indicesOf(mesh));
            meshIds.push_back(meshCount++);
        }
        std::ostringstream items;
        bool firstItem = true;
        // The lambda receives itself as self so it can recurse. model = parent * node.transform,
        // so a child's matrix includes every ancestor: a root translation T and a child scale S
        // give T * S. Items come out in depth-first order.
        const auto walk = [&](const SceneData::Node& node, const glm::mat4& parent, const auto& self) -> void {
            const glm::mat4 model = parent * node.transform;
            for (const auto& primitive : node.primitives) {
                const int mesh = meshIds[static_cast<std::size_t>(primitive.first)];
                if (mesh < 0)
                    continue;
                const SceneData::Material& material = data->materials[static_cast<std::size_t>(primitive.second)];
                items << (firstItem ? "" : ",") << "{\"mesh\":" << mesh << ",\"texture\":" << quoted(material.name)
                      << ",\"color\":";
                floats(items, glm::value_ptr(material.color), 4);
                items << ",\"matrix\":";
                floats(items, glm::value_ptr(model), 16);
                items << '}';
                firstItem = false;
            }
            for (const SceneData::Node& child : node.children)
                self(child, model, self);
        };
        walk(data->root, glm::mat4(1.0f), walk);
        std::ostringstream instances;
        bool firstInstance = true;
        // Each placement keeps its own transform as given, without any node matrix applied; its
        // name becomes a key of the scenes object once that scene is loaded.
        for (const SceneData::Instance& instance : data->instances) {
            instances << (firstInstance ? "" : ",") << "{\"scene\":" << quoted(instance.name) << ",\"matrix\":";
            floats(instances, glm::value_ptr(instance.transform), 16);
            instances << '}';
            firstInstance = false;
            if (seen.insert(instance.name).second)
                pending.push_back(instance.name);
        }
        scenes << (firstScene ? "" : ",") << quoted(name) << ":{\"items\":[" << items.str() << "],\"instances\":["
               << instances.str() << "]}";
        firstScene = false;
    }

    // The terrain as the whole height-field mesh.
    std::string terrain = "null";
    // The terrain is written only when a height field exists and is valid; otherwise "terrain"
    // stays JSON null.
    if (const HeightField* field = m_manager.heightField(); field && field->valid()) {
        std::vector<float> vertices(field->meshVtxBufSize());
        // The height field hands out 16-bit indices, which are widened to the 32-bit layout that
        // every mesh in flight.bin shares.
        std::vector<unsigned short> narrow(field->meshIdxBufSize());
        field->meshVtxBuf(vertices.data());
        field->meshIdxBuf(narrow.data());
        meshes << (meshCount ? "," : "")
               << meshRecord(binary, 11, 8, vertices.data(), vertices.size(),
                             std::vector<std::uint32_t>(narrow.begin(), narrow.end()));
        // Taken before the increment, so the terrain points at the mesh record just appended.
        terrain = "{\"mesh\":" + std::to_string(meshCount++) + ",\"texture\":\"lod.rgb.dds\"}";
    }

    // Frames come first; the names in each frame's scenes list are keys of the scenes object
    // written after them.
    std::ofstream json(folder + "/flight.json");
    json << "{\"frames\":[";
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        const Frame& f = m_frames[i];
        json << (i ? "," : "") << "{\"t\":" << f.t << ",\"viewProj\":";
        floats(json, glm::value_ptr(f.viewProj), 16);
        json << ",\"eye\":";
        floats(json, glm::value_ptr(f.eye), 3);
        json << ",\"scenes\":[";
        for (std::size_t k = 0; k < f.scenes.size(); ++k)
            json << (k ? "," : "") << quoted(f.scenes[k]);
        json << "]}";
    }
    json << "],\"scenes\":{" << scenes.str() << "},\"meshes\":[" << meshes.str() << "],\"terrain\":" << terrain
         << "}\n";
    std::ofstream bin(folder + "/flight.bin", std::ios::binary);
    bin.write(binary.bytes.data(), static_cast<std::streamsize>(binary.bytes.size()));
    // Both files are written before either is checked, and a file that failed to open leaves its
    // stream not good, so any open or write failure on either file returns false.
    if (!json.good() || !bin.good()) {
        out << "Cannot write flight.json and flight.bin into " << folder << ".\n";
        return false;
    }
    out << "Wrote the flight for the three.js peer: " << m_frames.size() << " frames, " << meshCount << " meshes, "
        << binary.bytes.size() << " bytes of geometry.\n";
    return true;
}

} // namespace tamov::render
