#pragma once

#include "core/base/GuardedPtr.h"
#include "core/resource/UploadBudget.h"
#include "core/scenario/GeoReference.h"
#include "vis/render/FeatureInfo.h"
#include "vis/render/Sprite.h"
#include "vis/resource/ProcessingMode.h"
#include "vis/scenario/FeaturePicker.h"
#include "vis/scenario/PlacedModels.h"
#include "vis/scenario/ScenarioCallbacks.h"
#include "vis/scenario/ScenarioInfoHandler.h"
#include "vis/scenario/TileStreamer.h"
#include "vis/scenario/WatermarkOverlay.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tamov {

namespace testing {
class ScenarioManagerProbe;
}

class AnnotationCache;
class Camera;
class HeightField;
class HeightFieldHandler;
class HtmlOverlay;
class IAnimator;
class Logger;
class RenderList;
class ResourceProcessor;
class ResourceRequestQueue;
class ScenarioCallback;
class ScenarioInfo;
class ScenarioInfoHandler;
class SceneCache;
class SceneManager;
class TerrainChunks;
class ShowMotionManager;
class Texture;
class TextureCache;
class TileManager;
class VpFadingRenderer;
struct HeightFieldResult;
struct ScenarioInfoResult;
struct ShowMotionSequence;

/// Everything of one loaded scenario: its description, tile grid, terrain, caches, resource processor
/// and scene manager. Loads "scenario.json" and "hf.grd" by polling and adopts what their handlers
/// read; every frame its parts stream the tiles the camera sees (TileStreamer) and lay out the
/// watermarks (WatermarkOverlay); they answer picks (FeaturePicker) and convert geographic
/// coordinates (GeoReference). Neither the request queue nor the page overlay is owned. Everything
/// it and its parts report goes to the viewer's log it is given, from the main thread and from the
/// resource worker. Needs a current GL context from construction to destruction. Main (render)
/// thread only.
class ScenarioManager {
public:
    static constexpr unsigned int NoAutoPlay = 0xFFFFFFFFu;
    /// Where the current load stands.
    enum class LoadState {
        Idle,               ///< nothing requested yet, or everything dropped
        DescriptionPending, ///< "scenario.json" requested, not handled yet
        Loaded,             ///< the description was accepted: the scenario loads and streams from it
        Failed,             ///< the description was missing, unreadable, invalid or refused
    };
    static constexpr int DefaultNumberOfTilesToDraw = TileStreamer::DefaultNumberOfTilesToDraw;
    /// Cache budgets held at the start of every frame, in the caches' own size accounting.
    static constexpr unsigned int TextureCacheBudget = 83886080;   // 80 MiB
    static constexpr unsigned int SceneCacheBudget = 52428800;     // 50 MiB
    static constexpr unsigned int AnnotationCacheBudget = 8388608; // 8 MiB

    using Model = PlacedModel;

    /// log must outlive the manager (its worker reports until the manager is gone). mode: where
    /// loaded files are processed (RenderThreadSlices: in processResources()).
    ScenarioManager(ResourceRequestQueue* queue, HtmlOverlay* overlay, Logger& log,
                    ProcessingMode mode = platformProcessingMode());
    ~ScenarioManager();

    ScenarioManager(const ScenarioManager&) = delete;
    ScenarioManager& operator=(const ScenarioManager&) = delete;

    // Loading and callbacks.

    /// Forgets the current scenario (and lets go of the current animator) and requests
    /// "scenario.json" from the queue's base folder.
    void loadScenario();
    /// Drops everything loaded: caches, tiles, terrain, sequences, watermarks. Callbacks stay.
    void clear();
    /// The manager deletes it only when one of its events answers false.
    void addCallback(ScenarioCallback* callback);
    /// Unregisters the first entry equal to callback without deleting it; false when none was.
    bool removeCallback(ScenarioCallback* callback);
    /// The home view: the description's, else one over the tile grid, else (10, 10, 10) to the origin.
    void resetCamera();
    /// Index of the first sequence marked for auto-play, or NoAutoPlay.
    unsigned int autoPlaySequence() const;
    LoadState loadState() const { return m_loadState; }
    /// How the reading of the last description ended; Unread while none has.
    DescriptionOutcome descriptionOutcome() const { return m_descriptionOutcome; }

    // Frames.

    /// The size in pixels of the window the frames are drawn into: the viewport of drawMainPass and
    /// of the watermark layout, and the camera's aspect ratio. Until it is given, drawMainPass
    /// leaves the viewport as it is and the watermarks are not laid out.
    void setViewportSize(unsigned int width, unsigned int height);
    /// Once per frame before drawMainPass: loading, tile streaming, render lists, animator.
    void prepareDraw();
    void drawMainPass();
    /// Some scene of this frame's lists is still loading.
    bool isIncomplete() const;
    /// The resource worker has files to read or resources to let go.
    bool hasPendingWork() const;
    /// Processing in render-thread slices: processes loaded files for about budget (one at least);
    /// whether more wait. With a worker thread: false at once.
    bool processResources(std::chrono::steady_clock::duration budget);
    /// Processing in render-thread slices: whether processResources() has work. Otherwise false.
    bool hasResourceWork() const;
    int getNumberOfTilesToDraw() const { return m_streamer->numberOfTilesToDraw(); }
    /// Nearest tiles drawn per frame; values below 1 store 1.
    void setNumberOfTilesToDraw(int count);
    /// Drops every cached scene, texture and annotation tile; the budget goes back to 9.
    void clearCaches();
    /// Evicts everything not requested in the current cache frame (pinned textures stay).
    void reduceCaches();
    /// Requests a scene file and appends it to list untransformed.
    void addToRenderList(const char* name, RenderList* list);

    // Accessors.

    Camera* camera();
    HeightField* heightField() { return m_heightField.get(); }
    ResourceRequestQueue* rrq() { return m_queue; }
    /// The viewer's log, which every part of the scenario reports to.
    Logger& log() const { return m_log; }
    unsigned int sequences() const;
    /// Null for an index without a sequence.
    const ShowMotionSequence* sequence(unsigned int index) const;
    /// 0 before a description with a tiling was handled.
    unsigned int layers() const;
    /// False without a tile manager or for an index without a layer.
    bool layerVisible(unsigned int index) const;
    void setLayerVisible(unsigned int index, bool visible);
    /// The layer's display label; empty for an index without a layer.
    std::string layerName(unsigned int index) const;
    VpFadingRenderer* getVpFadingRenderer();
    /// Not owned; the scene manager detaches the previous one.
    void setAnimator(IAnimator* animator);
    IAnimator* getAnimator();
    void setDrawSky(bool on);
    bool drawSky() const;
    void setDrawWatermarks(bool on);
    bool drawWatermarks() const;
    /// Takes effect at once: the GL state is set up again.
    void setCulling(bool on);
    bool getCulling() const;

    /// The description as read; empty before one was.
    const ScenarioInfo& description() const { return *m_scenarioInfo; }
    /// The tile grid of the description; null without a valid tiling.
    const TileManager* tileGrid() const { return m_tileManager.get(); }
    /// Paces the uploads of the scene and texture caches; a new frame begins with each prepareDraw.
    const UploadBudget& uploadBudget() const { return m_uploadBudget; }

    // Watermarks.

    /// Whether the page may switch the watermarks off.
    bool canUpdateWatermarkSettings() const;
    void relayoutWatermarks() { m_watermarks->relayout(); }
    /// One per watermark of the description, laid out by the last prepareDraw.
    const std::vector<Sprite>& watermarkSprites() const { return m_watermarks->sprites(); }

    // Picking.

    void enablePicking(bool on);
    /// Selects the feature under window pixel (x, y) (y grows downwards) for the annotations; picking
    /// the highlighted feature again clears the selection. info receives the feature, or keeps its
    /// value when there is none.
    void pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& info) const;
    /// As pickAt; layer receives the index of the tiling layer the feature was drawn for, or -1.
    void pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& info,
                int& layer) const;
    /// The feature under window pixel (x, y) and its layer as pickAt finds them, leaving the
    /// selection as it is.
    void featureAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& info,
                   int& layer) const;
    /// The name of the tiling's layer index ("Buildings"); empty for an index without a layer.
    std::string layerKey(int index) const;
    /// Height of the terrain at scene (x, y); false without a height field or outside it.
    bool terrainHeightAt(double x, double y, double& height) const;
    void highlightFeature(const FeatureInfo& feature) const;

    // Geo-referencing through the description's UTM zone and origin.

    /// Leaves x and y unchanged when no coordinate system is known.
    void latLon2scene(double lat, double lon, double& x, double& y) const;
    /// Without a coordinate system the inputs are taken as scene coordinates.
    void latLon2scene(double lat, double lon, float& x, float& y) const;
    /// True when the result is a valid latitude and longitude (the inputs, without a coordinate system).
    bool scene2latLon(double& lat, double& lon, double x, double y) const;
    /// The coordinate system of the loaded description; invalid without one.
    const GeoReference& geoReference() const { return m_geoReference; }
    /// Moves the eye to (lat, lon) at scene height; nothing without a coordinate system.
    void setCameraPositionLL(double lat, double lon, double height);

    // Placed models.

    /// Index of the record now holding name: the first free slot, else a new one.
    unsigned int addModel(const char* name);
    /// Frees the slot (removes the last record); an index without a record is ignored.
    void removeModel(unsigned int index);
    /// Places the model on the terrain at (lat, lon), turned by angle; an index without a record is
    /// ignored.
    void setModelPosition(unsigned int index, double lat, double lon, float angle);
    const std::vector<Model>& models() const { return m_models.all(); }

private:
    // Tests look at the owned parts through it; hosts go through the interface above.
    friend class testing::ScenarioManagerProbe;

    void pollLoading();
    /// Takes over what the description gave: the scenario starts from it.
    void adopt(ScenarioInfoResult result);
    /// Takes over the terrain: height field, terrain mesh and its texture.
    void adopt(HeightFieldResult result);

    // The sky and terrain textures: requested once per load (and again after clearCaches) and
    // pinned, as are the watermarks'.
    void requestSkyTexture();
    void requestTerrainTexture();
    /// Stamps the fixed textures so that no reduce evicts them, even after a scene asked for one.
    void pinFixedTextures();

    Logger& m_log;
    UploadBudget m_uploadBudget;
    std::unique_ptr<SceneManager> m_sceneManager;
    std::unique_ptr<AnnotationCache> m_annotationCache;
    std::unique_ptr<SceneCache> m_sceneCache;
    std::unique_ptr<TextureCache> m_textureCache;
    std::unique_ptr<TileManager> m_tileManager;
    std::unique_ptr<HeightField> m_heightField;
    ResourceRequestQueue* m_queue;
    std::unique_ptr<ResourceProcessor> m_processor;
    std::unique_ptr<HeightFieldHandler> m_heightFieldHandler;
    std::unique_ptr<ScenarioInfoHandler> m_scenarioInfoHandler;
    std::unique_ptr<ScenarioInfo> m_scenarioInfo;
    GeoReference m_geoReference;
    std::unique_ptr<ShowMotionManager> m_showMotion;
    std::shared_ptr<TerrainChunks> m_terrain; // shared: render items guard their meshes by it
    std::unique_ptr<TileStreamer> m_streamer;
    std::unique_ptr<WatermarkOverlay> m_watermarks;
    std::unique_ptr<FeaturePicker> m_picker;
    ScenarioCallbacks m_callbacks;
    PlacedModels m_models;
    unsigned int m_viewportWidth = 0;
    unsigned int m_viewportHeight = 0;
    LoadState m_loadState = LoadState::Idle;
    DescriptionOutcome m_descriptionOutcome = DescriptionOutcome::Unread;

    // The fixed textures as requested (owned by the texture cache), to pin them again every frame.
    GuardedPtr<Texture> m_skyTexture;
    GuardedPtr<Texture> m_terrainTexture;
};

} // namespace tamov
