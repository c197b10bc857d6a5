#include "vis/scenario/ScenarioManager.h"

#include "core/base/CsMapper.h"
#include "core/camera/Camera.h"
#include "core/camera/HeightField.h"
#include "core/resource/ResourceRequestQueue.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/render/TerrainChunks.h"
#include "vis/render/RenderItem.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/scenario/HeightFieldHandler.h"
#include "vis/scenario/ScenarioCallback.h"
#include "vis/scenario/ScenarioInfoHandler.h"
#include "vis/scene/Scene.h"
#include "vis/scene/SceneCache.h"
#include "vis/texture/Texture.h"
#include "vis/texture/TextureCache.h"

#include <GLES2/gl2.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tamov {

namespace {

const char* const kGroundLayer = "Ground";
const char* const kPoiLayer = "_POIS";
const char* const kSkyTexture = "sky/sky.rgb.dds";
const char* const kTerrainTexture = "lod.rgb.dds";

const glm::mat4& identity()
{
    static const glm::mat4 matrix(1.0f);
    return matrix;
}

void appendDecimal(std::string& out, int value)
{
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, end.ptr);
}

// "%s_%d_%d" plus extension, into a string reused from frame to frame: layer names come from the
// description and may be of any length.
void tileName(std::string& out, const std::string& layer, unsigned int row, unsigned int col, const char* extension)
{
    out.assign(layer);
    out += '_';
    appendDecimal(out, static_cast<int>(row));
    out += '_';
    appendDecimal(out, static_cast<int>(col));
    out += extension;
}

} // namespace

ScenarioManager::ScenarioManager(ResourceRequestQueue* queue, HtmlOverlay* overlay, Logger& log)
    : m_log(log), m_queue(queue)
{
    m_showMotion = std::make_unique<ShowMotionManager>();
    m_processor = std::make_unique<ResourceProcessor>(queue, log);
    m_textureCache = std::make_unique<TextureCache>(m_processor.get(), log);
    m_sceneCache = std::make_unique<SceneCache>(m_textureCache.get(), m_processor.get(), log);
    m_textureCache->setUploadBudget(&m_uploadBudget);
    m_sceneCache->setUploadBudget(&m_uploadBudget);
    m_annotationCache = std::make_unique<AnnotationCache>(m_processor.get(), overlay, log);
    m_scenarioInfo = std::make_unique<ScenarioInfo>();
    m_heightField = std::make_unique<HeightField>();
    m_sceneManager = std::make_unique<SceneManager>(log);
    m_sceneManager->camera()->setHeightField(m_heightField.get());
}

ScenarioManager::~ScenarioManager()
{
    clear();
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
    clear();
    m_scenarioInfoHandler.reset();
    m_heightFieldHandler.reset();
    // The description lives in the base folder; a revision folder of an earlier load must not
    // hide it.
    if (m_queue)
        m_queue->setSubDir("");
    m_scenarioInfoHandler = std::make_unique<ScenarioInfoHandler>(this, "scenario.json");

    ++m_runningCallbacks;
    for (std::size_t i = 0; i < m_callbacks.size(); ++i) {
        ScenarioCallback* callback = m_callbacks[i];
        if (callback && !callback->startLoading())
            dropCallback(callback);
    }
    --m_runningCallbacks;
    cleanUpCallbacks();
}

void ScenarioManager::clear()
{
    m_textureCache->clear();
    m_sceneCache->clear();
    m_annotationCache->removeAll();
    m_numberOfTilesToDraw = DefaultNumberOfTilesToDraw;
    cleanUpCallbacks();
    m_sceneManager->clear();
    m_heightField->clear();
    m_annotationCache->removeAll();
    m_showMotion->clear();
    m_terrain.reset();
    m_tileManager.reset();
    m_sceneManager->getWatermarkRenderer()->removeAll();
    m_watermarkSprites.clear();
    // The cleared cache took these along.
    m_skyTexture = nullptr;
    m_terrainTexture = nullptr;
    m_watermarkTextures.clear();
    m_watermarkTextureNames.clear();
    // A zone left from the previous scenario would place the next one's coordinates wrongly.
    m_utmZone = 0;
    m_northern = true;
}

void ScenarioManager::addCallback(ScenarioCallback* callback)
{
    m_callbacks.push_back(callback);
}

bool ScenarioManager::removeCallback(ScenarioCallback* callback)
{
    auto it = std::find(m_callbacks.begin(), m_callbacks.end(), callback);
    if (it == m_callbacks.end() || !callback)
        return false;
    if (m_runningCallbacks > 0)
        *it = nullptr;
    else
        m_callbacks.erase(it);
    return true;
}

void ScenarioManager::dropCallback(ScenarioCallback* callback)
{
    // Registered twice, it must still be deleted once.
    for (ScenarioCallback*& entry : m_callbacks)
        if (entry == callback)
            entry = nullptr;
    delete callback;
}

void ScenarioManager::runCallbacks()
{
    ++m_runningCallbacks;
    // By index: a callback may register another one while it runs.
    for (std::size_t i = 0; i < m_callbacks.size(); ++i) {
        ScenarioCallback* callback = m_callbacks[i];
        if (callback && !callback->finishedLoading())
            dropCallback(callback);
    }
    --m_runningCallbacks;
}

void ScenarioManager::cleanUpCallbacks()
{
    if (m_runningCallbacks > 0)
        return;
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), nullptr), m_callbacks.end());
}

void ScenarioManager::pollLoading()
{
    if (m_scenarioInfoHandler && m_scenarioInfoHandler->process()) {
        m_scenarioInfoHandler.reset();
        runCallbacks();
        cleanUpCallbacks();
    }
}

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
    for (unsigned int i = 0; i < m_showMotion->sequences(); ++i) {
        const ShowMotionSequence* s = m_showMotion->sequence(i);
        if (s && s->isAutoPlay)
            return i;
    }
    return NoAutoPlay;
}

const char* ScenarioManager::fingerPrint() const
{
    return m_scenarioInfo->getRevGuid();
}

// ---------------------------------------------------------------------------------------------
// Fixed textures

Texture* ScenarioManager::requestPinned(const std::string& name)
{
    Texture* texture = m_textureCache->request(name.c_str());
    texture->setReqFrame(Cache::Pinned);
    return texture;
}

void ScenarioManager::requestSkyTexture()
{
    m_skyTexture = requestPinned(kSkyTexture);
    m_sceneManager->getSkyRenderer()->setTexture(m_skyTexture);
}

void ScenarioManager::requestWatermarkTextures()
{
    // Sprites are held by address: the vector is sized once before any is added.
    SpriteRenderer* renderer = m_sceneManager->getWatermarkRenderer();
    m_watermarkTextures.resize(m_watermarkTextureNames.size(), nullptr);
    m_watermarkSprites.resize(m_watermarkTextureNames.size());
    for (std::size_t i = 0; i < m_watermarkTextureNames.size(); ++i) {
        m_watermarkTextures[i] = requestPinned(m_watermarkTextureNames[i]);
        m_watermarkSprites[i].texture = m_watermarkTextures[i];
        renderer->addSprite(&m_watermarkSprites[i]);
    }
}

void ScenarioManager::requestTerrainTexture()
{
    m_terrainTexture = requestPinned(kTerrainTexture);
}

void ScenarioManager::pinFixedTextures()
{
    if (m_skyTexture)
        m_skyTexture->setReqFrame(Cache::Pinned);
    if (m_terrainTexture)
        m_terrainTexture->setReqFrame(Cache::Pinned);
    for (Texture* texture : m_watermarkTextures)
        if (texture)
            texture->setReqFrame(Cache::Pinned);
}

// ---------------------------------------------------------------------------------------------
// Frames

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

    if (!m_heightFieldHandler)
        m_heightFieldHandler = std::make_unique<HeightFieldHandler>(this, "hf.grd");
    m_heightFieldHandler->process();

    Camera* cam = camera();
    m_tileManager->resetQuery(cam);

    const Layer* groundLayer = nullptr;
    const Layer* poiLayer = nullptr;
    for (unsigned int i = 0; i < m_tileManager->layers(); ++i) {
        const Layer* layer = m_tileManager->layer(i);
        if (layer->name() == kGroundLayer)
            groundLayer = layer;
        if (layer->name() == kPoiLayer)
            poiLayer = layer;
    }

    RenderList* mainList = m_sceneManager->getMainList();
    RenderList* groundList = m_sceneManager->getGroundList();
    mainList->clear();
    groundList->clear();
    m_annotationCache->beginFrame();

    // Phase one: what is stamped here counts as older than the nearest tiles at the next reduce.
    m_sceneCache->incFrame();
    m_textureCache->incFrame();
    drawAlwaysDrawnLayers(groundLayer);
    drawModels();

    m_sceneCache->incFrame();
    m_textureCache->incFrame();
    drawNearestTiles(groundLayer, poiLayer);
    appendTerrain();
    pinFixedTextures();

    groundList->sort();
    mainList->sort();
    m_sceneManager->setDrawBackground(groundLayer && !groundLayer->alwaysDraw && groundLayer->visible);

    layoutWatermarks();
    m_sceneManager->preparePass();
    m_annotationCache->layout(cam);
    m_sceneManager->highlightFeature(m_annotationCache->highlighted());
}

void ScenarioManager::appendScene(const std::string& name, RenderList* list, const glm::mat4& model)
{
    m_sceneCache->request(name.c_str())->appendTo(list, model);
}

void ScenarioManager::drawAlwaysDrawnLayers(const Layer* groundLayer)
{
    const Camera* cam = camera();
    RenderList* mainList = m_sceneManager->getMainList();
    // A layer's box lies within its tile's box, so every tile of a layer in view is in the query;
    // its first tiles are drawn with the nearest tiles, once. Walking the query, not the grid,
    // keeps the cost with the view.
    const std::vector<TileManager::TileRef>& query = m_tileManager->query();
    const std::size_t first = static_cast<std::size_t>(std::max(m_numberOfTilesToDraw, 0));
    for (unsigned int i = 0; i < m_tileManager->layers(); ++i) {
        const Layer* layer = m_tileManager->layer(i);
        if (layer == groundLayer || !layer->alwaysDraw || !layer->visible)
            continue;
        for (std::size_t q = first; q < query.size(); ++q) {
            if (!m_tileManager->isVisible(cam, query[q].row, query[q].col, layer))
                continue;
            tileName(m_nameScratch, layer->name(), query[q].row, query[q].col, ".sff");
            appendScene(m_nameScratch, mainList, identity());
        }
    }
}

void ScenarioManager::drawModels()
{
    RenderList* mainList = m_sceneManager->getMainList();
    for (const Model& model : m_models) {
        // A free slot: the model was removed.
        if (model.name.empty())
            continue;
        const glm::mat4 transform = glm::rotate(glm::translate(identity(), model.position), model.angle,
                                                glm::vec3(0.0f, 0.0f, 1.0f));
        appendScene(model.name, mainList, transform);
    }
}

void ScenarioManager::drawNearestTiles(const Layer* groundLayer, const Layer* poiLayer)
{
    if (m_numberOfTilesToDraw <= 0)
        return;
    const Camera* cam = camera();
    RenderList* mainList = m_sceneManager->getMainList();
    RenderList* groundList = m_sceneManager->getGroundList();
    unsigned int row = 0;
    unsigned int col = 0;
    for (int taken = 0; taken < m_numberOfTilesToDraw && m_tileManager->getNextTile(row, col); ++taken) {
        for (unsigned int i = 0; i < m_tileManager->layers(); ++i) {
            const Layer* layer = m_tileManager->layer(i);
            if (!layer->visible || !m_tileManager->isVisible(cam, row, col, layer))
                continue;
            tileName(m_nameScratch, layer->name(), row, col, ".sff");
            appendScene(m_nameScratch, layer == groundLayer ? groundList : mainList, identity());
            if (layer == poiLayer) {
                tileName(m_nameScratch, layer->name(), row, col, ".json");
                m_annotationCache->show(m_nameScratch.c_str());
            }
        }
    }
}

void ScenarioManager::drawMainPass()
{
    m_sceneManager->drawMainPass();
}

bool ScenarioManager::isIncomplete() const
{
    return m_sceneManager->isIncomplete();
}

void ScenarioManager::setNumberOfTilesToDraw(int count)
{
    m_numberOfTilesToDraw = count > 0 ? count : 1;
}

void ScenarioManager::clearCaches()
{
    m_textureCache->clear();
    m_sceneCache->clear();
    m_annotationCache->removeAll();
    m_numberOfTilesToDraw = DefaultNumberOfTilesToDraw;
    // The lists point into the cleared caches until the next prepareDraw rebuilds them.
    m_sceneManager->getMainList()->clear();
    m_sceneManager->getGroundList()->clear();
    // The fixed textures are requested only once per load: ask for them again, or the sky, the
    // terrain item and the sprites would keep pointers to deleted textures.
    if (m_skyTexture)
        requestSkyTexture();
    for (std::size_t i = 0; i < m_watermarkTextures.size(); ++i) {
        m_watermarkTextures[i] = requestPinned(m_watermarkTextureNames[i]);
        m_watermarkSprites[i].texture = m_watermarkTextures[i];
    }
    if (m_terrain) {
        m_sceneManager->getTerrainList()->clear();
        requestTerrainTexture();
    }
}

void ScenarioManager::reduceCaches()
{
    const bool texturesEvicted = m_textureCache->reduce(0);
    const bool scenesEvicted = m_sceneCache->reduce(0);
    // Items of the first phase may point at what was just evicted: drop the lists rather than draw
    // them; the next prepareDraw rebuilds them.
    if (texturesEvicted || scenesEvicted) {
        m_sceneManager->getMainList()->clear();
        m_sceneManager->getGroundList()->clear();
    }
}

void ScenarioManager::addToRenderList(const char* name, RenderList* list)
{
    if (!name)
        return;
    m_sceneCache->request(name)->appendTo(list, identity());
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

void ScenarioManager::layoutWatermarks()
{
    if (!m_watermarksDirty)
        return;
    m_watermarkScratch.clear();
    if (!m_scenarioInfo->getWatermarks(m_watermarkScratch))
        return;
    GLfloat viewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_VIEWPORT, viewport);
    // An empty viewport has no shape to keep; the sprites keep their last layout.
    if (!(viewport[2] > 0.0f && viewport[3] > 0.0f))
        return;
    const float aspect = viewport[2] / viewport[3];

    const std::size_t count = std::min(m_watermarkScratch.size(), m_watermarkSprites.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Watermark& w = m_watermarkScratch[i];
        Sprite& sprite = m_watermarkSprites[i];
        const float ratio = (w.originalSize.x > 0.0f && w.originalSize.y > 0.0f) ? w.originalSize.x / w.originalSize.y
                                                                                 : 1.0f;
        sprite.width = w.size.x;
        sprite.height = w.size.x / ratio * aspect;
        switch (w.anchor) {
        case WatermarkInfoEnums::MiddleLeft:
        case WatermarkInfoEnums::MiddleCenter:
        case WatermarkInfoEnums::MiddleRight: sprite.bottom = (1.0f - sprite.height) / 2.0f - w.position.y; break;
        case WatermarkInfoEnums::BottomLeft:
        case WatermarkInfoEnums::BottomCenter:
        case WatermarkInfoEnums::BottomRight: sprite.bottom = w.position.y; break;
        default: sprite.bottom = 1.0f - sprite.height - w.position.y; break;
        }
        switch (w.anchor) {
        case WatermarkInfoEnums::TopCenter:
        case WatermarkInfoEnums::MiddleCenter:
        case WatermarkInfoEnums::BottomCenter: sprite.left = w.position.x + (1.0f - sprite.width) / 2.0f; break;
        case WatermarkInfoEnums::TopRight:
        case WatermarkInfoEnums::MiddleRight:
        case WatermarkInfoEnums::BottomRight: sprite.left = 1.0f - sprite.width - w.position.x; break;
        default: sprite.left = w.position.x; break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Picking

void ScenarioManager::enablePicking(bool on)
{
    m_sceneManager->enablePicking(on);
}

void ScenarioManager::pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                             FeatureInfo& info) const
{
    m_sceneManager->pickAt(x, y, width, height, info);
    if (info == m_annotationCache->highlighted())
        m_annotationCache->select(FeatureInfo());
    else
        m_annotationCache->select(info);
}

void ScenarioManager::highlightFeature(const FeatureInfo& feature) const
{
    m_sceneManager->highlightFeature(feature);
}

// ---------------------------------------------------------------------------------------------
// Geo-referencing

void ScenarioManager::latLon2scene(double lat, double lon, double& x, double& y) const
{
    if (m_utmZone == 0)
        return;
    double easting = 0.0;
    double northing = 0.0;
    CsMapper::ToUTM(lat, lon, static_cast<unsigned int>(m_utmZone), easting, northing);
    glm::dvec3 origin(0.0);
    m_scenarioInfo->getOrigin(origin);
    x = easting - origin.x;
    y = northing - origin.y;
}

void ScenarioManager::latLon2scene(double lat, double lon, float& x, float& y) const
{
    double sx = lat;
    double sy = lon;
    latLon2scene(lat, lon, sx, sy);
    x = static_cast<float>(sx);
    y = static_cast<float>(sy);
}

bool ScenarioManager::scene2latLon(double& lat, double& lon, double x, double y) const
{
    if (m_utmZone != 0) {
        glm::dvec3 origin(0.0);
        m_scenarioInfo->getOrigin(origin);
        CsMapper::ToWGS84(origin.x + x, origin.y + y, static_cast<unsigned int>(m_utmZone), !m_northern, lat, lon);
    }
    return lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

void ScenarioManager::setCameraPositionLL(double lat, double lon, double height)
{
    if (m_utmZone == 0)
        return;
    double x = 0.0;
    double y = 0.0;
    latLon2scene(lat, lon, x, y);
    camera()->setEye(glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(height)));
}

// ---------------------------------------------------------------------------------------------
// Placed models

unsigned int ScenarioManager::addModel(const char* name)
{
    const char* text = name ? name : "";
    for (std::size_t i = 0; i < m_models.size(); ++i) {
        if (m_models[i].name.empty()) {
            m_models[i].name = text;
            return static_cast<unsigned int>(i);
        }
    }
    Model model;
    model.name = text;
    m_models.push_back(model);
    return static_cast<unsigned int>(m_models.size() - 1);
}

void ScenarioManager::removeModel(unsigned int index)
{
    if (index >= m_models.size())
        return;
    if (index + 1 == m_models.size())
        m_models.pop_back();
    else
        m_models[index].name.clear();
}

void ScenarioManager::setModelPosition(unsigned int index, double lat, double lon, float angle)
{
    if (index >= m_models.size())
        return;
    Model& model = m_models[index];
    model.angle = angle;
    float x = 0.0f;
    float y = 0.0f;
    latLon2scene(lat, lon, x, y);
    const float z = m_heightField->valid() ? m_heightField->query(x, y) : 0.0f;
    model.position = glm::vec3(x, y, z);
}

} // namespace tamov
