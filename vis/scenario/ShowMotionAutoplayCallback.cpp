/*
 * Starts the scenario's auto-play sequence paused and then resumes it: finishedLoading resets the
 * animator to that sequence, pauses it, hands it to the manager, arms, and calls
 * finishedResourceLoading, which resumes it and answers false; unarmed, finishedResourceLoading
 * answers true.
 */
#include "vis/scenario/ShowMotionAutoplayCallback.h"

#include "vis/scenario/ScenarioManager.h"
#include "vis/scenario/ShowMotionAnimator.h"

namespace tamov {

ShowMotionAutoplayCallback::ShowMotionAutoplayCallback(ScenarioManager* manager, ShowMotionAnimator* animator)
    : m_manager(manager), m_animator(animator)
{
}

bool ShowMotionAutoplayCallback::startLoading()
{
    return true;
}

bool ShowMotionAutoplayCallback::finishedLoading()
{
    if (!m_manager || !m_animator)
        return false;
    const unsigned int index = m_manager->autoPlaySequence();
    // Missing pointers or no auto-play sequence: false, without touching the animator.
    if (index == ScenarioManager::NoAutoPlay)
        return false;
    m_animator->reset(m_manager->sequence(index), -1);
    m_animator->pause();
    m_manager->setAnimator(m_animator);
    m_armed = true;
    return finishedResourceLoading();
}

bool ShowMotionAutoplayCallback::finishedResourceLoading()
{
    if (!m_armed)
        return true;
    if (m_animator->paused())
        m_animator->resume();
    return false;
}

} // namespace tamov
