#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tamov {

/// What the page hears of one scenario's loading and view, decided frame by frame: progress
/// whenever the counts of requests on their way and completed change, and "view complete" once
/// for every view (camera, layers, size) that a frame shows complete while the viewer goes idle.
/// A plain value; main thread.
class ViewProgress {
public:
    /// The facts of a frame just drawn.
    struct Frame {
        unsigned int outstanding = 0;
        unsigned int completed = 0;
        /// The scenario's description has arrived, the view lacks nothing, nothing is pending and
        /// the viewer asks for no further frame (no animation, no upload, no button held).
        bool complete = false;
        /// A digest of what the view shows.
        std::uint64_t view = 0;
    };
    struct Events {
        bool progress = false;
        bool viewComplete = false;
    };

    Events afterFrame(const Frame& frame);

private:
    std::optional<std::uint64_t> m_completedView;
    unsigned int m_outstanding = 0;
    unsigned int m_completed = 0;
};

} // namespace tamov
