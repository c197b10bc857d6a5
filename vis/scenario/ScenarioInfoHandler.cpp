/*
 * Parses the description and fills the result the manager adopts. The outcome is set to Refused
 * before anything is read, so every early return leaves it there. Only a run that reaches the end
 * of handle marks it Accepted. abandon, called when the tile manager is beyond its limits, marks
 * it Abandoned instead. The tile manager, geographic reference, show-motion data and revision
 * folder are built from the description's constant view.
 */
#include "vis/scenario/ScenarioInfoHandler.h"

#include "core/json/JsonNode.h"
#include "core/scenario/Layer.h"

#include <string>

namespace tamov {

ScenarioInfoHandler::ScenarioInfoHandler(ResourceRequestQueue* queue) : ResultHandler(queue, "scenario.json")
{
}

void ScenarioInfoHandler::handle(const char* data, unsigned int size)
{
    Result& result = m_result;
    ScenarioInfo& info = result.info;
    // Taken over from here on, whatever follows.
    result.outcome = DescriptionOutcome::Refused;
    if (!info.read(data, size, messageLog())) {
        m_messages.emplace_back("Failed to parse scenario description.");
        return;
    }
    const unsigned int version = info.getVersion();
    if (version == ScenarioInfo::InvalidVersion()) {
        m_messages.emplace_back(
            "Version information is invalid. The parsing of the scenario description will be canceled.");
        return;
    }

    // Read through the constant view: looking must not insert members into the document.
    const ScenarioInfo& description = info;
    const JsonNode& tiling = description.getTiling();
    if (tiling.isValid())
        result.tiles = std::make_unique<TileManager>(tiling, messageLog());
    else
        m_messages.emplace_back("Tiling specification is invalid.");
    // A missing tiling is only reported and loading goes on; tiles beyond the limits end the read
    // as Abandoned, which makes the manager clear everything.
    if (result.tiles && !result.tiles->withinLimits()) {
        // Already reported by the tile manager.
        abandon();
        return;
    }

    glm::dvec3 origin(0.0);
    description.getOrigin(origin);
    const char* cs = description.getCS();
    result.geoReference = GeoReference::FromCS(cs, origin);
    // A null or empty name stays silent; only a named system that gives no valid reference is
    // reported.
    if (cs && *cs && !result.geoReference.valid())
        m_messages.push_back("Coordinate system '" + std::string(cs) +
                             "' names no UTM zone from 1 to 60: the scenario has no geographic reference.");

    const JsonNode& showMotion = description.getShowMotionInfo();
    if (showMotion.isValid())
        result.showMotion.readFromNode(showMotion, version, messageLog());

    // A revision "r1" gives "data/r1/"; without a revision subDir stays empty and the manager
    // keeps the base folder.
    if (const char* revision = description.getRevGuid())
        result.subDir = "data/" + std::string(revision) + "/";

    if (TileManager* tiles = result.tiles.get()) {
        for (const char* name : {"_LANDMARKS", "_ARCH_MODELS"}) {
            // hasLayer first: asking for a missing layer would create it.
            if (tiles->hasLayer(name))
                tiles->layer(name)->alwaysDraw = true;
        }
    }
    result.outcome = DescriptionOutcome::Accepted;
}

// The outcome moves from Refused to Abandoned, so the manager takes info over and then clears what
// was loaded.
void ScenarioInfoHandler::abandon()
{
    m_messages.emplace_back("The scenario was not loaded.\n");
    m_result.outcome = DescriptionOutcome::Abandoned;
}

} // namespace tamov
