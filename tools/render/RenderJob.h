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

/// Loads the scenario of options through the native headless host, renders until the view is
/// complete (or the time-out) and writes the picture or the sequence's frames. What was loaded goes
/// to out; every message the viewer logs goes to err. Main thread; one run at a time.
RenderResult RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err);

} // namespace tamov::render
