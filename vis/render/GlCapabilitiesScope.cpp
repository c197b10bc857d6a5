#include "vis/render/GlCapabilitiesScope.h"

namespace tamov {

namespace {

// Several viewers may share the render thread, each drawing in its own context: each puts its
// record in force while it works.
thread_local const GlCapabilitiesScope* t_innermost = nullptr;

} // namespace

GlCapabilitiesScope::GlCapabilitiesScope(const GlCapabilities& capabilities)
    : m_capabilities(capabilities), m_outer(t_innermost)
{
    t_innermost = this;
}

GlCapabilitiesScope::~GlCapabilitiesScope()
{
    t_innermost = m_outer;
}

const GlCapabilities& GlCapabilities::Current()
{
    static const GlCapabilities Defaults;
    return t_innermost ? t_innermost->m_capabilities : Defaults;
}

} // namespace tamov
