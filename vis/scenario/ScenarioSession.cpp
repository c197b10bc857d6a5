#include "vis/scenario/ScenarioSession.h"

#include "core/camera/Camera.h"
#include "core/camera/IAnimator.h"
#include "core/scenario/ShowMotionSequence.h"
#include "vis/render/GlCapabilitiesScope.h"
#include "vis/scenario/ScenarioCallback.h"
#include "vis/scenario/ShowMotionAutoplayCallback.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>
#include <utility>

namespace tamov {

namespace {

// FNV-1a over bytes, continuing from digest.
constexpr std::uint64_t FnvOffset = 14695981039346656037ull;
std::uint64_t fnv1a(const void* bytes, std::size_t count, std::uint64_t digest = FnvOffset)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        digest ^= p[i];
        digest *= 1099511628211ull;
    }
    return digest;
}

} // namespace

/// The session's own registration with the manager: it always stays (so the manager never deletes
/// it) and turns the manager's events into the host's handlers.
class ScenarioSession::LoadListener : public ScenarioCallback {
public:
    explicit LoadListener(ScenarioSession& session) : m_session(session) {}

    bool finishedLoading() override
    {
        ScenarioSession& s = m_session;
        if (s.m_events.autoplay && s.m_manager->loadState() == ScenarioManager::LoadState::Loaded) {
            // One-shot: it installs the sequence and resumes it.
            ShowMotionAutoplayCallback autoplay(s.m_manager.get(), s.m_showMotion.get());
            autoplay.finishedLoading();
        }
        if (s.m_events.loaded)
            s.m_events.loaded();
        return true;
    }

private:
    ScenarioSession& m_session;
};

namespace {

GlCapabilities askContext(Logger& log)
{
    const GlCapabilities capabilities = GlCapabilities::Query();
    capabilities.reportTo(log);
    return capabilities;
}

// The manager makes its caches, shaders and their GL objects for the session's context.
std::unique_ptr<ScenarioManager> makeManager(const GlCapabilities& context, ResourceRequestQueue* queue,
                                             HtmlOverlay* overlay, Logger& log, ProcessingMode mode)
{
    const GlCapabilitiesScope scope(context);
    return std::make_unique<ScenarioManager>(queue, overlay, log, mode);
}

} // namespace

ScenarioSession::ScenarioSession(std::unique_ptr<ResourceRequestQueue> queue, HtmlOverlay* overlay, Logger& log,
                                 SessionEvents events, ProcessingMode mode, const GlCapabilities* context)
    : m_events(std::move(events)), m_capabilities(context ? *context : askContext(log)),
      m_queue(std::make_unique<InFlightQueue>(std::move(queue))),
      m_manager(makeManager(m_capabilities, m_queue.get(), overlay, log, mode)),
      m_showMotion(std::make_unique<ShowMotionAnimator>(overlay, m_manager->getVpFadingRenderer())),
      m_listener(std::make_unique<LoadListener>(*this))
{
    m_manager->addCallback(m_listener.get());
}

ScenarioSession::~ScenarioSession()
{
    // A flight lets go of its captions while the page overlay still takes statements.
    if (m_manager->getAnimator())
        m_manager->setAnimator(nullptr);
    m_manager->removeCallback(m_listener.get());
    // The manager gives its resources back to the queue and joins its worker before either goes.
    m_manager.reset();
}

void ScenarioSession::load()
{
    m_manager->loadScenario();
}

bool ScenarioSession::animatorMoving()
{
    const IAnimator* animator = m_manager->getAnimator();
    return animator && !animator->paused() && !animator->done();
}

std::uint64_t ScenarioSession::viewDigest(unsigned int width, unsigned int height)
{
    ScenarioManager& manager = *m_manager;
    const glm::mat4& viewProj = manager.camera()->getViewProj();
    std::uint64_t digest = fnv1a(&viewProj, sizeof viewProj);
    for (unsigned int i = 0; i < manager.layers(); ++i) {
        const bool visible = manager.layerVisible(i);
        digest = fnv1a(&visible, sizeof visible, digest);
    }
    const std::uint32_t shown[] = {width, height, static_cast<std::uint32_t>(manager.getNumberOfTilesToDraw())};
    return fnv1a(shown, sizeof shown, digest);
}

FrameResult ScenarioSession::frame(unsigned int width, unsigned int height)
{
    FrameResult result;
    const GlCapabilitiesScope scope(m_capabilities);
    ScenarioManager& manager = *m_manager;
    manager.setViewportSize(width, height);
    // Loading runs inside the frame: a scenario that needs more memory than there is must go,
    // and the host stays for the next one.
    try {
        // Without a worker, every frame advances the processing of loaded files a little.
        manager.processResources(FrameWorkBudget);
        manager.prepareDraw();
    } catch (const std::bad_alloc&) {
        result.outOfMemory = true;
        return result;
    }
    // Looked at before drawing: a resource the worker finishes during the draw would be unpacked
    // only by the next frame, so a frame that found nothing pending here has seen all of it.
    const bool pendingBeforeDraw = manager.hasPendingWork();
    manager.drawMainPass();

    const unsigned int requests = m_queue->requests();
    const bool requestsChanged = requests != m_lastRequests;
    m_lastRequests = requests;
    result.outstanding = m_queue->inFlight();
    result.resourceWorkWaiting = manager.hasResourceWork();
    result.completed = m_queue->completed();
    result.uploadsStarted = manager.uploadBudget().started();
    const bool moving = animatorMoving();
    const bool loading = manager.isIncomplete() || pendingBeforeDraw || manager.hasPendingWork() ||
                         result.outstanding > 0 || requestsChanged;
    result.wantsNextFrame = moving || loading || result.uploadsStarted > 0;
    result.complete = manager.loadState() == ScenarioManager::LoadState::Loaded && !result.wantsNextFrame;
    result.viewDigest = viewDigest(width, height);
    return result;
}

SettleResult ScenarioSession::settle(Clock::time_point deadline, unsigned int width, unsigned int height)
{
    SettleResult settled;
    do {
        settled.last = frame(width, height);
        ++settled.frames;
        // Complete, or nothing more will come (no description, a failed one, no memory).
        if (!settled.last.wantsNextFrame || settled.last.outOfMemory)
            break;
        // Not a busy loop against the worker: on two cores the frame would take its time.
        std::this_thread::yield();
    } while (Clock::now() < deadline);
    return settled;
}

bool ScenarioSession::showSequenceAt(unsigned int index, float seconds)
{
    const ShowMotionSequence* sequence = m_manager->sequence(index);
    if (!sequence)
        return false;
    if (m_showMotion->sequence() != sequence || m_showMotion->done())
        m_showMotion->reset(sequence, -1);
    pauseAt(seconds);
    return true;
}

void ScenarioSession::pauseAt(float seconds)
{
    ShowMotionAnimator& animator = *m_showMotion;
    // Within the sequence: a time far outside would overflow the animator's millisecond clock.
    const ShowMotionSequence* sequence = animator.sequence();
    const float duration = sequence ? sequence->duration() : 0.0f;
    const float limit = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    animator.setCurrentTime(std::isnan(seconds) ? 0.0f : std::min(std::max(seconds, 0.0f), limit));
    animator.pause();
    m_manager->setAnimator(&animator);
}

} // namespace tamov
