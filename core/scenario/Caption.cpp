/*
 * Reads and writes a caption's timing, transitions and HTML content as members of a JSON object,
 * after the overlay part that Overlay handles; writeToNode sets the same seven names that
 * readFromNode requires.
 */
#include "core/scenario/Caption.h"

#include "core/json/JsonNode.h"
#include "core/scenario/ScenarioJson.h"

namespace tamov {

using namespace scenario_json;

// The defaults give a caption of zero duration with no transitions; the overlay part comes from
// Overlay's default constructor.
Caption::Caption()
    : startTime(0.0), duration(0.0), inTransition(None), inTransitionTime(0.0), outTransition(None),
      outTransitionTime(0.0)
{
}

// A null htmlContent becomes an empty string, since a std::string cannot be built from null.
Caption::Caption(WatermarkInfoEnums::Anchor anchor, float opacity, const glm::vec2& size, const glm::vec2& position,
                 double startTime, double duration, Transition inTransition, double inTransitionTime,
                 Transition outTransition, double outTransitionTime, const char* htmlContent)
    : Overlay(anchor, opacity, size, position), startTime(startTime), duration(duration), inTransition(inTransition),
      inTransitionTime(inTransitionTime), outTransition(outTransition), outTransitionTime(outTransitionTime),
      htmlContent(htmlContent ? htmlContent : "")
{
}

bool Caption::readFromNode(const JsonNode& node)
{
    // A failing overlay read returns before any caption field changes.
    if (!Overlay::readFromNode(node))
        return false;
    const JsonNode* startTimeNode = member(node, "startTime");
    const JsonNode* durationNode = member(node, "duration");
    const JsonNode* inTransitionNode = member(node, "inTransition");
    const JsonNode* inTransitionTimeNode = member(node, "inTransitionTime");
    const JsonNode* outTransitionNode = member(node, "outTransition");
    const JsonNode* outTransitionTimeNode = member(node, "outTransitionTime");
    const JsonNode* htmlContentNode = member(node, "htmlContent");
    // All seven members are checked before any is assigned, so a missing one leaves every caption
    // field as it was.
    if (!startTimeNode || !durationNode || !inTransitionNode || !inTransitionTimeNode || !outTransitionNode ||
        !outTransitionTimeNode || !htmlContentNode)
        return false;

    startTime = doubleOr(startTimeNode, 0.0);
    duration = doubleOr(durationNode, 0.0);
    // The integer is cast unchecked; the enum's fixed 32-bit base makes any value valid, and
    // values other than Fade act as None.
    inTransition = static_cast<Transition>(intOr(inTransitionNode, None));
    inTransitionTime = doubleOr(inTransitionTimeNode, 0.0);
    outTransition = static_cast<Transition>(intOr(outTransitionNode, None));
    outTransitionTime = doubleOr(outTransitionTimeNode, 0.0);
    htmlContent = stringOr(htmlContentNode, "");
    return true;
}

void Caption::writeToNode(JsonNode& node) const
{
    Overlay::writeToNode(node);
    setNumber(node, "startTime", startTime);
    setNumber(node, "duration", duration);
    // Transitions are written as numbers, the form that intOr reads back.
    setNumber(node, "inTransition", static_cast<double>(inTransition));
    setNumber(node, "inTransitionTime", inTransitionTime);
    setNumber(node, "outTransition", static_cast<double>(outTransition));
    setNumber(node, "outTransitionTime", outTransitionTime);
    setString(node, "htmlContent", htmlContent.c_str());
}

} // namespace tamov
