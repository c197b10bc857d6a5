/*
 * Every default event answers true, so a callback that overrides none stays registered until it is
 * removed.
 */
#include "vis/scenario/ScenarioCallback.h"

namespace tamov {

ScenarioCallback::~ScenarioCallback() = default;

bool ScenarioCallback::finishedLoading()
{
    return true;
}

bool ScenarioCallback::startLoading()
{
    return true;
}

bool ScenarioCallback::finishedResourceLoading()
{
    return true;
}

} // namespace tamov
