#pragma once

#include <EGL/egl.h>

namespace tamov::egl {

/// How the choice of a configuration ended.
enum class EglConfigChoice {
    Chosen,
    /// eglChooseConfig itself failed (eglGetError tells why).
    CallFailed,
    /// The display offers no configuration with the viewer's colour, depth and stencil.
    NoneMatched,
};

/// Chooses the viewer's configuration on display, the same for every host: colour RGBA 8/8/8/8,
/// depth 24 and stencil 8 on surfaces of surfaceType, and renderableType unless it is 0. With
/// multisampling preferred, 16, 8, 4 and then 2 samples are asked for, the first the display offers
/// being taken; without any of them (or without the preference) a configuration without
/// multisampling. Needs an initialised display; any thread.
EglConfigChoice chooseViewerConfig(EGLDisplay display, EGLint surfaceType, EGLint renderableType,
                                   bool preferMultisampling, EGLConfig& config);

} // namespace tamov::egl
