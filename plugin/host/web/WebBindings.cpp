// The module's entry API for tamoviewer.js: one WebViewer per embedded viewer.
#include "plugin/host/web/WebViewer.h"

#include <emscripten/bind.h>

using tamov::host::WebViewer;

// Registers WebViewer with embind in the binding block tamo_web_viewer, so the page script can
// create one per embedded viewer. Instances made from JavaScript must be freed there with
// delete().
EMSCRIPTEN_BINDINGS(tamo_web_viewer)
{
    // The JavaScript class is built from a script value and two unsigned 32-bit numbers. Each
    // function maps a JavaScript name to the member of the same name, so renaming either side
    // breaks the page's calls. completeDownload is the way the page's fetch answers come back in.
    emscripten::class_<WebViewer>("WebViewer")
        .constructor<emscripten::val, std::uint32_t, std::uint32_t>()
        .function("graphicsReady", &WebViewer::graphicsReady)
        .function("methodNames", &WebViewer::methodNames)
        .function("propertyNames", &WebViewer::propertyNames)
        .function("methods", &WebViewer::methods)
        .function("invoke", &WebViewer::invoke)
        .function("getProperty", &WebViewer::getProperty)
        .function("mouseDown", &WebViewer::mouseDown)
        .function("mouseUp", &WebViewer::mouseUp)
        .function("mouseDblClick", &WebViewer::mouseDblClick)
        .function("mouseMove", &WebViewer::mouseMove)
        .function("wheel", &WebViewer::wheel)
        .function("keyDown", &WebViewer::keyDown)
        .function("keyUp", &WebViewer::keyUp)
        .function("resize", &WebViewer::resize)
        .function("setPixelRatio", &WebViewer::setPixelRatio)
        .function("refresh", &WebViewer::refresh)
        .function("redraw", &WebViewer::redraw)
        .function("cameraView", &WebViewer::cameraView)
        .function("latLonToScene", &WebViewer::latLonToScene)
        .function("sceneToLatLon", &WebViewer::sceneToLatLon)
        .function("getCamera", &WebViewer::getCamera)
        .function("flyTo", &WebViewer::flyTo)
        .function("heightAt", &WebViewer::heightAt)
        .function("pickAt", &WebViewer::pickAt)
        .function("play", &WebViewer::play)
        .function("pause", &WebViewer::pause)
        .function("setAutoplay", &WebViewer::setAutoplay)
        .function("credits", &WebViewer::credits)
        .function("completeDownload", &WebViewer::completeDownload);
}
