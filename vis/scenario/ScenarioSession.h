#pragma once

#include "core/resource/InFlightQueue.h"
#include "vis/render/GlCapabilities.h"
#include "vis/scenario/FrameResult.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/scenario/ShowMotionAnimator.h"

#include <chrono>
#include <functional>
#include <memory>

namespace tamov {

class HtmlOverlay;
class Logger;
class ResourceRequestQueue;

/// What a host hears of a session's load. Handlers are kept by the session and called on the main
/// thread from inside frame(); an empty one is not called.
struct SessionEvents {
    /// The description request completed, accepted or not (loadState() tells which).
    std::function<void()> loaded;
    /// Start the description's auto-play sequence once it is loaded (the page does, a renderer of a
    /// still picture does not).
    bool autoplay = false;
};

/// One viewer's scenario from its load to its end, and the one owner of its frames: the request
/// queue, the scenario manager, the show-motion animator and the load events, made and torn down
/// in the order they depend on each other. frame() draws one frame and says whether the view is
/// complete; settle() draws until it is, as offline capture needs. Every host (the plug-in, the
/// renderer, the soak, benchmarks and tests) draws through it, so "complete" has one meaning.
/// Needs a current GL context from construction to destruction. Main (render) thread only.
class ScenarioSession {
public:
    using Clock = std::chrono::steady_clock;

    /// Processing time each frame gives to loaded files when there is no worker thread: a frame
    /// of 60 per second keeps most of its 16 ms for drawing and the page.
    static constexpr Clock::duration FrameWorkBudget = std::chrono::milliseconds(4);

    /// queue: owned; overlay: the page the captions and annotations go to, not owned, must outlive
    /// the session (it may be null); log: the viewer's, must outlive the session (its worker
    /// reports until the session is gone); mode: where loaded files are processed; context: what
    /// the current GL context offers, copied, as the host asked it once for the context (and
    /// reported, GlCapabilities::reportTo); null: the session asks and reports itself.
    ScenarioSession(std::unique_ptr<ResourceRequestQueue> queue, HtmlOverlay* overlay, Logger& log,
                    SessionEvents events = {}, ProcessingMode mode = platformProcessingMode(),
                    const GlCapabilities* context = nullptr);
    ~ScenarioSession();

    ScenarioSession(const ScenarioSession&) = delete;
    ScenarioSession& operator=(const ScenarioSession&) = delete;

    /// Requests the description: the scenario loads over the next frames. Loading again replaces
    /// what the session shows (a running flight stops).
    void load();

    /// One frame of width x height pixels into the framebuffer the host has bound: loading,
    /// streaming, the animator's step and drawing. Out of memory while loading, nothing is drawn
    /// and the result says so: the host lets go of the session.
    FrameResult frame(unsigned int width, unsigned int height);
    /// Frames until the view is complete, nothing more will come (no description, a refused one)
    /// or the deadline has passed; at least one frame.
    SettleResult settle(Clock::time_point deadline, unsigned int width, unsigned int height);

    /// Without a worker thread: processes loaded files for about budget (one at least) between
    /// frames; whether more wait. The next frame shows what was processed. With a worker: false.
    bool work(Clock::duration budget) { return m_manager->processResources(budget); }

    /// The context's capabilities, in force while the session makes GL objects and draws.
    const GlCapabilities& capabilities() const { return m_capabilities; }
    ScenarioManager& manager() { return *m_manager; }
    const ScenarioManager& manager() const { return *m_manager; }
    /// The animator the session's sequences play in; installed by playing, see ShowMotionAnimator.
    ShowMotionAnimator& showMotion() { return *m_showMotion; }
    InFlightQueue& queue() { return *m_queue; }
    const InFlightQueue& queue() const { return *m_queue; }
    /// Plays sequence index paused at time seconds (within its length): a frame then shows exactly
    /// that moment, however long it takes to draw. False without such a sequence.
    bool showSequenceAt(unsigned int index, float seconds);
    /// Pauses the current sequence at seconds (within its length) and installs its animator.
    void pauseAt(float seconds);

private:
    class LoadListener;

    bool animatorMoving();
    std::uint64_t viewDigest(unsigned int width, unsigned int height);

    // In order of construction; destroyed in reverse: the animator lets go of its captions while
    // the manager and overlay are there, the manager gives every resource back to the queue.
    SessionEvents m_events;
    const GlCapabilities m_capabilities;
    std::unique_ptr<InFlightQueue> m_queue;
    std::unique_ptr<ScenarioManager> m_manager;
    std::unique_ptr<ShowMotionAnimator> m_showMotion;
    std::unique_ptr<LoadListener> m_listener;
    /// The queue's requests() after the last frame: a change means something came or went.
    unsigned int m_lastRequests = 0;
};

} // namespace tamov
