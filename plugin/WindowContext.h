#pragma once

#include "core/camera/FlyToAnimator.h"
#include "core/camera/LiftAnimator.h"
#include "core/camera/OrbitAnimator.h"
#include "core/camera/PanAnimator.h"
#include "plugin/FailedDownloads.h"
#include "plugin/HtmlOverlayWeb.h"
#include "plugin/ViewEvents.h"
#include "plugin/ViewProgress.h"
#include "plugin/host/GraphicsContext.h"
#include "vis/render/FeatureInfo.h"
#include "vis/scenario/ScenarioSession.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamov {

/// What the plug-in keeps for one plug-in window: its graphics, the read-back buffer (for graphics
/// that do not present directly), the page overlay and the session of the loaded scenario, and the
/// navigation animators.
/// The members that belong to a scenario are replaced at every load; the graphics and the
/// navigation animators live as long as the window is attached. Main thread only.
struct WindowContext {
    std::unique_ptr<host::GraphicsContext> graphics;
    /// What the graphics' GL context offers, asked once when the context is made; every session of
    /// the window gets a copy.
    GlCapabilities capabilities;
    /// The surface's size; 0 x 0 while there is no usable surface (before set-up, after a failed
    /// resize).
    std::uint32_t surfaceWidth = 0;
    std::uint32_t surfaceHeight = 0;
    /// One frame, surfaceWidth x surfaceHeight BGRA pixels, rows top first, where frames are read
    /// back; empty for graphics that present directly.
    std::vector<std::uint8_t> readBackPixels;

    // The loaded scenario; both null before the first load. The overlay outlives the session,
    // whose captions and annotations go to it.
    std::unique_ptr<HtmlOverlayWeb> overlay;
    std::unique_ptr<ScenarioSession> session;

    OrbitAnimator orbit{0.0f, 0.0f, 0.1f};
    LiftAnimator lift{0.0f, 0.1f};
    PanAnimator pan{0.0f, 0.0f, 0.1f};

    /// The page's flight (flyTo) and its number while it is under way; 0 when none is.
    FlyToAnimator flight;
    std::int64_t flightId = 0;
    /// What the page has been told of the camera and of the flights.
    ViewEvents viewEvents;
    /// The downloads of the scenario that failed (a remote scenario only), and its address.
    std::shared_ptr<FailedDownloads> failedDownloads;
    std::string scenarioUrl;
    /// Whether the page has been told how the reading of the scenario's description ended.
    bool descriptionReported = false;
    /// The feature the last click picked (none: all bits set); empty before the first click.
    std::optional<FeatureInfo> lastPick;
    /// What the page has been told of this scenario's loading and of its view.
    ViewProgress progress;
    /// A task that processes loaded files is queued (processing without a worker thread).
    bool resourceWorkQueued = false;

    bool hasSurface() const { return surfaceWidth > 0 && surfaceHeight > 0; }
    /// The session's manager; null before a load.
    ScenarioManager* manager() const { return session ? &session->manager() : nullptr; }
};

} // namespace tamov
