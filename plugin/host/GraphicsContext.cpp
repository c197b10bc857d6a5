/*
 * Holds the process-wide default graphics-context factory, replaced and copied out by two free
 * functions.
 */
#include "plugin/host/GraphicsContext.h"

#include <utility>

namespace tamov::host {

namespace {

GraphicsContextFactory& defaultFactory()
{
    // Made empty on first use, so reads before any set get an empty factory.
    static GraphicsContextFactory factory;
    return factory;
}

} // namespace

GraphicsContext::~GraphicsContext() = default;

void setDefaultGraphicsContextFactory(GraphicsContextFactory factory)
{
    defaultFactory() = std::move(factory);
}

GraphicsContextFactory defaultGraphicsContextFactory()
{
    return defaultFactory();
}

} // namespace tamov::host
