// Injected into the benchmark's pages before their own scripts: counts, per frame (a
// requestAnimationFrame callback that drew), the draw calls, triangles and uploads (buffer and
// texture data). Nothing is read back: that would make the page wait for the GPU every frame.
(() => {
  'use strict';
  const bench = { frames: [], calls: 0, triangles: 0, uploads: 0 };
  window.__bench = bench;
  const TRIANGLES = 4;
  for (const proto of [window.WebGLRenderingContext, window.WebGL2RenderingContext].filter(Boolean).map((c) => c.prototype)) {
    const drawElements = proto.drawElements;
    const drawArrays = proto.drawArrays;
    proto.drawElements = function (mode, count, type, offset) {
      bench.calls += 1;
      if (mode === TRIANGLES) bench.triangles += count / 3;
      return drawElements.call(this, mode, count, type, offset);
    };
    proto.drawArrays = function (mode, first, count) {
      bench.calls += 1;
      if (mode === TRIANGLES) bench.triangles += count / 3;
      return drawArrays.call(this, mode, first, count);
    };
    for (const name of ['bufferData', 'texImage2D', 'compressedTexImage2D']) {
      const upload = proto[name];
      proto[name] = function (...args) {
        bench.uploads += 1;
        return upload.apply(this, args);
      };
    }
  }

  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => requestFrame((time) => {
    callback(time);
    // Only callbacks that drew make a frame.
    if (bench.calls === 0) return;
    bench.frames.push({ t: performance.now(), calls: bench.calls, triangles: bench.triangles, uploads: bench.uploads });
    bench.calls = 0;
    bench.triangles = 0;
    bench.uploads = 0;
  });
})();
