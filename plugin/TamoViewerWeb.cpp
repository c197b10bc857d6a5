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
#include "vis/resource/ResourceProcessor.h"
#include "vis/scenario/ShowMotionAutoplayCallback.h"

#include <algorithm>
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

/// Holds a callback for its owner: to the manager it always answers true, so the manager never
/// deletes it; the callback it wraps is deleted here as soon as it asks to go.
class OwnedCallback : public ScenarioCallback {
public:
    explicit OwnedCallback(std::unique_ptr<ScenarioCallback> inner) : m_inner(std::move(inner)) {}

    bool finishedLoading() override { return forward(&ScenarioCallback::finishedLoading); }
    bool startLoading() override { return forward(&ScenarioCallback::startLoading); }
    bool finishedResourceLoading() override { return forward(&ScenarioCallback::finishedResourceLoading); }

private:
    bool forward(bool (ScenarioCallback::*event)())
    {
        if (m_inner && !((*m_inner).*event)())
            m_inner.reset();
        return true;
    }

    std::unique_ptr<ScenarioCallback> m_inner;
};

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
// ScenarioLoadedCallback

ScenarioLoadedCallback::ScenarioLoadedCallback(std::weak_ptr<TamoViewerWeb> plugin) : m_plugin(std::move(plugin))
{
}

bool ScenarioLoadedCallback::finishedLoading()
{
    if (const std::shared_ptr<TamoViewerWeb> plugin = m_plugin.lock())
        plugin->scenarioLoaded();
    return true;
}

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
    // Windows still attached go first: their scenarios hold the loaded callback.
    for (auto& entry : m_windows)
        releaseContext(*entry.second);
    m_windows.clear();
    releaseRootScriptableObject();
    if (host())
        host()->shutdown();
    m_loadedCallback.reset();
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
    if (!setupSurface(ctx, window))
        return false;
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
    // The animator lets go of its captions while the overlay still takes statements.
    if (ctx.manager && ctx.manager->getAnimator())
        ctx.manager->setAnimator(nullptr);
    // The manager uses queue and overlay until it is gone (its worker gives resources back).
    ctx.manager.reset();
    ctx.autoplay.reset();
    ctx.showMotion.reset();
    // The removals of the scenario's captions and annotations still reach the page, so that
    // nothing of it stays over the next one.
    if (ctx.overlay)
        ctx.overlay->flush();
    ctx.overlay.reset();
    ctx.queue.reset();
    ctx.lastPick.reset();
    ctx.lastRequests = 0;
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
        if (ctx->manager) {
            ScenarioManager& manager = *ctx->manager;
            manager.setViewportSize(ctx->surfaceWidth, ctx->surfaceHeight);
            // Loading runs inside the frame: a scenario that needs more memory than there is goes,
            // and the viewer stays for the next one.
            try {
                manager.prepareDraw();
            } catch (const std::bad_alloc&) {
                dropScenario(*ctx);
                return true;
            }
            ctx->graphics->bindSurface();
            manager.drawMainPass();
            ctx->graphics->swap();
            if (window.isWindowless() && !ctx->graphics->presentsDirectly() &&
                ctx->graphics->readBack(ctx->readBackPixels.data(), ctx->readBackPixels.size())) {
                if (host::DrawingTarget* target = window.drawingTarget())
                    target->copyFrame(
                        host::FrameView{ctx->readBackPixels.data(), ctx->surfaceWidth, ctx->surfaceHeight},
                        window.positionRect());
            }
            again = wantsNextFrame(*ctx);
            reportProgress(*ctx, again);
        }
    }
    if (ctx->overlay)
        ctx->overlay->flush();
    if (again)
        window.invalidate();
    return true;
}

bool TamoViewerWeb::wantsNextFrame(WindowContext& ctx)
{
    ScenarioManager& manager = *ctx.manager;
    const IAnimator* animator = manager.getAnimator();
    const bool moving = animator && !animator->paused() && !animator->done();
    // Resources coming or going between frames (a download arriving, the worker letting one go)
    // mean something may have become drawable.
    const unsigned int requests = ctx.queue->requests();
    const bool requestsChanged = requests != ctx.lastRequests;
    ctx.lastRequests = requests;
    return moving || manager.isIncomplete() || manager.processor()->hasPendingWork() || ctx.queue->inFlight() > 0 ||
           requestsChanged;
}

void TamoViewerWeb::reportProgress(WindowContext& ctx, bool nextFrame)
{
    ScenarioManager& manager = *ctx.manager;
    const ScenarioInfo* info = manager.scenarioInfo();
    ViewProgress::Frame frame;
    frame.outstanding = ctx.queue->inFlight();
    frame.completed = ctx.queue->completed();
    // The rule of the command-line renderer's "View complete" (nothing of the view missing,
    // nothing pending), once the textures it brought have been uploaded and the viewer is idle.
    frame.complete = !nextFrame && m_pressedButton == NoButton && info &&
                     info->getVersion() != ScenarioInfo::InvalidVersion() && !manager.isIncomplete() &&
                     !manager.processor()->hasPendingWork();
    const glm::mat4& viewProj = manager.camera()->getViewProj();
    std::uint64_t view = ViewProgress::Digest(&viewProj, sizeof viewProj);
    for (unsigned int i = 0; i < manager.layers(); ++i) {
        const bool visible = manager.layerVisible(i);
        view = ViewProgress::Digest(&visible, sizeof visible, view);
    }
    const std::uint32_t shown[] = {ctx.surfaceWidth, ctx.surfaceHeight,
                                   static_cast<std::uint32_t>(manager.getNumberOfTilesToDraw())};
    frame.view = ViewProgress::Digest(shown, sizeof shown, view);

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
    loadScenario(std::make_unique<FileSysRRQ>(path.c_str(), *m_log));
}

void TamoViewerWeb::loadRemoteScenario(const std::string& url)
{
    loadScenario(std::make_unique<ServerRRQ>(url.c_str(), host(), *m_log));
}

void TamoViewerWeb::dropScenario(WindowContext& ctx)
{
    m_log->error("Out of memory: the scenario was dropped.\n");
    releaseScenario(ctx);
}

void TamoViewerWeb::loadScenario(std::unique_ptr<ResourceRequestQueue> queue)
{
    WindowContext* ctx = findContext(window());
    // The manager makes GL objects from its construction on.
    if (!ctx || !makeCurrent(*ctx))
        return;
    releaseScenario(*ctx);
    try {
        startLoading(*ctx, std::move(queue));
    } catch (const std::bad_alloc&) {
        dropScenario(*ctx);
    }
}

void TamoViewerWeb::startLoading(WindowContext& context, std::unique_ptr<ResourceRequestQueue> queue)
{
    WindowContext* ctx = &context;
    ctx->overlay = std::make_unique<HtmlOverlayWeb>(*this, host());
    ctx->queue = std::make_unique<InFlightQueue>(std::move(queue));
    ctx->manager = std::make_unique<ScenarioManager>(ctx->queue.get(), ctx->overlay.get(), *m_log);
    ctx->showMotion = std::make_unique<ShowMotionAnimator>(ctx->overlay.get(), ctx->manager->getVpFadingRenderer(),
                                                           nullptr, -1);
    if (!m_loadedCallback) {
        const std::shared_ptr<TamoViewerWeb> self = std::static_pointer_cast<TamoViewerWeb>(weak_from_this().lock());
        m_loadedCallback = std::make_unique<ScenarioLoadedCallback>(self);
    }
    ctx->manager->addCallback(m_loadedCallback.get());
    ctx->autoplay = std::make_unique<OwnedCallback>(
        std::make_unique<ShowMotionAutoplayCallback>(ctx->manager.get(), ctx->showMotion.get()));
    ctx->manager->addCallback(ctx->autoplay.get());
    ctx->manager->loadScenario();
}

ScenarioManager* TamoViewerWeb::scenarioManager()
{
    WindowContext* ctx = currentContext();
    return ctx ? ctx->manager.get() : nullptr;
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
    return ctx && ctx->queue ? ctx->queue->inFlight() : 0u;
}

void TamoViewerWeb::resetCamera()
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->manager)
        return;
    ctx->manager->resetCamera();
    stopAnimation(*ctx);
}

void TamoViewerWeb::stopAnimation()
{
    if (WindowContext* ctx = currentContext())
        stopAnimation(*ctx);
}

void TamoViewerWeb::stopAnimation(WindowContext& ctx)
{
    if (!ctx.manager)
        return;
    if (IAnimator* animator = ctx.manager->getAnimator()) {
        animator->pause();
        ctx.manager->setAnimator(nullptr);
    }
}

void TamoViewerWeb::playSequence(unsigned int index)
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->manager || !ctx->showMotion)
        return;
    ScenarioManager& manager = *ctx->manager;
    if (index >= manager.sequences()) {
        m_log->error(InvalidSequenceText);
        return;
    }
    const ShowMotionSequence* sequence = manager.sequence(index);
    ShowMotionAnimator& animator = *ctx->showMotion;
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
    if (!ctx || !ctx->manager || !ctx->showMotion)
        return -1;
    ScenarioManager& manager = *ctx->manager;
    const ShowMotionAnimator& animator = *ctx->showMotion;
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
    if (!ctx || !ctx->showMotion || !ctx->showMotion->sequence())
        return 0.0f;
    return ctx->showMotion->currentTime();
}

void TamoViewerWeb::setTimeInCurrentSequence(float seconds)
{
    WindowContext* ctx = currentContext();
    if (!ctx || !ctx->manager || !ctx->showMotion || std::isnan(seconds))
        return;
    ShowMotionAnimator& animator = *ctx->showMotion;
    // Within the sequence: a time far outside would overflow the animator's millisecond clock.
    const ShowMotionSequence* sequence = animator.sequence();
    const float duration = sequence ? sequence->duration() : 0.0f;
    const float limit = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    animator.setCurrentTime(std::min(std::max(seconds, 0.0f), limit));
    animator.pause();
    ctx->manager->setAnimator(&animator);
}

} // namespace tamov
