#pragma once

#include "core/camera/IAnimator.h"
#include "core/scenario/CaptionRenderer.h"

namespace tamov {

class HtmlOverlay;
class VpFadingRenderer;
struct ShowMotionSequence;
struct ShowMotionShot;

/// Plays a show-motion sequence (or one of its shots) as the scene manager's camera animator:
/// interpolates the camera between the recorded samples, sets the fading colour and drives the
/// sequence's captions in the page. Main (render) thread only.
class ShowMotionAnimator : public IAnimator {
public:
    /// overlay: the page the captions go to; fading: the renderer the samples' colours go to. Neither
    /// is owned, nor is the sequence (it belongs to the scenario's show-motion manager). shot below 0
    /// plays the whole sequence.
    ShowMotionAnimator(HtmlOverlay* overlay, VpFadingRenderer* fading, const ShowMotionSequence* sequence = nullptr,
                       int shot = -1);
    ~ShowMotionAnimator() override;

    using IAnimator::reset;
    /// Starts sequence (may be null) from its beginning, running, with the neutral fading colour.
    virtual void reset(const ShowMotionSequence* sequence, int shot);
    /// Plays only the shot at that index of the current sequence; below 0 (or without such a shot)
    /// the whole sequence.
    void shotToPlay(int shot);
    const ShowMotionSequence* sequence() const { return m_sequence; }
    /// Seconds since the start, pauses excluded.
    float currentTime() const;
    /// Moves the start so that the current time becomes seconds; not done any more. Paused stays
    /// paused.
    void setCurrentTime(float seconds);

    /// Creates the sequence's captions in the page.
    void attach() override;
    /// Removes them.
    void detach() override;

protected:
    /// t: seconds from the start of the sequence (or of the selected shot).
    void updateCamera(float t) override;

private:
    const ShowMotionSequence* m_sequence = nullptr;
    const ShowMotionShot* m_shot = nullptr;
    VpFadingRenderer* m_fading;
    CaptionRenderer m_captions;
};

} // namespace tamov
