#include "vis/scenario/ShowMotionAnimator.h"

#include "core/base/Time.h"
#include "core/camera/Camera.h"
#include "core/scenario/ShowMotionSequence.h"
#include "core/scenario/ShowMotionShot.h"
#include "vis/render/VpFadingRenderer.h"

#include <cmath>

namespace tamov {

ShowMotionAnimator::ShowMotionAnimator(HtmlOverlay* overlay, VpFadingRenderer* fading,
                                       const ShowMotionSequence* sequence, int shot)
    : m_sequence(sequence), m_fading(fading), m_captions(overlay)
{
    if (m_sequence) {
        m_captions.resetContent(m_sequence);
        shotToPlay(shot);
    }
}

ShowMotionAnimator::~ShowMotionAnimator()
{
    m_sequence = nullptr;
    m_shot = nullptr;
}

void ShowMotionAnimator::reset(const ShowMotionSequence* sequence, int shot)
{
    IAnimator::reset();
    m_sequence = sequence;
    shotToPlay(shot);
    m_captions.resetContent(sequence);
    if (m_fading)
        m_fading->resetColor();
}

void ShowMotionAnimator::shotToPlay(int shot)
{
    m_shot = nullptr;
    if (m_sequence && shot >= 0 && static_cast<std::size_t>(shot) < m_sequence->shots.size())
        m_shot = &m_sequence->shots[static_cast<std::size_t>(shot)];
}

float ShowMotionAnimator::currentTime() const
{
    const long long now = paused() ? m_pauseTime : Time::GetTime();
    return static_cast<float>(now - m_startTime) / 1000.0f;
}

void ShowMotionAnimator::setCurrentTime(float seconds)
{
    const double milliseconds = static_cast<double>(seconds) * 1000.0;
    // A time beyond what a 64-bit millisecond count holds (or not a number) is no time to go to.
    if (!(std::fabs(milliseconds) < 9.0e15))
        return;
    const long long offset = static_cast<long long>(milliseconds);
    // While paused the time shown is the pause time: the start moves relative to it.
    m_startTime = (paused() ? m_pauseTime : Time::GetTime()) - offset;
    m_doneFlag = false;
}

void ShowMotionAnimator::attach()
{
    m_captions.resetContent(m_sequence);
}

void ShowMotionAnimator::detach()
{
    m_captions.resetContent(nullptr);
}

void ShowMotionAnimator::updateCamera(float t)
{
    if (!m_sequence) {
        m_doneFlag = true;
        return;
    }
    const ShowMotionShot* shot = m_shot;
    if (!shot)
        shot = m_sequence->shotByTime(t);
    if (!shot) {
        if (m_fading)
            m_fading->resetColor();
        m_doneFlag = true;
        return;
    }
    // Also ends shots of fewer than two samples (duration 0), so that two samples always exist below.
    if (!(shot->duration() > t) || shot->samples.size() < 2) {
        if (m_fading)
            m_fading->resetColor();
        m_doneFlag = true;
        return;
    }
    if (t < 0.0f)
        t = 0.0f;

    const float rate = shot->samplingRate;
    const float frac = std::fmod(t, rate) / rate;
    const std::size_t last = shot->samples.size() - 2;
    const float position = t / rate;
    const std::size_t segment = position >= static_cast<float>(last) ? last : static_cast<std::size_t>(position);
    const CameraPosition& a = shot->samples[segment];
    const CameraPosition& b = shot->samples[segment + 1];

    if (m_camera) {
        m_camera->setUp(a.up + frac * (b.up - a.up));
        m_camera->setLookAt(a.lookAt + frac * (b.lookAt - a.lookAt));
        m_camera->setEye(a.eye + frac * (b.eye - a.eye));
    }
    if (a.fadingColor != 0 && m_fading)
        m_fading->setFadingColor(a.fadingColor);
    m_captions.updateOpacityAndLayout(static_cast<double>(t));
}

} // namespace tamov
