/*
 * Turns the page's antialiasing setting and the GL renderer string into the choice of a
 * multisampled context. Both strings are lowercased first, so matching ignores case, and Auto
 * falls back to the renderer check and the probe time.
 */
#include "plugin/host/egl/Antialiasing.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tamov::host {

namespace {

std::string lowerCase(const char* text)
{
    // A null string becomes empty, so it parses as Auto and names no software renderer.
    std::string out = text ? text : "";
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

AntialiasRequest parseAntialiasRequest(const char* text)
{
    const std::string value = lowerCase(text);
    if (value == "on")
        return AntialiasRequest::On;
    if (value == "off")
        return AntialiasRequest::Off;
    return AntialiasRequest::Auto;
}

bool isSoftwareRenderer(const char* renderer)
{
    const std::string name = lowerCase(renderer);
    for (const char* software : {"swiftshader", "llvmpipe", "softpipe"})
        if (name.find(software) != std::string::npos)
            return true;
    return false;
}

bool wantsMultisampling(AntialiasRequest request, const char* renderer, double probeSeconds)
{
    switch (request) {
    case AntialiasRequest::On: return true;
    case AntialiasRequest::Off: return false;
    case AntialiasRequest::Auto: break;
    }
    // Auto only: a negative probe time (not measured) passes the <= test, so only a software
    // renderer or a slow probe turns multisampling off; e.g. 0.080 s > 0.040 gives false.
    return !isSoftwareRenderer(renderer) && probeSeconds <= SlowProbeSeconds;
}

} // namespace tamov::host
