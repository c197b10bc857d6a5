#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tamov {
class Logger;
}

namespace tamov::host {

/// The configuration a plug-in asks for. Colour is always RGBA 8/8/8/8 with depth 24 and stencil
/// 8; only the multisampling is chosen.
enum class Multisampling {
    /// 16, 8, 4, then 2 samples, the first the system offers; without multisampling when it offers
    /// none of them.
    Preferred,
    /// Without multisampling only.
    Off,
};

/// An OpenGL ES 2.0 context with a surface of a chosen size, as the host provides it: an EGL pixel
/// buffer natively, a canvas in a page. The plug-in draws every frame into the surface; a surface the
/// page does not show by itself is read back and copied into the page. The plug-in's own GL calls go
/// through here, so that only the host and the libraries speak GL. Nothing throws.
/// Thread: the thread that creates it, which also draws with it and releases it (the main thread).
class GraphicsContext {
public:
    GraphicsContext() = default;
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;
    /// Releases what is left.
    virtual ~GraphicsContext();

    /// Opens the display, chooses the configuration and creates the context; a surface may not exist
    /// yet (resize makes it). False on failure, with the reason logged; what was made stays until
    /// release.
    virtual bool create(Multisampling multisampling) = 0;
    /// Replaces the surface by one of width x height pixels (both at least 1) and makes it current
    /// with a viewport over all of it. False when no surface of that size can be made: the context
    /// then draws nowhere until a later resize succeeds.
    virtual bool resize(std::uint32_t width, std::uint32_t height) = 0;
    /// Makes context and surface current on the calling thread; false without either.
    virtual bool makeCurrent() = 0;
    /// Directs drawing at the whole surface: its framebuffer bound and the viewport over all of it,
    /// whatever the drawing before left set. Needs the context current.
    virtual void bindSurface() = 0;
    /// Ends the frame on the surface.
    virtual bool swap() = 0;
    /// True when swap presents the frame to the page itself (a canvas): there is nothing to read
    /// back, so the plug-in keeps no frame in memory and calls neither readBack nor copyFrame.
    virtual bool presentsDirectly() const = 0;
    /// Reads the surface's pixels from the default framebuffer into out: width x height pixels of
    /// the last successful resize, 4 bytes each in the order blue, green, red, alpha, rows top
    /// first, without padding. False when out holds fewer bytes or the read fails. Needs the context
    /// current.
    virtual bool readBack(std::uint8_t* out, std::size_t outBytes) = 0;
    /// Logs and drops the errors GL has collected, saying where (as "after the graphics set-up").
    /// Needs the context current.
    virtual void logErrors(const char* where) = 0;
    /// Lets go of surface, context and display. create may be called again afterwards.
    virtual void release() = 0;
};

/// Makes the graphics context for a plug-in window, reporting to log (the viewer's, which outlives
/// the context); may answer null when the host has none.
using GraphicsContextFactory = std::function<std::unique_ptr<GraphicsContext>(Logger& log)>;

/// The factory for plug-ins that are not given one: hosts install theirs once at start-up. Empty
/// until then (no graphics). Main thread only.
void setDefaultGraphicsContextFactory(GraphicsContextFactory factory);
GraphicsContextFactory defaultGraphicsContextFactory();

} // namespace tamov::host
