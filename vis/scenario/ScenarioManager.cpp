/*
 * Owns one scenario's parts and drives its loading from the render loop. The constructor builds
 * the parts so that each is created after those it is handed. Every cache goes through the one
 * resource processor, and the scene and texture caches share one upload budget. loadScenario drops
 * the old scenario and requests the description. Each prepareDraw first polls that request; once a
 * result arrives, adopt takes it over and the callbacks hear finishedLoading. When the description
 * gives a tile grid, later frames request the height field, adopt it, and stream tiles from the
 * camera. clear and the destructor take the parts down again.
 */
#include "vis/scenario/ScenarioManager.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/resource/ResourceRequestQueue.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/render/TerrainChunks.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/scenario/HeightFieldHandler.h"
#include "vis/scenario/ScenarioInfoHandler.h"
#include "vis/scene/SceneCache.h"
#include "vis/texture/Texture.h"
#include "vis/texture/TextureCache.h"

#include <algorithm>
#include <cmath>

namespace tamov {

namespace {

const char* const kSkyTexture = "sky/sky.rgb.dds";
const char* const kTerrainTexture = "lod.rgb.dds";

// Every message a handler collected is logged as an error, whatever the outcome.
void report(const LoadMessages& messages, Logger& log)
{
    for (const std::string& message : messages)
        log.error(message.c_str());
}

} // namespace

// The texture cache must exist before the scene cache, which is handed it, and both need the
// processor; the camera is given the height field here, so that pointer must be taken back before
// the field is freed.
ScenarioManager::ScenarioManager(ResourceRequestQueue* queue, HtmlOverlay* overlay, Logger& log, ProcessingMode mode)
    : m_log(log), m_queue(queue)
{
    m_showMotion = std::make_unique<ShowMotionManager>();
    m_processor = std::make_unique<ResourceProcessor>(queue, log, mode);
    m_textureCache = std::make_unique<TextureCache>(m_processor.get(), log);
    m_sceneCache = std::make_unique<SceneCache>(m_textureCache.get(), m_processor.get(), log);
    m_textureCache->setUploadBudget(&m_uploadBudget);
    m_sceneCache->setUploadBudget(&m_uploadBudget);
    m_annotationCache = std::make_unique<AnnotationCache>(m_processor.get(), overlay, log);
    m_scenarioInfo = std::make_unique<ScenarioInfo>();
    m_heightField = std::make_unique<HeightField>();
    m_sceneManager = std::make_unique<SceneManager>(log);
    m_sceneManager->camera()->setHeightField(m_heightField.get());
    m_streamer = std::make_unique<TileStreamer>(*m_sceneCache, *m_textureCache, *m_annotationCache);
    m_watermarks = std::make_unique<WatermarkOverlay>(*m_textureCache, *m_sceneManager->getWatermarkRenderer());
    m_picker = std::make_unique<FeaturePicker>(*m_sceneManager, *m_annotationCache);
}

// clear runs first, while every part it calls still exists; the handlers go before the caches and
// the processor they read through.
ScenarioManager::~ScenarioManager()
{
    clear();
    m_picker.reset();
    m_watermarks.reset();
    m_streamer.reset();
    m_heightFieldHandler.reset();
    m_scenarioInfoHandler.reset();
    m_sceneCache.reset();
    m_textureCache.reset();
    // Before the processor: its tiles give their resources back to it (clear left none, but a
    // destructor that depends on that is one edit away from a use after free).
    m_annotationCache.reset();
    m_processor.reset();
    m_showMotion.reset();
    m_scenarioInfo.reset();
    // The camera belongs to the scene manager, which is freed last, so it must stop pointing at
    // the height field first.
    m_sceneManager->camera()->setHeightField(nullptr);
    m_heightField.reset();
    m_sceneManager.reset();
}

// ---------------------------------------------------------------------------------------------
// Loading and callbacks

void ScenarioManager::loadScenario()
{
    // A flight of the old scenario would go on reading its freed sequences. (Not in clear: the
    // destructor runs it after the host may have deleted its animators.)
    if (m_sceneManager->getAnimator())
        m_sceneManager->setAnimator(nullptr);
    // Dropping both handlers here keeps a read begun for the previous scenario from being adopted
    // into the new one.
    clear();
    m_scenarioInfoHandler.reset();
    m_heightFieldHandler.reset();
    // The description lives in the base folder; a revision folder of an earlier load must not
    // hide it.
    if (m_queue)
        m_queue->setSubDir("");
    m_scenarioInfoHandler = std::make_unique<ScenarioInfoHandler>(m_queue);
    // The outcome is reset, so descriptionOutcome reads Unread until the new description has been
    // handled.
    m_loadState = LoadState::DescriptionPending;
    m_descriptionOutcome = DescriptionOutcome::Unread;
    m_callbacks.startLoading();
}

// Registered callbacks stay; cleanUp only erases entries already emptied, and does so only when no
// event is running. The handlers are not touched, but without a tile manager prepareDraw creates
// no height-field handler.
void ScenarioManager::clear()
{
    m_textureCache->clear();
    m_sceneCache->clear();
    m_annotationCache->removeAll();
    m_streamer->resetNumberOfTilesToDraw();
    m_callbacks.cleanUp();
    m_sceneManager->clear();
    m_heightField->clear();
    m_showMotion->clear();
    m_terrain.reset();
    m_tileManager.reset();
    // The cleared cache took the textures along.
    m_watermarks->clear();
    m_skyTexture = nullptr;
    m_terrainTexture = nullptr;
    // A zone left from the previous scenario would place the next one's coordinates wrongly.
    m_geoReference = GeoReference();
    // adopt overwrites this with Failed after clearing an abandoned load.
    m_loadState = LoadState::Idle;
}

void ScenarioManager::addCallback(ScenarioCallback* callback)
{
    m_callbacks.add(callback);
}

bool ScenarioManager::removeCallback(ScenarioCallback* callback)
{
    return m_callbacks.remove(callback);
}

void ScenarioManager::pollLoading()
{
    // The handler is dropped once it has delivered, so a description is adopted only once;
    // finishedLoading follows adopt for every outcome, so callbacks see the state it left.
    if (m_scenarioInfoHandler && m_scenarioInfoHandler->process()) {
        ScenarioInfoResult result = m_scenarioInfoHandler->takeResult();
        m_scenarioInfoHandler.reset();
        adopt(std::move(result));
        m_callbacks.finishedLoading();
    }
}

// Refused, Abandoned and Accepted results all replace the description. clear leaves m_scenarioInfo
// alone, so an abandoned description can still be read after everything else is dropped.
void ScenarioManager::adopt(ScenarioInfoResult result)
{
    report(result.messages, m_log);
    using Outcome = DescriptionOutcome;
    m_descriptionOutcome = result.outcome;
    if (result.outcome != Outcome::Unread)
        *m_scenarioInfo = std::move(result.info);
    if (result.outcome == Outcome::Abandoned)
        clear();
    if (result.outcome != Outcome::Accepted) {
        m_loadState = LoadState::Failed;
        return;
    }
    m_loadState = LoadState::Loaded;

    m_tileManager = std::move(result.tiles);
    m_geoReference = result.geoReference;
    *m_showMotion = std::move(result.showMotion);
    // Later requests, the height field and the tiles among them, come from the revision folder;
    // loadScenario reset it to the base folder.
    if (m_queue && !result.subDir.empty())
        m_queue->setSubDir(result.subDir.c_str());

    camera()->setCameraLock(m_scenarioInfo->getTerrainLock());
    m_sceneManager->setDrawWatermarks(true);
    // This comes after the tile manager is taken over, because the fallback home view is placed
    // over the tile grid.
    resetCamera();

    std::vector<Watermark> watermarks;
    if (m_scenarioInfo->getWatermarks(watermarks))
        m_watermarks->load(watermarks);

    requestSkyTexture();
}

// The field is taken only when it was read; the terrain mesh and its texture only when there are
// mesh vertices, so a field without a mesh leaves m_terrain as it was.
void ScenarioManager::adopt(HeightFieldResult result)
{
    report(result.messages, m_log);
    if (result.read)
        *m_heightField = std::move(result.field);
    if (result.meshVertices.empty())
        return;
    m_terrain = std::make_shared<TerrainChunks>(result.meshVertices.data(), result.meshSide);
    requestTerrainTexture();
}

// Without a home view in the description, a grid from (0, 0, 0) to (100, 100, 0) gives length
// 141.4 and d = 70.7. The view looks at (50, 50, h), with h from the height field when it is
// valid, from (-20.7, -20.7, h + 70.7). d never exceeds 100.
void ScenarioManager::resetCamera()
{
    glm::vec3 eye(10.0f, 10.0f, 10.0f);
    glm::vec3 lookAt(0.0f);
    glm::vec3 homeEye, homeLookAt;
    if (m_scenarioInfo->getHomeCamPosition(homeEye) && m_scenarioInfo->getHomeCamLookAt(homeLookAt)) {
        eye = homeEye;
        lookAt = homeLookAt;
    } else if (m_tileManager) {
        const glm::vec3& min = m_tileManager->min();
        const glm::vec3& max = m_tileManager->max();
        lookAt = (min + max) / 2.0f;
        if (m_heightField->valid())
            lookAt.z = m_heightField->query(lookAt.x, lookAt.y);
        const float d = std::min(glm::length(max - min) / 2.0f, 100.0f);
        eye = lookAt + glm::vec3(-d, -d, d);
    }
    Camera* cam = camera();
    cam->setEye(eye);
    cam->setLookAt(lookAt);
    cam->setUp(glm::vec3(0.0f, 0.0f, 1.0f));
}

unsigned int ScenarioManager::autoPlaySequence() const
{
    // Null sequences are skipped; the first auto-play sequence found wins.
    for (unsigned int i = 0; i < m_showMotion->sequences(); ++i) {
        const ShowMotionSequence* s = m_showMotion->sequence(i);
        if (s && s->isAutoPlay)
            return i;
    }
    return NoAutoPlay;
}

// ---------------------------------------------------------------------------------------------
// Fixed textures

void ScenarioManager::requestSkyTexture()
{
    // The sky renderer is handed the texture at once, so the sky draws as soon as the texture
    // arrives.
    m_skyTexture = m_textureCache->requestPinned(kSkyTexture);
    m_sceneManager->getSkyRenderer()->setTexture(m_skyTexture.get());
}

void ScenarioManager::requestTerrainTexture()
{
    m_terrainTexture = m_textureCache->requestPinned(kTerrainTexture);
}

// Runs every frame after streaming, so a request a scene made during the frame cannot leave a
// fixed texture open to eviction.
void ScenarioManager::pinFixedTextures()
{
    if (m_skyTexture)
        m_skyTexture->setReqFrame(Cache::Pinned);
    if (m_terrainTexture)
        m_terrainTexture->setReqFrame(Cache::Pinned);
    m_watermarks->pinTextures();
}

// ---------------------------------------------------------------------------------------------
// Frames

void ScenarioManager::setViewportSize(unsigned int width, unsigned int height)
{
    // The size is stored even when it is zero; the aspect changes only when both sides are
    // positive, which avoids dividing by a zero height.
    m_viewportWidth = width;
    m_viewportHeight = height;
    m_sceneManager->setViewportSize(width, height);
    if (width > 0 && height > 0)
        camera()->setAspect(static_cast<float>(static_cast<double>(width) / static_cast<double>(height)));
}

// The upload frame starts and the caches shrink to their budgets before this frame's requests,
// then the processor sorts its queue. Until a description gives a tile grid, the frame does
// nothing more.
void ScenarioManager::prepareDraw()
{
    m_uploadBudget.beginFrame();
    m_textureCache->reduce(TextureCacheBudget);
    m_sceneCache->reduce(SceneCacheBudget);
    m_annotationCache->reduce(AnnotationCacheBudget);
    m_processor->sort();
    pollLoading();
    if (!m_tileManager)
        return;

    // Created only after adopt has set the queue's revision folder, so "hf.grd" is requested from
    // it.
    if (!m_heightFieldHandler)
        m_heightFieldHandler = std::make_unique<HeightFieldHandler>(m_queue);
    if (m_heightFieldHandler->process())
        adopt(m_heightFieldHandler->takeResult());

    Camera* cam = camera();
    // Tiles are streamed for what this camera sees, with the placed models and, when loaded, the
    // terrain mesh and its texture.
    m_streamer->stream(*m_tileManager, *cam, m_models.all(), m_terrain.get(), m_terrainTexture.get(), *m_sceneManager);
    pinFixedTextures();

    m_watermarks->layout(*m_scenarioInfo, m_viewportWidth, m_viewportHeight);
    m_sceneManager->preparePass();
    // The annotations are laid out after the pass is prepared, and the highlight is taken from
    // their current state.
    m_annotationCache->layout(cam);
    m_sceneManager->highlightFeature(m_annotationCache->highlighted());
}

void ScenarioManager::drawMainPass()
{
    m_sceneManager->drawMainPass();
}

bool ScenarioManager::isIncomplete() const
{
    return m_sceneManager->isIncomplete();
}

bool ScenarioManager::hasPendingWork() const
{
    return m_processor->hasPendingWork();
}

bool ScenarioManager::processResources(std::chrono::steady_clock::duration budget)
{
    return m_processor->processFor(budget);
}

bool ScenarioManager::hasResourceWork() const
{
    return m_processor->hasWorkForRenderThread();
}

void ScenarioManager::setNumberOfTilesToDraw(int count)
{
    m_streamer->setNumberOfTilesToDraw(count);
}

void ScenarioManager::clearCaches()
{
    m_textureCache->clear();
    m_sceneCache->clear();
    m_annotationCache->removeAll();
    m_streamer->resetNumberOfTilesToDraw();
    // What the lists still hold of the cleared caches is not drawn (its guards have gone) until the
    // next prepareDraw rebuilds them. The fixed textures are requested only once per load: ask for
    // them again, or the sky, the terrain and the watermarks would stay without.
    if (m_skyTexture.identity())
        requestSkyTexture();
    m_watermarks->requestTexturesAgain();
    if (m_terrain)
        requestTerrainTexture();
}

void ScenarioManager::reduceCaches()
{
    // Items of the lists whose scenes or textures go now are not drawn until the next prepareDraw
    // rebuilds the lists.
    m_textureCache->reduce(0);
    m_sceneCache->reduce(0);
}

void ScenarioManager::addToRenderList(const char* name, RenderList* list)
{
    // A null name or list is ignored without requesting anything.
    if (!name || !list)
        return;
    m_streamer->appendScene(name, *list, glm::mat4(1.0f));
}

// ---------------------------------------------------------------------------------------------
// Accessors

Camera* ScenarioManager::camera()
{
    return m_sceneManager->camera();
}

unsigned int ScenarioManager::sequences() const
{
    return m_showMotion->sequences();
}

const ShowMotionSequence* ScenarioManager::sequence(unsigned int index) const
{
    return m_showMotion->sequence(index);
}

unsigned int ScenarioManager::layers() const
{
    // Layer counts and lookups answer 0, false or empty before a tile manager exists.
    return m_tileManager ? m_tileManager->layers() : 0;
}

bool ScenarioManager::layerVisible(unsigned int index) const
{
    const Layer* layer = m_tileManager ? m_tileManager->layer(index) : nullptr;
    return layer && layer->visible;
}

void ScenarioManager::setLayerVisible(unsigned int index, bool visible)
{
    Layer* layer = m_tileManager ? m_tileManager->layer(index) : nullptr;
    if (layer)
        layer->visible = visible;
}

std::string ScenarioManager::layerName(unsigned int index) const
{
    const Layer* layer = m_tileManager ? m_tileManager->layer(index) : nullptr;
    if (!layer)
        return std::string();
    // The description's label for the layer wins; without one the tiling's own layer name is
    // shown.
    const char* label = m_scenarioInfo->getLayerLabel(layer->name().c_str());
    return label ? label : layer->name();
}

VpFadingRenderer* ScenarioManager::getVpFadingRenderer()
{
    return m_sceneManager->getVpFadingRenderer();
}

void ScenarioManager::setAnimator(IAnimator* animator)
{
    m_sceneManager->setAnimator(animator);
}

IAnimator* ScenarioManager::getAnimator()
{
    return m_sceneManager->getAnimator();
}

void ScenarioManager::setDrawSky(bool on)
{
    m_sceneManager->setDrawSky(on);
}

bool ScenarioManager::drawSky() const
{
    return m_sceneManager->drawSky();
}

void ScenarioManager::setDrawWatermarks(bool on)
{
    m_sceneManager->setDrawWatermarks(on);
}

bool ScenarioManager::drawWatermarks() const
{
    return m_sceneManager->drawWatermarks();
}

void ScenarioManager::setCulling(bool on)
{
    m_sceneManager->setCulling(on);
    // setupContext applies the changed culling to the GL state at once instead of waiting for the
    // next pass.
    m_sceneManager->setupContext();
}

bool ScenarioManager::getCulling() const
{
    return m_sceneManager->getCulling();
}

// ---------------------------------------------------------------------------------------------
// Watermarks

bool ScenarioManager::canUpdateWatermarkSettings() const
{
    return m_scenarioInfo->getWatermarkVisibilityOverride();
}

// ---------------------------------------------------------------------------------------------
// Picking

void ScenarioManager::enablePicking(bool on)
{
    m_picker->enablePicking(on);
}

void ScenarioManager::pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                             FeatureInfo& info) const
{
    m_picker->pickAt(x, y, width, height, info);
}

void ScenarioManager::pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& info,
                             int& layer) const
{
    m_picker->pickAt(x, y, width, height, info, layer);
}

void ScenarioManager::featureAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                                FeatureInfo& info, int& layer) const
{
    // The scene manager is asked directly, not the picker, so the selection and the highlight stay
    // as they are.
    m_sceneManager->pickAt(x, y, width, height, info, layer);
}

std::string ScenarioManager::layerKey(int index) const
{
    // Negative indexes and those past the last layer both give an empty name.
    if (!m_tileManager || index < 0 || static_cast<unsigned int>(index) >= m_tileManager->layers())
        return std::string();
    return m_tileManager->layer(static_cast<unsigned int>(index))->name();
}

bool ScenarioManager::terrainHeightAt(double x, double y, double& height) const
{
    const HeightField& field = *m_heightField;
    if (!field.valid() || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // The grid's points run from the scene origin; between them the field interpolates.
    const double width = double(field.cellSizeX()) * (field.size() - 1);
    // With 2 points a side and a cell size of 100, width and depth are 100, so (0..100, 0..100) is
    // answered and (101, 50) is not.
    const double depth = double(field.cellSizeY()) * (field.size() - 1);
    if (x < 0.0 || y < 0.0 || x > width || y > depth)
        return false;
    height = field.query(static_cast<float>(x), static_cast<float>(y));
    return true;
}

void ScenarioManager::highlightFeature(const FeatureInfo& feature) const
{
    m_picker->highlightFeature(feature);
}

// ---------------------------------------------------------------------------------------------
// Geo-referencing

void ScenarioManager::latLon2scene(double lat, double lon, double& x, double& y) const
{
    m_geoReference.latLon2scene(lat, lon, x, y);
}

void ScenarioManager::latLon2scene(double lat, double lon, float& x, float& y) const
{
    // Seeded with the inputs, which the conversion leaves unchanged without a coordinate system,
    // so lat and lon pass through as scene x and y.
    double sx = lat;
    double sy = lon;
    m_geoReference.latLon2scene(lat, lon, sx, sy);
    x = static_cast<float>(sx);
    y = static_cast<float>(sy);
}

bool ScenarioManager::scene2latLon(double& lat, double& lon, double x, double y) const
{
    return m_geoReference.scene2latLon(lat, lon, x, y);
}

void ScenarioManager::setCameraPositionLL(double lat, double lon, double height)
{
    // Without a reference the eye stays where it is.
    if (!m_geoReference.valid())
        return;
    double x = 0.0;
    double y = 0.0;
    m_geoReference.latLon2scene(lat, lon, x, y);
    camera()->setEye(glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(height)));
}

// ---------------------------------------------------------------------------------------------
// Placed models

unsigned int ScenarioManager::addModel(const char* name)
{
    return m_models.add(name);
}

void ScenarioManager::removeModel(unsigned int index)
{
    m_models.remove(index);
}

void ScenarioManager::setModelPosition(unsigned int index, double lat, double lon, float angle)
{
    PlacedModel* model = m_models.at(index);
    if (!model)
        return;
    model->angle = angle;
    float x = 0.0f;
    float y = 0.0f;
    latLon2scene(lat, lon, x, y);
    // Without a valid height field the model sits at height 0.
    const float z = m_heightField->valid() ? m_heightField->query(x, y) : 0.0f;
    model->position = glm::vec3(x, y, z);
}

} // namespace tamov
