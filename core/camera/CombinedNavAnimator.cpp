/*
 * Drives a list of unowned NavAnimator children as one animator: reset, pause, resume and update
 * reach each child in the order added, then the base class's own step. It counts as done only when
 * every child is done after its update; updateCamera stays empty because the children move the
 * camera.
 */
#include "core/camera/CombinedNavAnimator.h"

#include "core/camera/NavAnimator.h"

namespace tamov {

CombinedNavAnimator::CombinedNavAnimator() = default;

CombinedNavAnimator::~CombinedNavAnimator() = default;

void CombinedNavAnimator::reset()
{
    for (NavAnimator* animator : m_animators)
        animator->reset();
    IAnimator::reset();
}

void CombinedNavAnimator::pause()
{
    for (NavAnimator* animator : m_animators)
        animator->pause();
    IAnimator::pause();
}

void CombinedNavAnimator::resume()
{
    for (NavAnimator* animator : m_animators)
        animator->resume();
    IAnimator::resume();
}

void CombinedNavAnimator::update()
{
    // Starts true, so an empty list is done at once. An unfinished child clears it, but every
    // child is still updated.
    m_doneFlag = true;
    for (NavAnimator* animator : m_animators) {
        animator->update();
        m_doneFlag = m_doneFlag && animator->done();
    }
    IAnimator::update();
}

void CombinedNavAnimator::setCamera(Camera* camera)
{
    for (NavAnimator* animator : m_animators)
        animator->setCamera(camera);
}

void CombinedNavAnimator::addAnimator(NavAnimator* animator)
{
    if (!animator)
        return;
    // Passes the combined animator's own m_camera, which setCamera here never assigns, so call
    // setCamera after adding.
    animator->setCamera(m_camera);
    m_animators.push_back(animator);
}

void CombinedNavAnimator::updateCamera(float)
{
}

} // namespace tamov
