#pragma once
// Small scenarios on disk for tests and benchmarks that load through a real file-system queue,
// written with the project's own writers.

#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionSequence.h"
#include "vis/annotation/Annotation.h"
#include "vis/render/FeatureInfo.h"
#include "vis/sff/SffWriter.h"
#include "vis/testing/GlTestContext.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <utility>
#include <vector>

namespace tamov::testing {

/// Builds one scenario in a fresh temporary folder: "scenario.json" at its root and every other file
/// in the data folder ("data/<revision>/" once a revision is set). The folder and everything in it
/// go with the fixture. Main (test) thread only.
class ScenarioFixture {
public:
    using Tile = std::pair<unsigned int, unsigned int>; // row, column

    ScenarioFixture();
    ~ScenarioFixture();
    ScenarioFixture(const ScenarioFixture&) = delete;
    ScenarioFixture& operator=(const ScenarioFixture&) = delete;

    /// False when no temporary folder could be made.
    bool valid() const { return !m_dir.empty(); }
    /// The scenario's folder, ending in "/": the base directory of a FileSysRRQ.
    const std::string& dir() const { return m_dir; }
    /// Where every file but the description goes, ending in "/".
    std::string dataDir() const;

    /// The description as writeDescription stores it; set home view, CS, watermarks etc. here.
    ScenarioInfo& info() { return m_info; }
    /// The description's "revGuid"; moves the data folder to "data/<revision>/".
    void setRevision(const std::string& revision);
    /// A grid of rows x cols tiles of edge size with its lower corner at min. Without it the
    /// description has no "tiling".
    void setTiling(float size, const glm::vec2& min, unsigned int rows, unsigned int cols);
    /// A layer with content from lowest to highest on the listed tiles, every tile when none is
    /// listed.
    void addLayer(const std::string& name, float lowest, float highest, const std::vector<Tile>& tiles = {});
    void addSequence(const ShowMotionSequence& sequence);

    /// Lower-left corner of a tile in scene coordinates.
    glm::vec2 tileMin(unsigned int row, unsigned int col) const;
    float tileSize() const { return m_tileSize; }

    /// "scenario.json" with the tiling, layers and sequences given so far (version 2).
    bool writeDescription();
    /// Bytes or text at a path relative to dir(); folders on the way are made.
    bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) const;
    bool writeText(const std::string& path, const std::string& text) const;

    /// "hf.grd": n x n heights, all at height, cellSize apart from the origin.
    bool writeHeightField(unsigned int n, float cellSize, float height) const;
    /// A 32-bit DDS texture of edge x edge texels of one colour; name with its ".dds".
    bool writeTexture(const std::string& name, Rgba colour, unsigned int edge = 4) const;
    /// The scene "%s_%d_%d.sff" of layer: one quad over the whole tile at height z.
    bool writeTile(const std::string& layer, unsigned int row, unsigned int col, float z, const glm::vec4& colour,
                   const FeatureInfo& feature = FeatureInfo()) const;
    bool writeScene(const std::string& name, const SffWriter& scene) const;
    /// An annotation file ("Annotations" array) of the data folder.
    bool writeAnnotations(const std::string& name, const std::vector<Annotation>& annotations) const;

    /// One unlit, untextured quad from (x0, y0) to (x1, y1) at height z facing up; with a valid
    /// feature its vertices belong to that feature, for picking.
    static SffWriter Quad(float x0, float y0, float x1, float y1, float z, const glm::vec4& colour,
                          const FeatureInfo& feature = FeatureInfo());

private:
    struct LayerSpec {
        std::string name;
        float lowest;
        float highest;
        std::vector<Tile> tiles;
    };

    std::string m_dir;
    std::string m_revision;
    ScenarioInfo m_info;
    bool m_tiled = false;
    float m_tileSize = 0.0f;
    glm::vec2 m_min{0.0f};
    unsigned int m_rows = 0;
    unsigned int m_cols = 0;
    std::vector<LayerSpec> m_layers;
    std::vector<ShowMotionSequence> m_sequences;
};

} // namespace tamov::testing
