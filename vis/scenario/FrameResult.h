#pragma once

#include <cstdint>

namespace tamov {

/// What one frame of a scenario session drew and left behind: the facts a host needs to decide on
/// the next frame and on what to tell its user. A plain value.
struct FrameResult {
    /// Everything the view needs is drawn: the description was accepted, no scene of this frame's
    /// lists is missing, the resource worker has nothing pending, no upload started in this frame,
    /// no request is on its way or came and went since the last frame, and no animator moves.
    bool complete = false;
    /// Something may change without input (loading, an animator moving): draw another frame.
    bool wantsNextFrame = false;
    /// Processing in render-thread slices: loaded files wait to be processed; a host with idle
    /// time between frames gives it with ScenarioSession::work().
    bool resourceWorkWaiting = false;
    /// The frame ran out of memory while loading: the host lets go of the session, the viewer stays.
    bool outOfMemory = false;
    /// Requests handed out whose data has not arrived yet.
    unsigned int outstanding = 0;
    /// Requests handed out that arrived, failed or were given back.
    unsigned int completed = 0;
    /// Texture and scene uploads started in this frame.
    unsigned int uploadsStarted = 0;
    /// A digest of what the view shows: camera, visible layers, size and tile budget.
    std::uint64_t viewDigest = 0;
};

/// What settling a view took.
struct SettleResult {
    /// The last frame drawn; complete unless the deadline came first.
    FrameResult last;
    /// Frames drawn.
    unsigned int frames = 0;

    bool complete() const { return last.complete; }
};

} // namespace tamov
