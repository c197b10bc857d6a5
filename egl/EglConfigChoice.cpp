/*
 * Chooses one EGL configuration with 8-bit RGBA colour, 24-bit depth and 8-bit stencil from an
 * attribute list that ends with the sample attributes. With multisampling preferred, the sample
 * count in that list is rewritten on each try. Otherwise, or when no sample count matches, the
 * list is cut short before the sample attributes for a last plain query.
 */
#include "egl/EglConfigChoice.h"

#include <vector>

namespace tamov::egl {

EglConfigChoice chooseViewerConfig(EGLDisplay display, EGLint surfaceType, EGLint renderableType,
                                   bool preferMultisampling, EGLConfig& config)
{
    std::vector<EGLint> attributes = {EGL_RED_SIZE,     8,          EGL_GREEN_SIZE, 8,  EGL_BLUE_SIZE,    8,
                                      EGL_ALPHA_SIZE,   8,          EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
                                      EGL_SURFACE_TYPE, surfaceType};
    if (renderableType != 0)
        attributes.insert(attributes.end(), {EGL_RENDERABLE_TYPE, renderableType});
    // The sample attributes come last so that cutting the list there gives the plain configuration.
    const std::size_t sampleBuffersAt = attributes.size();
    attributes.insert(attributes.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, 16, EGL_NONE});
    // Layout from sampleBuffersAt is EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, count, so the count sits
    // 3 further on; with a renderable type the list already holds 16 values, giving indices 16 and
    // 19.
    const std::size_t samplesAt = sampleBuffersAt + 3;

    EGLint count = 0;
    if (preferMultisampling) {
        // Tries 16, 8, 4 and 2; a failing call ends the whole choice at once rather than trying a
        // lower count.
        for (EGLint samples = 16; samples > 1; samples /= 2) {
            attributes[samplesAt] = samples;
            if (!eglChooseConfig(display, attributes.data(), &config, 1, &count))
                return EglConfigChoice::CallFailed;
            if (count > 0)
                return EglConfigChoice::Chosen;
        }
    }
    // Overwriting EGL_SAMPLE_BUFFERS with the terminator hides both sample pairs from
    // eglChooseConfig.
    attributes[sampleBuffersAt] = EGL_NONE;
    if (!eglChooseConfig(display, attributes.data(), &config, 1, &count))
        return EglConfigChoice::CallFailed;
    return count > 0 ? EglConfigChoice::Chosen : EglConfigChoice::NoneMatched;
}

} // namespace tamov::egl
