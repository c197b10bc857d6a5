/*
 * Holds registered callbacks and runs an event over them, deleting each callback that answers
 * false. While any event runs, removals null entries instead of erasing them, and the nulls are
 * swept when the outermost run ends.
 */
#include "vis/scenario/ScenarioCallbacks.h"

#include "vis/scenario/ScenarioCallback.h"

#include <algorithm>

namespace tamov {

void ScenarioCallbacks::add(ScenarioCallback* callback)
{
    m_callbacks.push_back(callback);
}

bool ScenarioCallbacks::remove(ScenarioCallback* callback)
{
    auto it = std::find(m_callbacks.begin(), m_callbacks.end(), callback);
    // Null is never reported as removed, even when it matches an entry nulled by a deferred
    // removal.
    if (it == m_callbacks.end() || !callback)
        return false;
    // Erasing during run() would shift indexes under its loop, so the entry is nulled for cleanUp
    // to sweep.
    if (m_running > 0)
        *it = nullptr;
    else
        m_callbacks.erase(it);
    return true;
}

void ScenarioCallbacks::startLoading()
{
    run(&ScenarioCallback::startLoading);
}

void ScenarioCallbacks::finishedLoading()
{
    run(&ScenarioCallback::finishedLoading);
}

void ScenarioCallbacks::run(bool (ScenarioCallback::*event)())
{
    // A counter rather than a flag, so an event fired from inside a callback keeps deferral on
    // until the outer run ends.
    ++m_running;
    // By index: a callback may register another one while it runs.
    for (std::size_t i = 0; i < m_callbacks.size(); ++i) {
        ScenarioCallback* callback = m_callbacks[i];
        if (callback && !(callback->*event)())
            drop(callback);
    }
    --m_running;
    cleanUp();
}

void ScenarioCallbacks::drop(ScenarioCallback* callback)
{
    // Registered twice, it must still be deleted once.
    for (ScenarioCallback*& entry : m_callbacks)
        if (entry == callback)
            entry = nullptr;
    delete callback;
}

void ScenarioCallbacks::cleanUp()
{
    if (m_running > 0)
        return;
    // remove() only unregisters; deletion happens solely in drop().
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), nullptr), m_callbacks.end());
}

} // namespace tamov
