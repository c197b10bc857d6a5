#pragma once

#include "core/camera/LiftAnimator.h"
#include "core/camera/OrbitAnimator.h"
#include "core/camera/PanAnimator.h"
#include "core/resource/Resource.h"
#include "core/resource/ResourceRequestQueue.h"
#include "plugin/HtmlOverlayWeb.h"
#include "plugin/ViewProgress.h"
#include "plugin/host/GraphicsContext.h"
#include "vis/render/FeatureInfo.h"
#include "vis/scenario/ScenarioCallback.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/scenario/ShowMotionAnimator.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tamov {

/// Hands out the resources of the scenario's own queue (a FileSysRRQ or a ServerRRQ) and tells how
/// many of them are still on their way, so that frames keep coming while a download is pending.
/// request, setBaseDirectory, setSubDir and inFlight on the main thread; freeRes and requests on
/// any thread.
class InFlightQueue : public ResourceRequestQueue {
public:
    explicit InFlightQueue(std::unique_ptr<ResourceRequestQueue> inner) : m_inner(std::move(inner)) {}
    /// Every resource has gone back by then (the manager that used them is gone first).
    ~InFlightQueue() override = default;

    Resource* request(const char* name) override
    {
        Resource* res = m_inner->request(name);
        if (res) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_handedOut.insert(res);
            ++m_issued;
        }
        return res;
    }
    void freeRes(Resource*& res) override
    {
        {
            // Forgotten before the inner queue destroys it: inFlight never looks at a freed one.
            std::lock_guard<std::mutex> lock(m_lock);
            m_handedOut.erase(res);
        }
        m_inner->freeRes(res);
        res = nullptr;
    }
    void setBaseDirectory(const char* dir) override { m_inner->setBaseDirectory(dir); }
    void setSubDir(const char* dir) override { m_inner->setSubDir(dir); }
    unsigned int requests() const override { return m_inner->requests(); }
    void resolve(const char* name, char* out, unsigned int outSize) const override
    {
        m_inner->resolve(name, out, outSize);
    }

    /// Resources handed out whose data has not arrived yet (neither available nor failed).
    unsigned int inFlight() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        unsigned int count = 0;
        for (const Resource* res : m_handedOut) {
            const Resource::ResourceState state = res->getState();
            if (state == Resource::Created || state == Resource::Loading)
                ++count;
        }
        return count;
    }

    /// Resources handed out that are no longer on their way (arrived, failed or given back).
    unsigned int completed() const
    {
        const unsigned int waiting = inFlight();
        std::lock_guard<std::mutex> lock(m_lock);
        return m_issued - waiting;
    }

    ResourceRequestQueue* inner() const { return m_inner.get(); }

private:
    std::unique_ptr<ResourceRequestQueue> m_inner;
    mutable std::mutex m_lock;
    std::set<const Resource*> m_handedOut;
    unsigned int m_issued = 0;
};

/// What the plug-in keeps for one plug-in window: its graphics, the read-back buffer (for graphics
/// that do not present directly), the loaded scenario with its queue, overlay and show-motion
/// animator, and the navigation animators.
/// The members that belong to a scenario are replaced at every load; the graphics and the
/// navigation animators live as long as the window is attached. Main thread only.
struct WindowContext {
    std::unique_ptr<host::GraphicsContext> graphics;
    /// The surface's size; 0 x 0 while there is no usable surface (before set-up, after a failed
    /// resize).
    std::uint32_t surfaceWidth = 0;
    std::uint32_t surfaceHeight = 0;
    /// One frame, surfaceWidth x surfaceHeight BGRA pixels, rows top first, where frames are read
    /// back; empty for graphics that present directly.
    std::vector<std::uint8_t> readBackPixels;

    // The loaded scenario; all null before the first load.
    std::unique_ptr<InFlightQueue> queue;
    std::unique_ptr<HtmlOverlayWeb> overlay;
    std::unique_ptr<ShowMotionAnimator> showMotion;
    /// The auto-play callback of the current load, held here until it asks to go, so that a
    /// scenario replaced before its description arrived does not leave it behind.
    std::unique_ptr<ScenarioCallback> autoplay;
    std::unique_ptr<ScenarioManager> manager;

    OrbitAnimator orbit{0.0f, 0.0f, 0.1f};
    LiftAnimator lift{0.0f, 0.1f};
    PanAnimator pan{0.0f, 0.0f, 0.1f};

    /// The feature the last click picked (none: all bits set); empty before the first click.
    std::optional<FeatureInfo> lastPick;
    /// The queue's requests() at the end of the last frame: a change asks for another frame.
    unsigned int lastRequests = 0;
    /// What the page has been told of this scenario's loading and of its view.
    ViewProgress progress;

    bool hasSurface() const { return surfaceWidth > 0 && surfaceHeight > 0; }
};

} // namespace tamov
