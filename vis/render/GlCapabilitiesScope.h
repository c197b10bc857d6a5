#pragma once

#include "vis/render/GlCapabilities.h"

namespace tamov {

/// Puts a context's capabilities in force on the calling thread for the scope's lifetime (nested
/// scopes stack), so that code without a path to its context's record (mesh uploads, shader builds)
/// finds it through GlCapabilities::Current(). The record is copied. Render thread only; scopes end
/// in reverse order of their start.
class GlCapabilitiesScope {
public:
    explicit GlCapabilitiesScope(const GlCapabilities& capabilities);
    ~GlCapabilitiesScope();

    GlCapabilitiesScope(const GlCapabilitiesScope&) = delete;
    GlCapabilitiesScope& operator=(const GlCapabilitiesScope&) = delete;

private:
    friend struct GlCapabilities;

    const GlCapabilities m_capabilities;
    const GlCapabilitiesScope* const m_outer;
};

} // namespace tamov
