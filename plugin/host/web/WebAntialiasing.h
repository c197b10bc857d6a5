#pragma once

namespace tamov::host {

/// Whether the viewer's canvas context should be multisampled, decided before it is made: as the
/// page forces it (the module's "tamoAntialias", "on" or "off", which tamoviewer.js takes from the
/// element's data-antialias attribute), else by the browser's renderer (WEBGL_debug_renderer_info)
/// and, on a hardware one, a short probe of antialiased drawing. Main thread only.
bool webWantsMultisampling();

} // namespace tamov::host
