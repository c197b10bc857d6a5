/*
 * Builds a scenario on disk inside a temporary folder that is made at construction and removed
 * with its contents at destruction. Each write checks valid() first, so a fixture without a folder
 * writes nothing and returns false. setTiling, addLayer and addSequence only collect settings,
 * which reach the description when writeDescription runs, so they must come first. Every file but
 * "scenario.json" goes under dataDir, which follows the revision set at the time of the write.
 * Tiles are single quads built by Quad and saved through SffWriter.
 */
#include "vis/testing/ScenarioFixture.h"

#include "core/base/Logger.h"
#include "core/camera/HeightField.h"
#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/texture/DdsWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tamov::testing {

namespace {

// Succeeds also when the folders already exist, since create_directories leaves the error code
// clear in that case.
bool makeParents(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return !error;
}

} // namespace

ScenarioFixture::ScenarioFixture()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tamo_scenario_XXXXXX").string();
    // mkdtemp replaces the Xs in place; when it fails m_dir stays empty, which makes valid()
    // false.
    if (mkdtemp(pattern.data()))
        m_dir = pattern + "/";
}

ScenarioFixture::~ScenarioFixture()
{
    // Nothing was made, so there is nothing to remove; errors while removing are swallowed into
    // the error code rather than thrown.
    if (m_dir.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(m_dir, error);
}

std::string ScenarioFixture::dataDir() const
{
    // For example dir "/tmp/tamo_scenario_ab12cd/" and revision "r1" give
    // "/tmp/tamo_scenario_ab12cd/data/r1/".
    return m_revision.empty() ? m_dir : m_dir + "data/" + m_revision + "/";
}

void ScenarioFixture::setRevision(const std::string& revision)
{
    m_revision = revision;
    m_info.setRevGuid(revision.c_str());
}

void ScenarioFixture::setTiling(float size, const glm::vec2& min, unsigned int rows, unsigned int cols)
{
    m_tiled = true;
    m_tileSize = size;
    m_min = min;
    m_rows = rows;
    m_cols = cols;
}

void ScenarioFixture::addLayer(const std::string& name, float lowest, float highest, const std::vector<Tile>& tiles)
{
    m_layers.push_back(LayerSpec{name, lowest, highest, tiles});
}

void ScenarioFixture::addSequence(const ShowMotionSequence& sequence)
{
    m_sequences.push_back(sequence);
}

glm::vec2 ScenarioFixture::tileMin(unsigned int row, unsigned int col) const
{
    // Columns step along x and rows along y: min (10, 20), size 100, row 2, column 3 give (310,
    // 220).
    return m_min + glm::vec2(m_tileSize * static_cast<float>(col), m_tileSize * static_cast<float>(row));
}

bool ScenarioFixture::writeDescription()
{
    if (m_tiled) {
        // Half a tile short of the last edge: the grid has exactly rows x cols tiles.
        const glm::vec2 max = tileMin(m_rows, m_cols) - glm::vec2(m_tileSize * 0.5f);
        TileManager tiles(m_tileSize, m_min, max, Logger::Standard());
        for (const LayerSpec& spec : m_layers) {
            Layer* layer = tiles.layer(spec.name.c_str());
            if (spec.tiles.empty()) {
                for (unsigned int row = 0; row < m_rows; ++row)
                    for (unsigned int col = 0; col < m_cols; ++col)
                        layer->set(row, col, spec.lowest, spec.highest);
            } else {
                for (const Tile& tile : spec.tiles)
                    layer->set(tile.first, tile.second, spec.lowest, spec.highest);
            }
        }
        // Layers reach the description only through the tiling, so layers added without setTiling
        // are never written.
        tiles.writeToNode(m_info.getTiling());
    }
    if (!m_sequences.empty()) {
        ShowMotionManager showMotion;
        for (const ShowMotionSequence& sequence : m_sequences)
            showMotion.addSequence(sequence);
        showMotion.writeToNode(m_info.getShowMotionInfo());
    }
    // The folder is checked only here, so the tiling and show-motion nodes are filled into m_info
    // even when no file results.
    return valid() && m_info.write((m_dir + "scenario.json").c_str());
}

bool ScenarioFixture::writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) const
{
    const std::string full = m_dir + path;
    if (!valid() || !makeParents(full))
        return false;
    // trunc replaces any earlier file; the stream state covers both a failed open and a failed
    // write.
    std::ofstream file(full, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool ScenarioFixture::writeText(const std::string& path, const std::string& text) const
{
    return writeBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

bool ScenarioFixture::writeHeightField(unsigned int n, float cellSize, float height) const
{
    const std::vector<float> heights(static_cast<std::size_t>(n) * n, height);
    const HeightField field(n, cellSize, cellSize, heights.data());
    const std::string path = dataDir() + "hf.grd";
    return valid() && makeParents(path) && field.toFile(path.c_str());
}

bool ScenarioFixture::writeTexture(const std::string& name, Rgba colour, unsigned int edge) const
{
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<std::size_t>(edge) * edge * 4);
    for (unsigned int i = 0; i < edge * edge; ++i)
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    const std::vector<unsigned char> dds = DdsWriter::Encode(DdsWriter::Rgba32, edge, edge, {pixels}, 1);
    const std::string path = dataDir() + name;
    // An empty encoding counts as failure before any folder is made.
    return !dds.empty() && valid() && makeParents(path) && DdsWriter::WriteFile(path.c_str(), dds);
}

bool ScenarioFixture::writeTile(const std::string& layer, unsigned int row, unsigned int col, float z,
                                const glm::vec4& colour, const FeatureInfo& feature) const
{
    const glm::vec2 lower = tileMin(row, col);
    // Layer "roads", row 2, column 5 give "roads_2_5.sff".
    const std::string name = layer + "_" + std::to_string(static_cast<int>(row)) + "_" +
                             std::to_string(static_cast<int>(col)) + ".sff";
    // The quad spans exactly the tile, from tileMin to tileMin plus the tile size on both axes.
    return writeScene(name, Quad(lower.x, lower.y, lower.x + m_tileSize, lower.y + m_tileSize, z, colour, feature));
}

bool ScenarioFixture::writeScene(const std::string& name, const SffWriter& scene) const
{
    const std::string path = dataDir() + name;
    return valid() && makeParents(path) && scene.save(path);
}

bool ScenarioFixture::writeAnnotations(const std::string& name, const std::vector<Annotation>& annotations) const
{
    JsonNode document;
    JsonNode& list = document["Annotations"];
    for (const Annotation& a : annotations) {
        JsonNode& record = list.append();
        record["ClassID"] = static_cast<int>(a.feature.classID);
        record["FeatureID"] = static_cast<double>(a.feature.featureID);
        JsonNode& position = record["Position"];
        position.append() = a.position.x;
        position.append() = a.position.y;
        position.append() = a.position.z;
        record["Content"] = a.content.c_str();
        record["Proximity"] = a.proximity;
    }
    std::ostringstream text;
    document.write(text);
    // writeText wants a path relative to dir(), so the root part of dataDir is cut off; for
    // revision "r1" this leaves "data/r1/" followed by name.
    return writeText(dataDir().substr(m_dir.size()) + name, text.str());
}

SffWriter ScenarioFixture::Quad(float x0, float y0, float x1, float y1, float z, const glm::vec4& colour,
                                const FeatureInfo& feature)
{
    const float positions[12] = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y1, z};
    // Counter-clockwise seen from above: front-facing for a camera looking down.
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    const std::uint32_t localIds[4] = {0, 0, 0, 0};
    SffWriter w;
    if (feature.isValid()) {
        // A mesh group without vertices inside the feature groups declares feature 0 of the file.
        w.beginFeature(static_cast<std::uint16_t>(feature.classID));
        w.beginFeature(static_cast<std::uint64_t>(feature.featureID)).beginMesh().endGroup().endGroup();
        w.endGroup();
    }
    // The material group is written before the mesh it colours.
    w.beginMaterial().materialColor(colour.r, colour.g, colour.b, colour.a).endGroup();
    w.beginMesh().positions(positions, 4).indices(indices, 6);
    if (feature.isValid())
        w.localIDs(localIds, 4);
    // Closes the mesh, leaving every opened group closed in the returned writer.
    w.endGroup();
    return w;
}

} // namespace tamov::testing
