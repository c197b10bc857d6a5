#include "core/camera/IAnimator.h"

#include "core/base/Time.h"

namespace tamov {

IAnimator::IAnimator() : m_startTime(Time::GetTime())
{
}

IAnimator::~IAnimator() = default;

void IAnimator::reset()
{
    m_doneFlag = false;
    m_pauseTime = -1;
    m_camera = nullptr;
    m_startTime = Time::GetTime();
}

void IAnimator::pause()
{
    // A second pause would move the pause's start and lose the span between the two.
    if (!paused())
        m_pauseTime = Time::GetTime();
}

void IAnimator::resume()
{
    // Without a pause there is no span to skip; -1 would shift the start by the whole epoch.
    if (!paused())
        return;
    m_startTime += Time::GetTime() - m_pauseTime;
    m_pauseTime = -1;
}

bool IAnimator::paused() const
{
    return m_pauseTime >= 0;
}

bool IAnimator::done() const
{
    return m_doneFlag;
}

void IAnimator::update()
{
    const long long elapsed = (paused() ? m_pauseTime : Time::GetTime()) - m_startTime;
    if (elapsed < 0)
        return;
    updateCamera(float(elapsed) / 1000.0f);
}

void IAnimator::setCamera(Camera* camera)
{
    m_camera = camera;
}

void IAnimator::attach()
{
}

void IAnimator::detach()
{
}

} // namespace tamov
