#pragma once

namespace tamov {

/// Where loaded resources are processed: on the resource processor's own worker thread, or in
/// slices of time that the render thread gives (a page without threads).
enum class ProcessingMode { WorkerThread, RenderThreadSlices };

/// The worker thread where the platform has threads, slices otherwise.
constexpr ProcessingMode platformProcessingMode()
{
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return ProcessingMode::RenderThreadSlices;
#else
    return ProcessingMode::WorkerThread;
#endif
}

} // namespace tamov
