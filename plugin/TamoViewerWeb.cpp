#include "plugin/TamoViewerWeb.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/resource/FileSysRRQ.h"
#include "core/scenario/ScenarioInfo.h"
#include "core/scenario/ShowMotionSequence.h"
#include "plugin/PageLog.h"
#include "plugin/ServerRRQ.h"
#include "plugin/TamoViewerWebAPI.h"
#include "plugin/host/BrowserHost.h"
#include "plugin/host/DrawingTarget.h"
#include "plugin/host/PluginWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <utility>

namespace tamov {

namespace {

using host::PluginWindow;

constexpr std::uint32_t FallbackWidth = 640;
constexpr std::uint32_t FallbackHeight = 480;
// One task of processing loaded files between frames (without a worker thread): short enough
// for the page's input to stay fluid, long enough for loading to use most of the idle time.
constexpr std::chrono::milliseconds IdleResourceWorkBudget{10};

/// The surface size for a window: its own times its pixel ratio, or the fallback for a window without area.
void surfaceSizeFor(const PluginWindow& window, std::uint32_t& width, std::uint32_t& height)
{
    const float ratio = window.pixelRatio();
    const double scale = std::isfinite(ratio) ? std::clamp(static_cast<double>(ratio), 0.25, 8.0) : 1.0;
    width = static_cast<std::uint32_t>(std::lround(window.width() * scale));
    height = static_cast<std::uint32_t>(std::lround(window.height() * scale));
    if (width < 1 || height < 1) {
        width = FallbackWidth;
        height = FallbackHeight;
    }
}


} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

TamoViewerWeb::TamoViewerWeb(host::GraphicsContextFactory graphics)
    : m_log(std::make_shared<PageLog>()),
      m_graphicsFactory(graphics ? std::move(graphics) : host::defaultGraphicsContextFactory())
{
}

Logger& TamoViewerWeb::log() const
{
    return *m_log;
}

TamoViewerWeb::~TamoViewerWeb()
{
    // Windows still attached go first: their scenarios report to the log until they are gone.
    for (auto& entry : m_windows)
        releaseContext(*entry.second);
    m_windows.clear();
    releaseRootScriptableObject();
    if (host())
        host()->shutdown();
}

std::shared_ptr<host::ScriptableObject> TamoViewerWeb::createScriptableObject()
{
    const std::shared_ptr<TamoViewerWeb> self = std::static_pointer_cast<TamoViewerWeb>(weak_from_this().lock());
    return TamoViewerWebAPI::Create(self, host(), m_log);
}

WindowContext* TamoViewerWeb::windowContext(const PluginWindow* window)
{
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? nullptr : it->second.get();
}

WindowContext* TamoViewerWeb::findContext(const PluginWindow* window)
{
    WindowContext* ctx = windowContext(window);
    if (!ctx)
        m_log->error(InvalidWindowText);
    return ctx;
}

WindowContext* TamoViewerWeb::currentContext()
{
    WindowContext* ctx = findContext(window());
    if (ctx)
        makeCurrent(*ctx);
    return ctx;
}

bool TamoViewerWeb::makeCurrent(WindowContext& ctx)
{
    return ctx.graphics && ctx.hasSurface() && ctx.graphics->makeCurrent();
}

// ---------------------------------------------------------------------------------------------
// Window events

bool TamoViewerWeb::onWindowAttached(const host::AttachedEvent&, PluginWindow& window)
{
    std::unique_ptr<WindowContext>& slot = m_windows[&window];
    if (slot)
        releaseContext(*slot); // attached again: set up afresh rather than leak the first set-up
    else
        slot = std::make_unique<WindowContext>();
    m_graphicsReady = setupGraphics(*slot, window);
    return m_graphicsReady;
}

bool TamoViewerWeb::onWindowDetached(const host::DetachedEvent&, PluginWindow& window)
{
    const auto it = m_windows.find(&window);
    if (it == m_windows.end())
        return false;
    releaseContext(*it->second);
    m_windows.erase(it);
    return true;
}

bool TamoViewerWeb::onWindowChanged(const host::ChangedEvent&, PluginWindow&)
{
    return true;
}

bool TamoViewerWeb::onWindowResized(const host::ResizedEvent&, PluginWindow& window)
{
    if (!m_graphicsReady)
        return false;
    WindowContext* ctx = findContext(&window);
    if (!ctx)
        return false;
    std::uint32_t width = 0, height = 0;
    surfaceSizeFor(window, width, height);
    if (ctx->hasSurface() && width == ctx->surfaceWidth && height == ctx->surfaceHeight)
        return true;
    const bool ok = setupSurface(*ctx, window);
    // The picture must be drawn again at the new size.
    if (ok)
        window.invalidate();
    return ok;
}

bool TamoViewerWeb::setupGraphics(WindowContext& ctx, PluginWindow& window)
{
    if (!window.isWindowless() || !m_graphicsFactory)
        return false;
    ctx.graphics = m_graphicsFactory(*m_log);
    if (!ctx.graphics || !ctx.graphics->create(host::Multisampling::Preferred))
        return false;
    // The surface first: some contexts become current only on one.
    if (!setupSurface(ctx, window) || !ctx.graphics->makeCurrent())
        return false;
    ctx.capabilities = GlCapabilities::Query();
    // Once per viewer: a context made again (after a loss) is the same GPU.
    if (!m_capabilitiesReported) {
        ctx.capabilities.reportTo(*m_log);
        m_capabilitiesReported = true;
    }
    ctx.graphics->logErrors("after the graphics set-up");
    return true;
}

bool TamoViewerWeb::setupSurface(WindowContext& ctx, const PluginWindow& window)
{
    std::vector<std::uint8_t>().swap(ctx.readBackPixels);
    ctx.surfaceWidth = 0;
    ctx.surfaceHeight = 0;
    std::uint32_t width = 0, height = 0;
    surfaceSizeFor(window, width, height);
    if (!ctx.graphics || !ctx.graphics->resize(width, height))
        return false;
    // A frame the page shows by itself is never read back: it needs no copy in memory.
    if (!ctx.graphics->presentsDirectly()) {
        const std::uint64_t bytes = std::uint64_t(width) * height * 4u;
        if (bytes > std::numeric_limits<std::size_t>::max())
            return false;
        try {
            ctx.readBackPixels.resize(static_cast<std::size_t>(bytes));
        } catch (const std::exception&) {
            m_log->error("No memory for the frame of the plug-in window.\n");
            return false;
        }
    }
    ctx.surfaceWidth = width;
    ctx.surfaceHeight = height;
    return true;
}

void TamoViewerWeb::releaseScenario(WindowContext& ctx)
{
    // The session's flight and annotations let go of their elements while the overlay still takes
    // statements.
    ctx.session.reset();
    // The removals of the scenario's captions and annotations still reach the page, so that
    // nothing of it stays over the next one.
    if (ctx.overlay)
        ctx.overlay->flush();
    ctx.overlay.reset();
    ctx.lastPick.reset();
    ctx.progress = ViewProgress();
}

void TamoViewerWeb::releaseContext(WindowContext& ctx)
{
    // GL objects of the scenario are deleted in their own context.
    if (ctx.graphics)
        ctx.graphics->makeCurrent();
    releaseScenario(ctx);
    std::vector<std::uint8_t>().swap(ctx.readBackPixels);
    ctx.surfaceWidth = 0;
    ctx.surfaceHeight = 0;
    if (ctx.graphics) {
        ctx.graphics->release();
        ctx.graphics.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Frames

bool TamoViewerWeb::onWindowRefresh(const host::RefreshEvent&, PluginWindow& window)
{
    if (!m_graphicsReady) {
        drawNoGraphicsText(window);
        return true;
    }
    WindowContext* ctx = findContext(&window);
    if (!ctx)
        return false;
    bool again = false;
    if (ctx->hasSurface()) {
        if (!ctx->graphics->makeCurrent())
            return false;
        if (ctx->session) {
            ctx->graphics->bindSurface();
            const FrameResult frame = ctx->session->frame(ctx->surfaceWidth, ctx->surfaceHeight);
            if (frame.outOfMemory) {
                dropScenario(*ctx);
                return true;
            }
            ctx->graphics->swap();
            if (window.isWindowless() && !ctx->graphics->presentsDirectly() &&
                ctx->graphics->readBack(ctx->readBackPixels.data(), ctx->readBackPixels.size())) {
                if (host::DrawingTarget* target = window.drawingTarget())
                    target->copyFrame(
                        host::FrameView{ctx->readBackPixels.data(), ctx->surfaceWidth, ctx->surfaceHeight},
                        window.positionRect());
            }
            again = frame.wantsNextFrame;
            reportProgress(*ctx, frame);
            reportView(*ctx);
            if (frame.resourceWorkWaiting)
                scheduleResourceWork(*ctx, window);
        }
    }
    if (ctx->overlay)
        ctx->overlay->flush();
    if (again)
        window.invalidate();
    return true;
}

void TamoViewerWeb::scheduleResourceWork(WindowContext& ctx, PluginWindow& window)
{
    if (ctx.resourceWorkQueued || !host())
        return;
    PluginWindow* target = &window;
    ctx.resourceWorkQueued = host()->scheduleOnMainThread([plugin = weak_from_this(), target] {
        if (const auto self = std::static_pointer_cast<TamoViewerWeb>(plugin.lock()))
            self->runResourceWork(target);
    });
}

void TamoViewerWeb::runResourceWork(PluginWindow* window)
{
    // Looked up again: the window may have gone since the task was queued.
    const auto it = m_windows.find(window);
    if (it == m_windows.end())
        return;
    WindowContext& ctx = *it->second;
    ctx.resourceWorkQueued = false;
    if (!ctx.session)
        return;
    const bool more = ctx.session->work(IdleResourceWorkBudget);
    // The next frame unpacks and uploads what was processed; it queues more work if some waits.
    if (more)
        scheduleResourceWork(ctx, *window);
    window->invalidate();
}

void TamoViewerWeb::reportProgress(WindowContext& ctx, const FrameResult& drawn)
{
    ViewProgress::Frame frame;
    frame.outstanding = drawn.outstanding;
    frame.completed = drawn.completed;
    // A view being dragged is not yet the view the visitor settles on.
    frame.complete = drawn.complete && m_pressedButton == NoButton;
    frame.view = drawn.viewDigest;

    const ViewProgress::Events events = ctx.progress.afterFrame(frame);
    const auto api = std::dynamic_pointer_cast<TamoViewerWebAPI>(rootScriptableObject());
    if (!api)
        return;
    if (events.progress)
        api->fireLater("onloadprogress", {host::ScriptValue(frame.outstanding), host::ScriptValue(frame.completed)});
    if (events.viewComplete)
        api->fireLater("onviewcomplete", {});
}

void TamoViewerWeb::drawNoGraphicsText(PluginWindow& window)
{
    host::DrawingTarget* target = window.drawingTarget();
    if (!target)
        return;
    const host::Rect r = window.positionRect();
    // In 64 bits: the difference of two page coordinates need not fit 32.
    const std::int64_t x = std::int64_t(r.left) + (std::int64_t(r.right) - r.left) / 2;
    const std::int64_t y = std::int64_t(r.top) + (std::int64_t(r.bottom) - r.top) / 2;
    target->drawCentredText(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), NoGraphicsText);
}

void TamoViewerWeb::scenarioLoaded()
{
    // Fired after the frame: a page that loads again from its listener must not pull the
    // scenario away under the frame that is running.
    if (auto api = std::dynamic_pointer_cast<TamoViewerWebAPI>(rootScriptableObject()))
        api->fireLater("onscenarioloaded", {});
}

void TamoViewerWeb::invalidate()
{
    if (PluginWindow* w = window())
        w->invalidate();
}

// ---------------------------------------------------------------------------------------------
// Scenario operations

void TamoViewerWeb::loadLocalScenario(const std::string& path)
{
    loadScenario(std::make_unique<FileSysRRQ>(path.c_str(), *m_log), path, nullptr);
}

void TamoViewerWeb::loadRemoteScenario(const std::string& url)
{
    auto queue = std::make_unique<ServerRRQ>(url.c_str(), host(), *m_log);
    std::shared_ptr<FailedDownloads> failures = queue->failures();
    loadScenario(std::move(queue), url, std::move(failures));
}

void TamoViewerWeb::dropScenario(WindowContext& ctx)
{
    m_log->error("Out of memory: the scenario was dropped.\n");
    endFlight(ctx, false);
    fire("onerror", {"out-of-memory", "Out of memory: the scenario was dropped.", ctx.scenarioUrl});
    releaseScenario(ctx);
}

void TamoViewerWeb::loadScenario(std::unique_ptr<ResourceRequestQueue> queue, const std::string& address,
                                 std::shared_ptr<FailedDownloads> failures)
{
    WindowContext* ctx = findContext(window());
    // The manager makes GL objects from its construction on.
    if (!ctx || !makeCurrent(*ctx))
        return;
    endFlight(*ctx, false);
    releaseScenario(*ctx);
    ctx->scenarioUrl = address;
    ctx->failedDownloads = std::move(failures);
    ctx->descriptionReported = false;
    try {
        startLoading(*ctx, std::move(queue));
    } catch (const std::bad_alloc&) {
        dropScenario(*ctx);
    }
}

void TamoViewerWeb::startLoading(WindowContext& ctx, std::unique_ptr<ResourceRequestQueue> queue)
{
    ctx.overlay = std::make_unique<HtmlOverlayWeb>(*this, host());
    SessionEvents events;
    // Fired after the frame: a page that loads again from its listener must not pull the session
    // away under the frame that is running.
    events.loaded = [plugin = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<TamoViewerWeb>(plugin.lock()))
            self->scenarioLoaded();
    };
    events.autoplay = m_autoplay;
    ctx.session = std::make_unique<ScenarioSession>(std::move(queue), ctx.overlay.get(), *m_log, std::move(events),
                                                    platformProcessingMode(), &ctx.capabilities);
    ctx.session->load();
}

ScenarioManager* TamoViewerWeb::scenarioManager()
{
    WindowContext* ctx = currentContext();
    return ctx ? ctx->manager() : nullptr;
}

Camera* TamoViewerWeb::camera()
{
    ScenarioManager* manager = scenarioManager();
    return manager ? manager->camera() : nullptr;
}

unsigned int TamoViewerWeb::runningRequests()
{
    WindowContext* ctx = findContext(window());
    // Not requests(): a texture whose bytes have arrived holds its resource until a frame first
    // draws it, and one that is never drawn (a hidden watermark) would count for good.
    return ctx && ctx->session ? ctx->session->queue().inFlight() : 0u;
}

void TamoViewerWeb::resetCamera()
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->manager())
        return;
    ctx->manager()->resetCamera();
    stopAnimation(*ctx);
}

void TamoViewerWeb::stopAnimation()
{
    if (WindowContext* ctx = currentContext())
        stopAnimation(*ctx);
}

void TamoViewerWeb::stopAnimation(WindowContext& ctx)
{
    if (!ctx.manager())
        return;
    if (IAnimator* animator = ctx.manager()->getAnimator()) {
        animator->pause();
        ctx.manager()->setAnimator(nullptr);
    }
}

void TamoViewerWeb::playSequence(unsigned int index)
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->session)
        return;
    ScenarioManager& manager = ctx->session->manager();
    if (index >= manager.sequences()) {
        m_log->error(InvalidSequenceText);
        return;
    }
    const ShowMotionSequence* sequence = manager.sequence(index);
    ShowMotionAnimator& animator = ctx->session->showMotion();
    if (animator.sequence() == sequence && !animator.done()) {
        if (animator.paused())
            animator.resume();
        else
            animator.pause();
    } else {
        animator.reset(sequence, -1);
        animator.pause();
    }
    manager.setAnimator(&animator);
}

int TamoViewerWeb::playingSequence()
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->session)
        return -1;
    ScenarioManager& manager = ctx->session->manager();
    const ShowMotionAnimator& animator = ctx->session->showMotion();
    if (manager.getAnimator() != &animator || animator.done() || animator.paused())
        return -1;
    for (unsigned int i = 0; i < manager.sequences() && i < unsigned(std::numeric_limits<int>::max()); ++i)
        if (manager.sequence(i) == animator.sequence())
            return static_cast<int>(i);
    return -1;
}

float TamoViewerWeb::timeInCurrentSequence()
{
    WindowContext* ctx = currentContext();
    // Without a sequence the animator's clock runs from its construction and means nothing.
    if (!ctx || !ctx->session || !ctx->session->showMotion().sequence())
        return 0.0f;
    return ctx->session->showMotion().currentTime();
}

void TamoViewerWeb::setTimeInCurrentSequence(float seconds)
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->session || std::isnan(seconds))
        return;
    ctx->session->pauseAt(seconds);
}

} // namespace tamov
