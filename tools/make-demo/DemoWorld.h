#pragma once

#include "ScenarioNames.h"

#include "core/camera/HeightField.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace tamov::demo {

enum class DemoSize { Small, Large };

/// What a ground cell shows; each value is one material of the ground tiles.
enum class LandUse : std::uint8_t { Street, Road, Meadow, FieldA, FieldB, FieldC, Forest, Count };

/// What a block of the street grid holds.
enum class BlockRole : std::uint8_t { Rural, Built, Park, Plaza, TownHall, Landmark };

enum class LandmarkKind : std::uint8_t { TvTower, Cathedral, Rivertower };


struct Landmark {
    LandmarkKind kind;
    std::string name;
    /// Centre of the footprint, on the ground.
    glm::vec3 base;
    /// Highest point above base.z.
    float height;
    std::uint64_t featureID;
};

/// The stone bridge that carries the main road over the river: the one architectural model.
struct Bridge {
    /// The model's origin in the scene: the river bed under the middle of the span.
    glm::vec3 position;
    /// Along x (east), centred on position.
    float span;
    float width;
    /// Top of the deck above position.z.
    float deck;
    std::uint64_t featureID;
};

enum class Facade : std::uint8_t { House, Office, Tower, Stone, Count };
enum class Roof : std::uint8_t { Flat, Hip };

/// A box-shaped building on a lot of a city block.
struct Building {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    /// Foot of the walls, a little below the lowest ground point of the footprint.
    float base = 0.0f;
    /// Top of the walls.
    float eaves = 0.0f;
    /// Highest point: ridge, glass crown or roof structure.
    float top = 0.0f;
    Facade facade = Facade::House;
    Roof roof = Roof::Flat;
    /// Height of a glass crown on the roof; 0 without one.
    float crown = 0.0f;
    /// A small tower in the middle of the roof (the town hall's).
    bool clockTower = false;
    std::uint64_t featureID = 0;
};

struct PointOfInterest {
    std::string label;
    /// Foot of the marker, on the ground.
    glm::vec3 base;
    /// HTML when it begins with '<'. Never holds a double quote or a line break: the page overlay
    /// passes it inside a double-quoted script string.
    std::string content;
    float proximity;
    std::uint64_t featureID;
};

/// The whole sample scenario as a plan: terrain, river, street grid and land use, and the places
/// that the camera flights, the home view and the points of interest refer to. Everything follows
/// from the size and a fixed seed. Built once; then read from any number of threads.
class DemoWorld {
public:
    static constexpr std::uint64_t Seed = 0x7A3C1E52u;
    static constexpr float TileSize = 250.0f;
    static constexpr float BlockSize = 125.0f;
    /// Ground tiles are made of cells; blocks are 8 cells wide.
    static constexpr float CellSize = 15.625f;
    static constexpr int CellsPerTile = 16;
    static constexpr float StreetHalfWidth = 7.5f;
    static constexpr float SidewalkWidth = 3.0f;
    static constexpr float RiverHalfWidth = 20.0f;
    /// From the water's edge to the top of the valley side.
    static constexpr float BankWidth = 40.0f;
    static constexpr unsigned int HeightFieldSize = 257;
    static constexpr const char* BridgeModel = "models/bridge.sff";
    static constexpr const char* TreeScene = "trees/tree.sff";

    explicit DemoWorld(DemoSize size);

    DemoSize size() const { return m_size; }
    int rows() const { return m_tiles; }
    int cols() const { return m_tiles; }
    /// Edge of the square tiled area, which starts at the scene origin.
    float extent() const { return m_extent; }
    int blocks() const { return 2 * m_tiles; }
    int cells() const { return CellsPerTile * m_tiles; }

    const HeightField& heightField() const { return m_heightField; }
    /// The terrain surface as the viewer interpolates it.
    float ground(float x, float y) const { return m_heightField.query(x, y); }
    glm::vec3 groundNormal(float x, float y) const;

    float riverX(float y) const;
    /// Horizontal distance to the river's centre line (corrected for the meander's slope).
    float riverDistance(float x, float y) const;
    float waterLevel(float y) const;
    float cityDensity(float x, float y) const;
    /// 1 in the middle of the high-rise district, falling to 0 around it.
    float highRise(float x, float y) const;
    /// 0 to 1; woods grow above 0.6.
    float forest(float x, float y) const;
    float roadY() const { return m_roadY; }

    /// Blocks outside the grid are rural.
    BlockRole blockRole(int bx, int by) const;
    /// Cells outside the grid are meadow.
    LandUse landUse(int cx, int cy) const;
    /// Whether (x, y) lies within margin of a landmark's footprint or of the bridge.
    bool nearStructure(float x, float y, float margin) const;

    const std::vector<Landmark>& landmarks() const { return m_landmarks; }
    const Bridge& bridge() const { return m_bridge; }
    const std::vector<PointOfInterest>& pointsOfInterest() const { return m_pois; }
    /// Block of the town hall, the building that the home view looks at.
    glm::ivec2 townHallBlock() const { return m_townHallBlock; }
    /// The town hall: the first building of its tile.
    const Building& townHall() const { return m_townHall; }
    /// The middle of the town hall's roof.
    glm::vec3 townHallRoof() const;
    glm::vec3 homeEye() const { return m_homeEye; }
    glm::vec3 homeLookAt() const { return m_homeLookAt; }

    /// Tile (row, column) of a scene position, clamped into the grid.
    glm::ivec2 tileOf(float x, float y) const;
    int tileIndex(int row, int col) const { return row * cols() + col; }
    /// Feature ID of building k of a tile; at most 256 buildings per tile.
    static std::uint64_t BuildingFeature(int tileIndex, int k);
    /// Feature ID of tree k of a tile; at most 256 trees per tile.
    static std::uint64_t TreeFeature(int tileIndex, int k);

private:
    float analyticHeight(float x, float y) const;
    bool urbanBlock(int bx, int by) const;
    glm::vec2 blockCentre(int bx, int by) const;
    void planBlocks();
    void planBridge();
    void planLandmarks();
    void planTownHall();
    void planPointsOfInterest();

    DemoSize m_size;
    int m_tiles;
    float m_extent;
    std::vector<glm::vec3> m_cityCentres; // x, y, spread
    glm::vec2 m_highRiseCentre{0.0f};
    float m_highRiseSpread = 1.0f;
    glm::vec2 m_tvHill{0.0f};
    float m_roadY = 0.0f;
    HeightField m_heightField;
    std::vector<BlockRole> m_blockRoles;
    glm::ivec2 m_townHallBlock{0};
    Building m_townHall;
    glm::vec3 m_homeEye{0.0f};
    glm::vec3 m_homeLookAt{0.0f};
    std::vector<Landmark> m_landmarks;
    Bridge m_bridge{};
    std::vector<PointOfInterest> m_pois;
};

} // namespace tamov::demo
