#pragma once

#include "RenderOptions.h"

#include <iosfwd>

namespace tamov::render {

/// Exit codes of a render run.
enum RenderResult : int {
    Rendered = 0,
    BadArguments = 1,
    NotLoaded = 2,   ///< no folder, no graphics, or no usable "scenario.json"
    WriteFailed = 3, ///< a picture or the caption file could not be written
};

/// Where the time of a sequence's frames went, in seconds.
struct RenderTimes {
    int frames = 0;
    /// The frames' drawing, until each view was complete.
    double drawing = 0.0;
    /// Reading the finished frames back from the GL surface (and swapping).
    double readBack = 0.0;
    /// Drawing the captions and credits into the frames.
    double captions = 0.0;
    /// Encoding the video.
    double encoding = 0.0;
    /// Writing PNG frames.
    double png = 0.0;
    /// From the first frame to the last, everything included.
    double wall = 0.0;
};

/// Loads the scenario of options through the native headless host, renders until the view is
/// complete (or the time-out) and writes the picture or the sequence's frames. What was loaded goes
/// to out; every message the viewer logs goes to err. Main thread; one run at a time.
/// times (may be null) receives where a sequence's time went.
RenderResult RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err,
                       RenderTimes* times = nullptr);

} // namespace tamov::render
