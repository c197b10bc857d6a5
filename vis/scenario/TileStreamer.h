#pragma once

#include "vis/scenario/PlacedModels.h"

#include <glm/mat4x4.hpp>

#include <string>
#include <vector>

namespace tamov {

class AnnotationCache;
class Camera;
class Layer;
class RenderList;
class SceneCache;
class SceneManager;
class TerrainChunks;
class Texture;
class TextureCache;
class TileManager;

/// Chooses what a frame draws of the scenario into the scene manager's lists: the nearest tiles of
/// every visible layer within the budget (ground tiles into the ground list, with the annotations
/// of the points of interest), the tiles of always-drawn layers in view beyond them, the placed
/// models, and the terrain chunks in view that no ground tile hides. The caches are not owned. Main (render) thread only.
class TileStreamer {
public:
    static constexpr int DefaultNumberOfTilesToDraw = 9;

    TileStreamer(SceneCache& scenes, TextureCache& textures, AnnotationCache& annotations);

    int numberOfTilesToDraw() const { return m_numberOfTilesToDraw; }
    /// Nearest tiles drawn per frame; values below 1 store 1.
    void setNumberOfTilesToDraw(int count);
    void resetNumberOfTilesToDraw() { m_numberOfTilesToDraw = DefaultNumberOfTilesToDraw; }

    /// Rebuilds and sorts the main, ground and terrain lists of scene for this frame, and decides
    /// whether the background terrain is drawn. What the always-drawn layers and the models ask
    /// for is stamped one cache frame before the nearest tiles, so that a reduce evicts it first.
    void stream(TileManager& tiles, const Camera& camera, const std::vector<PlacedModel>& models,
                const TerrainChunks* terrain, Texture* terrainTexture, SceneManager& scene);
    /// Requests the scene file name and appends it to list with the model matrix.
    /// layer: the tiling layer the scene is a tile of (RenderItem::layer); -1 for none.
    void appendScene(const char* name, RenderList& list, const glm::mat4& model, int layer = -1);

private:
    void appendAlwaysDrawnLayers(TileManager& tiles, const Camera& camera, const Layer* groundLayer,
                                 RenderList& mainList);
    void appendModels(const std::vector<PlacedModel>& models, RenderList& mainList);
    void appendNearestTiles(TileManager& tiles, const Camera& camera, const Layer* groundLayer, const Layer* poiLayer,
                            RenderList& mainList, RenderList& groundList);
    /// The ground scene named by the name being built, remembering the tile when it fills it.
    void appendGroundTile(const TileManager& tiles, unsigned int row, unsigned int col, int layer,
                          RenderList& groundList);
    /// The terrain chunks in view, except those under ground tiles of this frame that fill their tiles.
    void appendTerrain(const TileManager& tiles, const Camera& camera, const TerrainChunks* terrain,
                       Texture* terrainTexture, RenderList& terrainList);

    SceneCache& m_scenes;
    TextureCache& m_textures;
    AnnotationCache& m_annotations;
    int m_numberOfTilesToDraw = DefaultNumberOfTilesToDraw;
    // Reused every frame: the tile file name being built.
    std::string m_nameScratch;
    // Tiles (row * cols + col) whose ground scene was drawn in this frame and fills its tile.
    std::vector<unsigned int> m_groundFilled;
};

} // namespace tamov
