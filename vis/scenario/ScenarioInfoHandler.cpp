#include "vis/scenario/ScenarioInfoHandler.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/json/JsonNode.h"
#include "core/resource/ResourceRequestQueue.h"
#include "core/scenario/Layer.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionManager.h"
#include "core/scenario/TileManager.h"
#include "vis/render/SceneManager.h"
#include "vis/scenario/ScenarioManager.h"

#include <cstring>
#include <string>

namespace tamov {

namespace {

// The zone is the run of digits from the seventh character of the CS code on ("UTM84-32N": 32).
// Digits beyond any real zone saturate instead of overflowing.
int zoneOf(const char* cs)
{
    if (std::strlen(cs) <= 6)
        return 0;
    long long zone = 0;
    for (const char* p = cs + 6; *p >= '0' && *p <= '9'; ++p) {
        zone = zone * 10 + (*p - '0');
        if (zone > 0x7FFFFFFF)
            zone = 0x7FFFFFFF;
    }
    return static_cast<int>(zone);
}

} // namespace

void ScenarioInfoHandler::handle(const char* data, unsigned int size)
{
    ScenarioManager& manager = *m_manager;
    ScenarioInfo& info = *manager.m_scenarioInfo;
    Logger& log = manager.log();
    if (!info.read(data, size, log)) {
        log.error("Failed to parse scenario description.");
        return;
    }
    const unsigned int version = info.getVersion();
    if (version == ScenarioInfo::InvalidVersion()) {
        log.error("Version information is invalid. The parsing of the scenario description will be canceled.");
        return;
    }

    // Read through the constant view: looking must not insert members into the document.
    const ScenarioInfo& description = info;
    const JsonNode& tiling = description.getTiling();
    if (tiling.isValid())
        manager.m_tileManager = std::make_unique<TileManager>(tiling, log);
    else
        log.error("Tiling specification is invalid.");
    if (manager.m_tileManager && !manager.m_tileManager->withinLimits()) {
        // Already reported by the tile manager.
        abandon();
        return;
    }

    const char* cs = description.getCS();
    if (cs && *cs) {
        manager.m_utmZone = zoneOf(cs);
        manager.m_northern = cs[std::strlen(cs) - 1] == 'N';
    }

    const JsonNode& showMotion = description.getShowMotionInfo();
    if (showMotion.isValid())
        manager.m_showMotion->readFromNode(showMotion, version, log);

    if (const char* revision = description.getRevGuid()) {
        if (manager.m_queue)
            manager.m_queue->setSubDir(("data/" + std::string(revision) + "/").c_str());
    }

    if (TileManager* tiles = manager.m_tileManager.get()) {
        for (const char* name : {"_LANDMARKS", "_ARCH_MODELS"}) {
            // hasLayer first: asking for a missing layer would create it.
            if (tiles->hasLayer(name))
                tiles->layer(name)->alwaysDraw = true;
        }
    }

    manager.camera()->setCameraLock(description.getTerrainLock());
    manager.m_sceneManager->setDrawWatermarks(true);
    manager.resetCamera();

    std::vector<Watermark> watermarks;
    if (info.getWatermarks(watermarks)) {
        manager.m_watermarkTextureNames.clear();
        for (const Watermark& watermark : watermarks)
            manager.m_watermarkTextureNames.push_back(watermark.imagePath + ".dds");
        manager.requestWatermarkTextures();
        for (std::size_t i = 0; i < watermarks.size(); ++i)
            manager.m_watermarkSprites[i].opacity = watermarks[i].opacity;
    }

    manager.requestSkyTexture();
}

void ScenarioInfoHandler::abandon()
{
    m_manager->log().error("The scenario was not loaded.\n");
    m_manager->clear();
}

} // namespace tamov
