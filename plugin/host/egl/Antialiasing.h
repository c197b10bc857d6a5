#pragma once

namespace tamov::host {

/// What the page asks of antialiasing: by the machine's capability, or forced either way.
enum class AntialiasRequest { Auto, On, Off };

/// "on" and "off" (any case) force; anything else, null included, is Auto.
AntialiasRequest parseAntialiasRequest(const char* text);

/// Whether a GL renderer string names a software rasteriser (SwiftShader, llvmpipe, softpipe): there a
/// multisampled frame costs about twice a plain one.
bool isSoftwareRenderer(const char* renderer);

/// A probe of antialiased drawing (see wantsMultisampling) slower than this marks a machine too slow
/// for multisampling.
constexpr double SlowProbeSeconds = 0.040;

/// Whether the context should be multisampled: as forced by the page, else unless the renderer is a
/// software one or the probe took longer than SlowProbeSeconds (a negative probe time: not measured).
bool wantsMultisampling(AntialiasRequest request, const char* renderer, double probeSeconds);

} // namespace tamov::host
