/*
 * Reports request counts whenever they differ from the last frame's, and a completed view once per
 * digest.
 */
#include "plugin/ViewProgress.h"

namespace tamov {

ViewProgress::Events ViewProgress::afterFrame(const Frame& frame)
{
    Events events;
    // The stored counts start at 0, so a frame with nothing requested fires no progress.
    if (frame.outstanding != m_outstanding || frame.completed != m_completed) {
        m_outstanding = frame.outstanding;
        m_completed = frame.completed;
        events.progress = true;
    }
    // Only the last completed digest is kept. Returning to an earlier view that completed before
    // fires again.
    if (frame.complete && m_completedView != frame.view) {
        m_completedView = frame.view;
        events.viewComplete = true;
    }
    return events;
}

} // namespace tamov
