// tamo bench --browser: the viewer in headless Chromium (SwiftShader), measured like a Google
// Benchmark run: seconds and frames from page open to the complete view, the flight's frame rate with
// and without antialiasing, draw calls and triangles per frame, and a plain three.js page drawing the
// same meshes along the same camera path in the same browser, as a ratio. Both WebAssembly builds:
// the one with threads (cross-origin isolated page) against the one without (a plain host), as
// ratios, with their download sizes and the time from the page's start to the first frame.
//
//   node web/bench/browser-bench.mjs <site> [--baseline <site of an earlier build>] [--seconds S]
//                                           [--repeat N]
//
// With --repeat every run is made N times, the runs of all kinds taking turns, and each figure is the
// median: on a shared machine single runs scatter widely.
//
// A site holds the viewer (tamoviewer.js and the module), bench.html, peer.html, peer.mjs,
// three.module.js, DDSLoader.js, scenarios/demo/ and flight/ (tamo render --export-flight); ./tamo
// bench --browser assembles it.
import { readdirSync, readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { startBrowser } from '../tests/browser.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const site = path.resolve(args[0] || 'build/web-bench');
const baseline = option('--baseline', null);
const flightSeconds = Number(option('--seconds', '10'));
const repeat = Math.max(1, Number(option('--repeat', '1')));
const instrument = readFileSync(new URL('./instrument.js', import.meta.url), 'utf8');

async function withBrowser(root, run, hosting = 'isolated') {
  const browser = await startBrowser('chromium', { site: root, hosting });
  await browser.context.addInitScript(instrument);
  try {
    return await run(browser.context, browser.url);
  } finally {
    await browser.close();
  }
}

// Opens the viewer and waits until loading has settled (no frame drawn for three seconds, or the
// running requests unchanged for six). The view is complete from the frame that made the last upload
// (textures upload as they are first drawn) or, if later, the first frame from which every frame
// draws the calls and triangles of the last one.
async function openViewer(context, url, aa) {
  const page = await context.newPage();
  await page.goto(url(`bench.html?aa=${aa}`));
  await page.waitForFunction(() => typeof document.getElementById('viewer').runningRequests === 'function' &&
    document.getElementById('viewer').runningRequests() !== undefined, null, { timeout: 120000 });
  await page.evaluate(() => new Promise((resolve) => {
    const viewer = document.getElementById('viewer');
    let requests = -1;
    let frames = -1;
    let requestsSince = performance.now();
    let framesSince = performance.now();
    const timer = setInterval(() => {
      const now = performance.now();
      if (viewer.runningRequests() !== requests) [requests, requestsSince] = [viewer.runningRequests(), now];
      if (window.__bench.frames.length !== frames) [frames, framesSince] = [window.__bench.frames.length, now];
      if (frames > 1 && (now - framesSince > 3000 || now - requestsSince > 6000)) {
        clearInterval(timer);
        resolve();
      }
    }, 100);
  }));
  const frames = await page.evaluate(() => window.__bench.frames);
  const last = frames[frames.length - 1];
  let complete = frames.length - 1;
  while (complete > 0 && frames[complete - 1].calls === last.calls && frames[complete - 1].triangles === last.triangles)
    complete -= 1;
  frames.forEach((frame, i) => {
    if (frame.uploads > 0) complete = Math.max(complete, i);
  });
  const antialias = await page.evaluate(() => {
    const gl = document.querySelector('canvas').getContext('webgl');
    return gl ? gl.getContextAttributes().antialias : null;
  });
  const build = await page.evaluate(() => document.getElementById('viewer').viewerBuild);
  return { page, seconds: frames[complete].t / 1000, frames: complete + 1, firstFrame: frames[0].t / 1000, antialias, build };
}

// Frames per second and draw calls and triangles per frame over the measured seconds, after a warm-up
// of three frames (the first ones compile shaders and upload) and one second.
async function measure(page, seconds) {
  await page.waitForFunction((from) => window.__bench.frames.length >= from + 3,
    await page.evaluate(() => window.__bench.frames.length), { timeout: 120000 });
  return page.evaluate(async (span) => {
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const from = window.__bench.frames.length;
    const t0 = performance.now();
    await new Promise((resolve) => setTimeout(resolve, span * 1000));
    const frames = window.__bench.frames.slice(from);
    const elapsed = (performance.now() - t0) / 1000;
    const sum = (key) => frames.reduce((s, f) => s + f[key], 0);
    return { fps: frames.length / elapsed, calls: sum('calls') / Math.max(1, frames.length),
      triangles: sum('triangles') / Math.max(1, frames.length) };
  }, seconds);
}

const progress = (text) => process.stderr.write(`${text}\n`);

async function viewerRun(root, aa, hosting = 'isolated') {
  progress(`the viewer of ${root}, antialiasing ${aa}, ${hosting} host`);
  return withBrowser(root, async (context, url) => {
    const opened = await openViewer(context, url, aa);
    await opened.page.evaluate(() => {
      const viewer = document.getElementById('viewer');
      viewer.playSequence(0);
      if (viewer.playingSequence() !== 0) viewer.playSequence(0);
    });
    const flight = await measure(opened.page, flightSeconds);
    return { ...opened, page: undefined, flight };
  }, hosting);
}

async function peerRun(root, aa) {
  progress(`three.js, antialiasing ${aa}`);
  return withBrowser(root, async (context, url) => {
    const page = await context.newPage();
    const data = readdirSync(path.join(root, 'scenarios/demo/data'))[0];
    await page.goto(url(`peer.html?aa=${aa}&data=scenarios/demo/data/${data}/`));
    await page.waitForFunction(() => window.peerReady === true, null, { timeout: 120000 });
    return { flight: await measure(page, flightSeconds) };
  });
}

const rows = [];
const row = (name, time, unit, counters) => rows.push({ name, time: `${time.toFixed(2)} ${unit}`, counters });
const flightCounters = (f) => `fps=${f.fps.toFixed(2)} calls/frame=${Math.round(f.calls)} triangles/frame=${Math.round(f.triangles)}`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
// The median of every numeric member, recursively; the rest from the first run.
function combine(runs) {
  const out = { ...runs[0] };
  for (const [key, value] of Object.entries(runs[0])) {
    if (typeof value === 'number') out[key] = median(runs.map((r) => r[key]));
    else if (value && typeof value === 'object') out[key] = combine(runs.map((r) => r[key]));
  }
  return out;
}

const kinds = {};
if (baseline) kinds.baseline = () => viewerRun(path.resolve(baseline), 'auto');
for (const aa of ['off', 'on']) kinds[`viewer_${aa}`] = () => viewerRun(site, aa);
kinds.auto = () => {
  progress(`the viewer of ${site}, antialiasing auto (complete view only)`);
  return withBrowser(site, async (context, url) => ({ ...(await openViewer(context, url, 'auto')), page: undefined }));
};
for (const aa of ['off', 'on']) kinds[`three_${aa}`] = () => peerRun(site, aa);
// The module without threads, as a plain host serves it (the one with threads: viewer_off).
kinds.single = () => viewerRun(site, 'off', 'plain');
const runs = Object.fromEntries(Object.keys(kinds).map((kind) => [kind, []]));
for (let round = 0; round < repeat; ++round)
  for (const [kind, run] of Object.entries(kinds)) runs[kind].push(await run());
const results = Object.fromEntries(Object.entries(runs).map(([kind, list]) => [kind, combine(list)]));

if (results.baseline) {
  const b = results.baseline;
  row('BM_CompleteView/baseline', b.seconds, 's', `frames=${b.frames} antialias=${b.antialias}`);
}
for (const key of ['auto', 'viewer_off', 'viewer_on']) {
  const r = results[key];
  row(`BM_CompleteView/${key.replace('viewer_', 'aa:')}`, r.seconds, 's', `frames=${r.frames} antialias=${r.antialias}` +
    (results.baseline ? ` vs_baseline=${(r.seconds / results.baseline.seconds).toFixed(2)}x` : ''));
}
if (results.baseline) row('BM_Flight/viewer/baseline', 1000 / results.baseline.flight.fps, 'ms', flightCounters(results.baseline.flight));
for (const aa of ['off', 'on']) {
  const viewer = results[`viewer_${aa}`].flight;
  const three = results[`three_${aa}`].flight;
  row(`BM_Flight/viewer/aa:${aa}`, 1000 / viewer.fps, 'ms', flightCounters(viewer) +
    (results.baseline ? ` vs_baseline=${(viewer.fps / results.baseline.flight.fps).toFixed(2)}x` : ''));
  row(`BM_Flight/three.js/aa:${aa}`, 1000 / three.fps, 'ms', `${flightCounters(three)} viewer/three=${(viewer.fps / three.fps).toFixed(2)}x`);
}

// The builds side by side: the one without threads as a ratio of the one with.
const threads = results.viewer_off;
const single = results.single;
row('BM_FirstFrame/module:threads', threads.firstFrame, 's', `build=${threads.build}`);
row('BM_FirstFrame/module:single', single.firstFrame, 's', `build=${single.build} single/threads=${(single.firstFrame / threads.firstFrame).toFixed(2)}x`);
row('BM_CompleteView/module:single', single.seconds, 's', `frames=${single.frames} single/threads=${(single.seconds / threads.seconds).toFixed(2)}x`);
row('BM_Flight/viewer/module:single', 1000 / single.flight.fps, 'ms', `${flightCounters(single.flight)} single/threads fps=${(single.flight.fps / threads.flight.fps).toFixed(2)}x`);
const manifest = JSON.parse(readFileSync(path.join(site, 'manifest.json'), 'utf8'));
for (const [build, files] of Object.entries(manifest.modules)) {
  const names = [files.js, files.wasm, files.worker].filter(Boolean);
  const bytes = (transform) => names.reduce((sum, name) => sum + transform(readFileSync(path.join(site, name))).length, 0);
  row(`BM_ModuleBytes/${build}`, bytes((b) => b) / 1024, 'KiB', `gzip=${(bytes((b) => gzipSync(b, { level: 9 })) / 1024).toFixed(1)}KiB files=${names.length}`);
}

const width = Math.max(...rows.map((r) => r.name.length)) + 2;
const line = '-'.repeat(width + 100);
console.log(`Run in headless Chromium (SwiftShader WebGL), 1280 x 720, flight measured over ${flightSeconds} s; ` +
  `median of ${repeat} run${repeat > 1 ? 's' : ''} each`);
console.log(line);
console.log(`${'Benchmark'.padEnd(width)}${'Time'.padStart(12)}   Counters`);
console.log(line);
for (const r of rows) console.log(`${r.name.padEnd(width)}${r.time.padStart(12)}   ${r.counters}`);
