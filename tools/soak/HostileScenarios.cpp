#include "HostileScenarios.h"

#include "vis/sff/SffWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tamov::soak {

namespace {

using Bytes = std::vector<std::uint8_t>;

const float kTriangle[9] = {0, 0, 0, 10, 0, 0, 0, 10, 5};
const std::uint32_t kTriangleIndices[3] = {0, 1, 2};

bool makeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool writeFile(const std::string& path, const void* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool writeFile(const std::string& path, const std::string& text)
{
    return writeFile(path, text.data(), text.size());
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    return writeFile(path, bytes.data(), bytes.size());
}

// A description over a rows x cols grid of size-unit tiles, looked at from the south-west; layers
// is the JSON of the "layers" member.
std::string description(float size, unsigned int rows, unsigned int cols, const std::string& layers)
{
    const std::string width = std::to_string(size * static_cast<float>(cols));
    const std::string height = std::to_string(size * static_cast<float>(rows));
    return "{\"version\": 2, \"homePosition\": {\"camPosition\": {\"X\": -50, \"Y\": -50, \"Z\": 80}, "
           "\"camLookAt\": {\"X\": " +
           width + " , \"Y\": " + height +
           ", \"Z\": 0}}, "
           "\"tiling\": {\"size\": " +
           std::to_string(size) + ", \"min\": {\"x\": 0, \"y\": 0}, \"max\": {\"x\": " + width + ", \"y\": " + height +
           "}, \"layers\": {" + layers + "}}}";
}

// "name": [0, 10, 0, 10, ...] for count tiles.
std::string fullLayer(const std::string& name, unsigned int count)
{
    std::string ranges;
    for (unsigned int i = 0; i < count; ++i)
        ranges += i ? ", 0, 10" : "0, 10";
    return "\"" + name + "\": [" + ranges + "]";
}

Bytes compressedScene(const Bytes& head, const Bytes& unit, std::size_t times)
{
    Bytes file{'S', 'F', 'Z', '0'};
    const Bytes z = SffWriter::CompressRepeated(head, unit.data(), unit.size(), times);
    file.insert(file.end(), z.begin(), z.end());
    return file;
}

// A triangle, then one record of 256 MiB of zeros: about 260 KB of file.
Bytes inflationBomb()
{
    SffWriter w;
    w.beginMaterial().materialColor(1, 0, 0, 1).endGroup();
    w.beginMesh().positions(kTriangle, 3).indices(kTriangleIndices, 3).endGroup();
    Bytes head = w.records();
    SffWriter::AppendVar32(head, 43);
    SffWriter::AppendVar32(head, 99);
    SffWriter::AppendVar32(head, 256u << 20);
    return compressedScene(head, Bytes(1 << 16, 0), (256u << 20) >> 16);
}

// Four million material groups, each a few bytes of records.
Bytes manyMaterials()
{
    SffWriter unit;
    unit.beginMaterial().textureName("t.rgb").endGroup();
    return compressedScene({}, unit.records(), 4000000);
}

// A feature, then a mesh of three positions with sixteen million local IDs.
Bytes manyLocalIds()
{
    SffWriter w;
    w.beginMesh().endGroup();
    w.beginMesh().positions(kTriangle, 3).indices(kTriangleIndices, 3);
    Bytes head = w.records();
    const std::size_t ids = 16u << 20;
    SffWriter::AppendVar32(head, 41);
    SffWriter::AppendVar32(head, 24);
    SffWriter::AppendVar32(head, static_cast<std::uint32_t>(ids));
    return compressedScene(head, Bytes(1 << 16, 0), ids >> 16);
}

std::string hugeAnnotations()
{
    const std::string content(20000, 'a');
    std::string text = "{\"Annotations\": [";
    for (int i = 0; i < 400; ++i) {
        text += (i ? ", " : "") + std::string("{\"ClassID\": 1, \"FeatureID\": ") + std::to_string(i) +
                ", \"Position\": [" + std::to_string(i % 20 * 5) + ", " + std::to_string(i / 20 * 5) +
                ", 1], \"Content\": \"" + content + "\", \"Proximity\": 100000}";
    }
    return text + "]}";
}

} // namespace

std::vector<std::string> WriteHostileScenarios(const std::string& folder)
{
    std::vector<std::string> written;
    if (!makeFolder(folder))
        return {};
    auto scenario = [&](const std::string& name, const std::string& json) {
        std::string dir = folder + "/" + name;
        if (!makeFolder(dir) || !writeFile(dir + "/scenario.json", json))
            return std::string();
        written.push_back(dir);
        return dir;
    };

    // Scene files: inflation, materials, local IDs, one kind per tile.
    const std::string scenes = scenario("scenes", description(100.0f, 2, 2, fullLayer("Buildings", 4)));
    const Bytes bomb = inflationBomb();
    if (scenes.empty() || !writeFile(scenes + "/Buildings_0_0.sff", bomb) ||
        !writeFile(scenes + "/Buildings_0_1.sff", manyMaterials()) ||
        !writeFile(scenes + "/Buildings_1_0.sff", manyLocalIds()) || !writeFile(scenes + "/Buildings_1_1.sff", bomb))
        return {};

    // 300 sparse layers over a million tiles: within the limits, a few tiles each.
    std::string layers;
    for (int i = 0; i < 300; ++i)
        layers += (i ? ", " : "") + std::string("\"L") + std::to_string(i) + "\": [0, 10]";
    if (scenario("sparse-layers", description(1.0f, 1024, 1024, layers)).empty())
        return {};

    // More layers than allowed: refused.
    layers.clear();
    for (int i = 0; i < 1100; ++i)
        layers += (i ? ", " : "") + std::string("\"L") + std::to_string(i) + "\": []";
    if (scenario("too-many-layers", description(10.0f, 100, 100, layers)).empty())
        return {};

    // Annotations by the hundred with 20 KB of content each, on every tile.
    const std::string pois = scenario("annotations", description(100.0f, 2, 2, fullLayer("_POIS", 4)));
    const std::string annotations = hugeAnnotations();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            if (pois.empty() ||
                !writeFile(pois + "/_POIS_" + std::to_string(r) + "_" + std::to_string(c) + ".json", annotations))
                return {};

    // No JSON at all (with NUL bytes inside).
    static const char garbage[] = "\x89PNG\r\n\x1a\n\0\0\0 not a description";
    if (scenario("garbage", std::string(garbage, sizeof garbage - 1)).empty())
        return {};
    return written;
}

} // namespace tamov::soak
