#include "plugin/ViewProgress.h"

namespace tamov {

ViewProgress::Events ViewProgress::afterFrame(const Frame& frame)
{
    Events events;
    if (frame.outstanding != m_outstanding || frame.completed != m_completed) {
        m_outstanding = frame.outstanding;
        m_completed = frame.completed;
        events.progress = true;
    }
    if (frame.complete && m_completedView != frame.view) {
        m_completedView = frame.view;
        events.viewComplete = true;
    }
    return events;
}

std::uint64_t ViewProgress::Digest(const void* bytes, std::size_t count, std::uint64_t digest)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        digest ^= p[i];
        digest *= 1099511628211ull;
    }
    return digest;
}

} // namespace tamov
