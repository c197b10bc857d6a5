// Injected into the benchmark's pages before their own scripts: counts draw calls and triangles
// per frame and, while asked to, keeps a small fingerprint of every frame's picture, read back in
// the frame's own task (the drawing buffer is not preserved after it).
(() => {
  'use strict';
  const bench = { frames: [], calls: 0, triangles: 0, fingerprints: true };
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
  }

  const small = document.createElement('canvas');
  small.width = 80;
  small.height = 45;
  function fingerprint() {
    const source = document.querySelector('canvas');
    if (!source) return null;
    const context = small.getContext('2d', { willReadFrequently: true });
    context.drawImage(source, 0, 0, small.width, small.height);
    return Array.from(context.getImageData(0, 0, small.width, small.height).data);
  }

  const requestFrame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => requestFrame((time) => {
    callback(time);
    // Only callbacks that drew make a frame.
    if (bench.calls === 0) return;
    const frame = { t: performance.now(), calls: bench.calls, triangles: bench.triangles };
    bench.calls = 0;
    bench.triangles = 0;
    if (bench.fingerprints) frame.print = fingerprint();
    bench.frames.push(frame);
  });
})();
