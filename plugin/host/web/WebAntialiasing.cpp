#include "plugin/host/web/WebAntialiasing.h"

#include "plugin/host/egl/Antialiasing.h"

#include <emscripten/emscripten.h>


namespace tamov::host {

namespace {

// The page's choice, "" when it made none.
// The EM_JS bodies are JavaScript: the C++ formatter would split its operators (=== into == =).
// clang-format off
EM_JS(void, pageAntialiasChoice, (char* out, int size), {
    const choice = Module['tamoAntialias'];
    stringToUTF8(typeof choice === 'string' ? choice : '', out, size);
});
// clang-format on

// The renderer behind the browser's WebGL, from a throwaway context; "" when it is not told.
// clang-format off
EM_JS(void, webglRendererName, (char* out, int size), {
    let name = '';
    try {
        const gl = document.createElement('canvas').getContext('webgl');
        if (gl) {
            const info = gl.getExtension('WEBGL_debug_renderer_info');
            name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || '');
            const lose = gl.getExtension('WEBGL_lose_context');
            if (lose) lose.loseContext();
        }
    } catch (e) {
        name = '';
    }
    stringToUTF8(name, out, size);
});
// clang-format on

// Seconds to draw eight full layers into an antialiased canvas of the viewer's size and read a
// pixel back (which waits for the drawing); -1 when it cannot be measured.
// clang-format off
EM_JS(double, probeAntialiasedDrawing, (), {
    try {
        const target = Module['canvas'];
        const canvas = document.createElement('canvas');
        canvas.width = Math.max(1, (target && target.width) || 1280);
        canvas.height = Math.max(1, (target && target.height) || 720);
        const gl = canvas.getContext('webgl', {antialias: true, depth: true, stencil: true});
        if (!gl) return -1;
        const shader = (type, text) => {
            const s = gl.createShader(type);
            gl.shaderSource(s, text);
            gl.compileShader(s);
            return s;
        };
        const program = gl.createProgram();
        gl.attachShader(program, shader(gl.VERTEX_SHADER, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.5, 1.0); }'));
        gl.attachShader(program, shader(gl.FRAGMENT_SHADER, 'void main() { gl_FragColor = vec4(0.5); }'));
        gl.linkProgram(program);
        gl.useProgram(program);
        gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
        gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
        gl.enableVertexAttribArray(0);
        gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
        const pixel = new Uint8Array(4);
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        const start = performance.now();
        for (let i = 0; i < 8; ++i) gl.drawArrays(gl.TRIANGLES, 0, 3);
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        const seconds = (performance.now() - start) / 1000;
        const lose = gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
        return seconds;
    } catch (e) {
        return -1;
    }
});
// clang-format on

constexpr int TextSize = 256;

} // namespace

bool webWantsMultisampling()
{
    char choice[TextSize] = "";
    pageAntialiasChoice(choice, TextSize);
    const AntialiasRequest request = parseAntialiasRequest(choice);
    if (request != AntialiasRequest::Auto)
        return request == AntialiasRequest::On;
    char renderer[TextSize] = "";
    webglRendererName(renderer, TextSize);
    // A software renderer decides without the probe, which would take a while there.
    if (isSoftwareRenderer(renderer))
        return false;
    return wantsMultisampling(request, renderer, probeAntialiasedDrawing());
}

} // namespace tamov::host
