#pragma once

#include "core/base/Logger.h"
#include "plugin/host/GraphicsContext.h"

#include <memory>

namespace tamov::egl {
class EglPbufferContext;
}

namespace tamov::host {

/// The native host's graphics: an EGL pixel buffer (EglPbufferContext) read back with
/// readFrameBgraTopFirst. Multisampled when preferred, unless the renderer is a software one. Thread: the one that creates it; it draws with it and releases it.
class NativeGraphicsContext : public GraphicsContext {
public:
    /// Reports to log, which must outlive the context.
    explicit NativeGraphicsContext(Logger& log = Logger::Standard());
    ~NativeGraphicsContext() override;

    /// A factory making NativeGraphicsContext objects, for TamoViewerWeb or as the default.
    static GraphicsContextFactory Factory();

    bool create(Multisampling multisampling) override;
    bool resize(std::uint32_t width, std::uint32_t height) override;
    bool makeCurrent() override;
    void bindSurface() override;
    bool swap() override;
    bool presentsDirectly() const override;
    bool readBack(std::uint8_t* out, std::size_t outBytes) override;
    void logErrors(const char* where) override;
    void release() override;

    /// EGL_SAMPLES of the chosen configuration (0 without multisampling); -1 without one.
    int samples() const;

private:
    Logger& m_log;
    std::unique_ptr<egl::EglPbufferContext> m_context;
    // The size of the last successful resize; 0 while there is no usable surface.
    int m_width = 0;
    int m_height = 0;
};

} // namespace tamov::host
