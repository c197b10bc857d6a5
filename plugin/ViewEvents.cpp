/*
 * Turns each drawn frame's camera and show-motion facts into at most three page events. It
 * compares the frame with the last camera pair, sequence and state it stored.
 */
#include "plugin/ViewEvents.h"

namespace tamov {

ViewEvents::Events ViewEvents::afterFrame(const Frame& frame)
{
    Events events;
    const std::pair<glm::vec3, glm::vec3> camera(frame.eye, frame.lookAt);
    // The first frame has no stored camera, so it always reports a change.
    if (!m_camera || *m_camera != camera) {
        m_camera = camera;
        events.cameraChange = true;
        m_changedSinceIdle = true;
    }
    // A change since the last idle is needed, so a still camera reports idle once, not every
    // frame.
    if (m_changedSinceIdle && !frame.moving) {
        events.cameraIdle = true;
        m_changedSinceIdle = false;
    }
    // A state of None is never announced, but it is still stored. Leaving a sequence and then
    // returning to the same one therefore fires a change again.
    if (frame.state != SequenceState::None && (frame.sequence != m_sequence || frame.state != m_state))
        events.sequenceChange = true;
    m_sequence = frame.sequence;
    m_state = frame.state;
    return events;
}

const char* ViewEvents::StateName(SequenceState state)
{
    switch (state) {
    case SequenceState::Playing: return "playing";
    case SequenceState::Paused: return "paused";
    case SequenceState::Ended: return "ended";
    case SequenceState::None: break;
    }
    return "";
}

} // namespace tamov
