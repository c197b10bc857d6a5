/*
 * Fills the frame's render lists from the tile manager's query around the camera. stream resets
 * the query, finds the Ground and _POIS layers by name and clears the main and ground lists, then
 * appends always-drawn layers and placed models, the nearest tiles, and terrain, and sorts both
 * lists. The scene and texture caches are stepped once before each of the first two phases, so
 * nearest-tile requests carry the newer frame stamp. Nearest ground tiles that fill their
 * footprint are listed in m_groundFilled, which appendTerrain uses to leave out chunks hidden
 * under them.
 */
#include "vis/scenario/TileStreamer.h"

#include "core/camera/Camera.h"
#include "core/scenario/Layer.h"
#include "core/scenario/TileManager.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/render/TerrainChunks.h"
#include "vis/scene/Scene.h"
#include "vis/scene/SceneCache.h"
#include "vis/texture/TextureCache.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <charconv>

namespace tamov {

namespace {

const char* const kGroundLayer = "Ground";
const char* const kPoiLayer = "_POIS";

const glm::mat4& identity()
{
    static const glm::mat4 matrix(1.0f);
    return matrix;
}

void appendDecimal(std::string& out, int value)
{
    // An int needs at most eleven characters, so sixteen bytes always suffice and the result is
    // not checked.
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, end.ptr);
}

// "%s_%d_%d" plus extension, into a string reused from frame to frame: layer names come from the
// description and may be of any length.
void tileName(std::string& out, const std::string& layer, unsigned int row, unsigned int col, const char* extension)
{
    // assign keeps the buffer's capacity; for example Ground, row 3, col 12 and .sff give
    // Ground_3_12.sff.
    out.assign(layer);
    out += '_';
    appendDecimal(out, static_cast<int>(row));
    out += '_';
    appendDecimal(out, static_cast<int>(col));
    out += extension;
}

} // namespace

TileStreamer::TileStreamer(SceneCache& scenes, TextureCache& textures, AnnotationCache& annotations)
    : m_scenes(scenes), m_textures(textures), m_annotations(annotations)
{
}

void TileStreamer::setNumberOfTilesToDraw(int count)
{
    m_numberOfTilesToDraw = count > 0 ? count : 1;
}

void TileStreamer::stream(TileManager& tiles, const Camera& camera, const std::vector<PlacedModel>& models,
                          const TerrainChunks* terrain, Texture* terrainTexture, SceneManager& scene)
{
    // Called first, because query() and getNextTile both read the query this builds.
    tiles.resetQuery(&camera);

    const Layer* groundLayer = nullptr;
    const Layer* poiLayer = nullptr;
    for (unsigned int i = 0; i < tiles.layers(); ++i) {
        const Layer* layer = tiles.layer(i);
        if (layer->name() == kGroundLayer)
            groundLayer = layer;
        if (layer->name() == kPoiLayer)
            poiLayer = layer;
    }

    RenderList& mainList = *scene.getMainList();
    RenderList& groundList = *scene.getGroundList();
    mainList.clear();
    groundList.clear();
    m_annotations.beginFrame();

    // Phase one: what is stamped here counts as older than the nearest tiles at the next reduce.
    m_scenes.incFrame();
    m_textures.incFrame();
    appendAlwaysDrawnLayers(tiles, camera, groundLayer, mainList);
    appendModels(models, mainList);

    m_scenes.incFrame();
    m_textures.incFrame();
    appendNearestTiles(tiles, camera, groundLayer, poiLayer, mainList, groundList);

    // Runs after the nearest tiles, since it reads the m_groundFilled they just built.
    appendTerrain(tiles, camera, terrain, terrainTexture, *scene.getTerrainList());

    groundList.sort();
    mainList.sort();
    scene.setDrawBackground(groundLayer && !groundLayer->alwaysDraw && groundLayer->visible);
}

void TileStreamer::appendScene(const char* name, RenderList& list, const glm::mat4& model, int layer)
{
    // Counting before appending lets setLayerFrom tag just this scene's entries with the layer
    // index.
    const unsigned int before = list.count();
    m_scenes.request(name)->appendTo(&list, model);
    list.setLayerFrom(before, static_cast<std::int16_t>(layer));
}

void TileStreamer::appendAlwaysDrawnLayers(TileManager& tiles, const Camera& camera, const Layer* groundLayer,
                                           RenderList& mainList)
{
    // A layer's box lies within its tile's box, so every tile of a layer in view is in the query;
    // its first tiles are drawn with the nearest tiles, once. Walking the query, not the grid,
    // keeps the cost with the view.
    const std::vector<TileManager::TileRef>& query = tiles.query();
    // For example, with four nearest tiles the always-drawn layers start at query entry 4, leaving
    // entries 0 to 3 to appendNearestTiles.
    const std::size_t first = static_cast<std::size_t>(std::max(m_numberOfTilesToDraw, 0));
    for (unsigned int i = 0; i < tiles.layers(); ++i) {
        const Layer* layer = tiles.layer(i);
        // The ground layer is left to appendNearestTiles even when always drawn.
        if (layer == groundLayer || !layer->alwaysDraw || !layer->visible)
            continue;
        for (std::size_t q = first; q < query.size(); ++q) {
            if (!tiles.isVisible(&camera, query[q].row, query[q].col, layer))
                continue;
            tileName(m_nameScratch, layer->name(), query[q].row, query[q].col, ".sff");
            appendScene(m_nameScratch.c_str(), mainList, identity(), static_cast<int>(i));
        }
    }
}

void TileStreamer::appendModels(const std::vector<PlacedModel>& models, RenderList& mainList)
{
    for (const PlacedModel& model : models) {
        // A free slot: the model was removed.
        if (model.name.empty())
            continue;
        // Translate then rotate about z: the model turns around its own origin and is then placed
        // at position; glm takes the angle in radians.
        const glm::mat4 transform = glm::rotate(glm::translate(identity(), model.position), model.angle,
                                                glm::vec3(0.0f, 0.0f, 1.0f));
        appendScene(model.name.c_str(), mainList, transform);
    }
}

void TileStreamer::appendNearestTiles(TileManager& tiles, const Camera& camera, const Layer* groundLayer,
                                      const Layer* poiLayer, RenderList& mainList, RenderList& groundList)
{
    // Cleared before the early return, so terrain never culls against last frame's tiles.
    m_groundFilled.clear();
    if (m_numberOfTilesToDraw <= 0)
        return;
    unsigned int row = 0;
    unsigned int col = 0;
    // Stops after m_numberOfTilesToDraw tiles or when getNextTile has no more, which writes each
    // tile into row and col.
    for (int taken = 0; taken < m_numberOfTilesToDraw && tiles.getNextTile(row, col); ++taken) {
        for (unsigned int i = 0; i < tiles.layers(); ++i) {
            const Layer* layer = tiles.layer(i);
            if (!layer->visible || !tiles.isVisible(&camera, row, col, layer))
                continue;
            // Built before the branch because appendGroundTile requests the scene by
            // m_nameScratch.
            tileName(m_nameScratch, layer->name(), row, col, ".sff");
            if (layer == groundLayer)
                appendGroundTile(tiles, row, col, static_cast<int>(i), groundList);
            else
                appendScene(m_nameScratch.c_str(), mainList, identity(), static_cast<int>(i));
            if (layer == poiLayer) {
                // The POI layer also got its scene appended above; the name is then rebuilt with
                // .json for its annotations.
                tileName(m_nameScratch, layer->name(), row, col, ".json");
                m_annotations.show(m_nameScratch.c_str());
            }
        }
    }
}

void TileStreamer::appendGroundTile(const TileManager& tiles, unsigned int row, unsigned int col, int layer,
                                    RenderList& groundList)
{
    const unsigned int before = groundList.count();
    Scene* ground = m_scenes.request(m_nameScratch.c_str());
    ground->appendTo(&groundList, identity());
    groundList.setLayerFrom(before, static_cast<std::int16_t>(layer));
    // Lower corner of the tile in world units; for example min (0, 0), size 10, row 2 and col 3
    // give (30, 20).
    const glm::vec2 tileMin = glm::vec2(tiles.min()) + glm::vec2(float(col), float(row)) * tiles.tileSize();
    // Only a tile that appended something and fills its whole square is recorded, as row * cols +
    // col, for example 13 for row 2, col 3 of five columns.
    if (groundList.count() > before && ground->fills(tileMin, tileMin + tiles.tileSize()))
        m_groundFilled.push_back(row * tiles.cols() + col);
}

void TileStreamer::appendTerrain(const TileManager& tiles, const Camera& camera, const TerrainChunks* terrain,
                                 Texture* terrainTexture, RenderList& terrainList)
{
    terrainList.clear();
    if (!terrain)
        return;
    // Sorted so that covered can use binary_search.
    std::sort(m_groundFilled.begin(), m_groundFilled.end());
    const float size = tiles.tileSize();
    const glm::vec2 origin(tiles.min());
    const float rows = static_cast<float>(tiles.rows());
    const float cols = static_cast<float>(tiles.cols());
    // A chunk all of whose footprint lies under ground tiles drawn in this frame, each filling its
    // tile, is hidden by them and left out. Tiles that leave parts open keep the terrain below.
    const auto covered = [&](const glm::vec2& min, const glm::vec2& max) {
        // No filled tiles, or a tile size that is zero, negative or NaN: nothing is covered.
        if (m_groundFilled.empty() || !(size > 0.0f))
            return false;
        // A hair inside the footprint, so that an edge on a tile border does not reach the next tile.
        const float inset = size * 1e-3f;
        // For example origin 0, size 10 and a chunk from 10 to 20 give low 1.001 and high 1.999,
        // tile 1 only; without the inset high would be 2.0 and would also require tile 2.
        const glm::vec2 low = (min - origin + inset) / size;
        const glm::vec2 high = (max - origin - inset) / size;
        // A footprint reaching outside the grid is never covered; the negated form makes NaN fail
        // too.
        if (!(low.x >= 0.0f && low.y >= 0.0f && high.x < cols && high.y < rows))
            return false;
        const auto tileCols = static_cast<unsigned int>(cols);
        const auto firstRow = static_cast<unsigned int>(low.y);
        // max keeps the range non-empty when a chunk narrower than twice the inset gives high
        // below low.
        const auto lastRow = static_cast<unsigned int>(std::max(low.y, high.y));
        const auto firstCol = static_cast<unsigned int>(low.x);
        const auto lastCol = static_cast<unsigned int>(std::max(low.x, high.x));
        for (unsigned int row = firstRow; row <= lastRow; ++row)
            for (unsigned int col = firstCol; col <= lastCol; ++col)
                if (!std::binary_search(m_groundFilled.begin(), m_groundFilled.end(), row * tileCols + col))
                    return false;
        return true;
    };
    terrain->appendTo(terrainList, terrainTexture, camera, covered);
}

} // namespace tamov
