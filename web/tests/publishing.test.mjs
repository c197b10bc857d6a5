// The package as web sites use it: which module a page runs and what it says when it must choose,
// an application bundled with esbuild and the classic script with data-base-url, both with the
// module files and the scenario on another origin and a DOMPurify of the page's own, and a phone
// whose GPU lacks S3TC and the other WebGL 1 extensions the viewer would like.
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { build } from 'esbuild';
import { startServer } from '../serve.mjs';
import { DIST, ENGINES, PHONE, SITE, openPage, startBrowser } from './browser.mjs';
import { changedShare, decodePng, share } from './png.mjs';

const APPS = path.join(path.dirname(fileURLToPath(import.meta.url)), 'apps');
const serverUrl = (server) => `http://127.0.0.1:${server.address().port}/`;
const closeServer = (server) => new Promise((resolve) => server.close(resolve));

// The pages of apps/ in folder, the classic page's data-base-url set to base.
function writePages(folder, base) {
  for (const name of readdirSync(APPS).filter((n) => !n.endsWith('.mjs'))) copyFileSync(path.join(APPS, name), path.join(folder, name));
  const classic = readFileSync(path.join(APPS, 'classic-page.html'), 'utf8').replace('BASE_URL', base);
  writeFileSync(path.join(folder, 'classic-page.html'), classic);
}

// Loads a page of the apps until its scenario has loaded; answers what the page then knows.
async function openApp(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.scenarioLoaded === true, null, { timeout: 60000 });
  return page.evaluate(() => {
    const viewer = document.getElementById('viewer');
    return { build: viewer.viewerBuild, layers: viewer.getLayerCount(), log: window.logLines, purify: window.DOMPurify };
  });
}

const ANY_CHOICE_NOTE = /runs without threads/;

describe('the module a page runs (chromium)', () => {
  // Where the page must choose, the viewer falls back to the module without threads and says so
  // once; where there is nothing to choose it says nothing.
  const CHOICES = [
    { name: 'a plain host: without threads, nothing said', hosting: 'plain', build: 'single', note: null },
    { name: 'an isolated page: with threads', hosting: 'isolated', build: 'threads', note: null },
    {
      name: 'an isolated page in a browser without WebAssembly threads', hosting: 'isolated', build: 'single',
      init: () => { delete window.SharedArrayBuffer; }, note: /this browser has no WebAssembly threads/,
    },
    {
      name: 'an isolated page whose module with threads does not load', hosting: 'isolated', build: 'single',
      missing: /tamoweb-threads\.[0-9a-f]+\.js$/, note: /module with threads did not start/,
    },
  ];
  before(() => writePages(SITE, './'));

  for (const choice of CHOICES) {
    test(choice.name, { timeout: 90000 }, async () => {
      const browser = await startBrowser('chromium', { hosting: choice.hosting });
      try {
        const { page, problems } = await openPage(browser);
        if (choice.init) await page.addInitScript(choice.init);
        if (choice.missing) await page.route(choice.missing, (route) => route.fulfill({ status: 404, body: '' }));
        const seen = await openApp(page, browser.url('classic-page.html?scenario=scenarios/demo/'));
        assert.equal(seen.build, choice.build);
        assert.ok(seen.layers > 0);
        const notes = seen.log.filter((line) => ANY_CHOICE_NOTE.test(line));
        if (choice.note) {
          assert.equal(notes.length, 1, `one line, not ${JSON.stringify(notes)}`);
          assert.match(notes[0], choice.note);
        } else {
          assert.deepEqual(notes, []);
        }
        assert.deepEqual(problems.pageErrors, []);
      } finally {
        await browser.close();
      }
    });
  }
});

for (const engine of ENGINES) describe(`the package on a site of its own, its files on another origin (${engine})`, () => {
  let browser, files, site;
  before(async () => {
    // The module files and the scenario: the test site, on a host that lets other origins use them.
    files = await startServer(SITE, 0, { isolation: false, cors: true });
    site = mkdtempSync(path.join(tmpdir(), 'tamo-app-'));
    writePages(site, serverUrl(files));
    copyFileSync(path.join(SITE, 'tamoviewer.js'), path.join(site, 'tamoviewer.js'));
    // Resolved as an application's bundler resolves an installed package: by its package.json.
    await build({
      entryPoints: [path.join(APPS, 'bundled-app.mjs')],
      outfile: path.join(site, 'app.js'),
      bundle: true,
      format: 'esm',
      alias: { tamoviewer: DIST },
      logLevel: 'warning',
    });
    browser = await startBrowser(engine, { site, hosting: 'plain' });
  });
  after(async () => {
    await browser?.close();
    if (files) await closeServer(files);
    if (site) rmSync(site, { recursive: true, force: true });
  });

  const PAGES = [
    { kind: 'an application bundled with esbuild', page: 'bundled-app.html', gpu: null },
    { kind: 'the classic script with data-base-url', page: 'classic-page.html', gpu: null },
    { kind: 'the classic script on a GPU without S3TC', page: 'classic-page.html', gpu: phoneGpu },
  ];
  for (const { kind, page, gpu } of PAGES) {
    test(`${kind} loads the scenario and leaves the page's DOMPurify alone`, { timeout: 90000 }, async () => {
      const { page: tab, problems } = await openPage(browser);
      if (gpu) await tab.addInitScript(gpu);
      const query = `?base=${encodeURIComponent(serverUrl(files))}&scenario=${encodeURIComponent(serverUrl(files) + 'scenarios/demo/')}`;
      const seen = await openApp(tab, browser.url(page + query));
      assert.deepEqual({ build: seen.build, purify: seen.purify }, { build: 'single', purify: { pagesOwn: true } });
      assert.ok(seen.layers > 0);
      assert.equal(seen.log.filter((line) => /S3TC/.test(line)).length, gpu ? 1 : 0, JSON.stringify(seen.log));
      // A flight's caption: scenario HTML sanitised by the package's own DOMPurify.
      await tab.evaluate(() => {
        // The first call selects the sequence, paused; the second plays it.
        const viewer = document.getElementById('viewer');
        viewer.playSequence(0);
        viewer.playSequence(0);
      });
      await tab.locator('[part="caption"]', { hasText: 'Welcome to the demo city' }).waitFor({ state: 'attached', timeout: 20000 });
      assert.deepEqual(problems.pageErrors, []);
      await tab.close();
    });
  }
});

describe('an isolated page with the module files on another origin (chromium)', () => {
  test('runs without threads, which such a page cannot start, and says so once', { timeout: 90000 }, async () => {
    const files = await startServer(SITE, 0, { isolation: false, cors: true });
    const site = mkdtempSync(path.join(tmpdir(), 'tamo-app-'));
    writePages(site, serverUrl(files));
    copyFileSync(path.join(SITE, 'tamoviewer.js'), path.join(site, 'tamoviewer.js'));
    const browser = await startBrowser('chromium', { site, hosting: 'isolated' });
    try {
      const { page } = await openPage(browser);
      const seen = await openApp(page, browser.url(`classic-page.html?scenario=${encodeURIComponent(serverUrl(files) + 'scenarios/demo/')}`));
      assert.equal(seen.build, 'single');
      assert.deepEqual(seen.log.filter((line) => ANY_CHOICE_NOTE.test(line)).map((line) => /another origin/.test(line)), [true]);
    } finally {
      await browser.close();
      await closeServer(files);
      rmSync(site, { recursive: true, force: true });
    }
  });
});

// What a phone's WebGL 1 offers where a desktop's has more: no S3TC (phones offer ETC or ASTC), no
// 32-bit indices, textures of at most 4096 pixels a side, no highp in fragment shaders.
function phoneGpu() {
  for (const Context of [WebGLRenderingContext, globalThis.WebGL2RenderingContext].filter(Boolean)) {
    const proto = Context.prototype;
    const missing = /s3tc|element_index_uint/i;
    const { getExtension, getSupportedExtensions, getParameter, getShaderPrecisionFormat } = proto;
    proto.getExtension = function (name) { return missing.test(name) ? null : getExtension.call(this, name); };
    proto.getSupportedExtensions = function () { return (getSupportedExtensions.call(this) || []).filter((n) => !missing.test(n)); };
    proto.getParameter = function (name) {
      const value = getParameter.call(this, name);
      if (name === this.MAX_TEXTURE_SIZE || name === this.MAX_CUBE_MAP_TEXTURE_SIZE) return Math.min(value, 4096);
      if (name === this.MAX_TEXTURE_IMAGE_UNITS || name === this.MAX_COMBINED_TEXTURE_IMAGE_UNITS) return Math.min(value, 8);
      return value;
    };
    proto.getShaderPrecisionFormat = function (shader, precision) {
      const format = getShaderPrecisionFormat.call(this, shader, precision);
      if (shader === this.FRAGMENT_SHADER && (precision === this.HIGH_FLOAT || precision === this.HIGH_INT)) {
        return { rangeMin: 0, rangeMax: 0, precision: 0 };
      }
      return format;
    };
  }
}

// Fingers on the screen along straight lines, from start to end ([[from, to], ...] in CSS pixels).
async function swipe(session, fingers, steps = 12) {
  const at = (i) => fingers.map(([[x0, y0], [x1, y1]], id) => ({ id, x: x0 + ((x1 - x0) * i) / steps, y: y0 + ((y1 - y0) * i) / steps }));
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(0) });
  for (let i = 1; i <= steps; ++i) await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(i) });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Resolves once no request has run for two seconds.
const quiet = (page) => page.evaluate(() => new Promise((resolve) => {
  const viewer = document.getElementById('viewer');
  let quietSince = Date.now();
  const timer = setInterval(() => {
    if (viewer.runningRequests() > 0) quietSince = Date.now();
    if (Date.now() - quietSince > 2000) {
      clearInterval(timer);
      resolve();
    }
  }, 100);
}));

describe('a phone (chromium: 390 x 844 CSS pixels at 3 device pixels each, touch)', () => {
  let browser;
  before(async () => {
    writePages(SITE, './');
    browser = await startBrowser('chromium', { hosting: 'plain', device: PHONE });
  });
  after(async () => {
    await browser?.close();
  });

  // The phone's home view once loading has settled, with the GPU's limits of gpu (null: none).
  async function homeView(gpu) {
    const { page, problems } = await openPage(browser);
    const session = await browser.context.newCDPSession(page);
    if (gpu) await page.addInitScript(gpu);
    const seen = await openApp(page, browser.url('classic-page.html?scenario=scenarios/demo/'));
    await quiet(page);
    const picture = decodePng(await page.screenshot());
    const log = await page.evaluate(() => window.logLines);
    return { page, session, seen, picture, log, problems };
  }

  test('without S3TC and the other extensions: the home view as with them, sharp, said once; touch moves it', { timeout: 180000 }, async () => {
    const full = await homeView(null);
    await full.page.close();
    const phone = await homeView(phoneGpu);
    const { page, session } = phone;
    assert.equal(phone.seen.build, 'single');
    assert.ok(share(phone.picture, [0.3, 0, 0.9, 0.05], (r, g, b) => b > r + 30 && b > 150) > 0.9, 'sky across the top');
    // Decoded textures differ from S3TC's by a few levels at most.
    assert.ok(changedShare(full.picture, phone.picture, [0, 0, 1, 1]) < 0.02, 'the same picture');
    assert.deepEqual(full.log.filter((line) => /S3TC/.test(line)), []);
    assert.equal(phone.log.filter((line) => /S3TC/.test(line)).length, 1, JSON.stringify(phone.log));
    // More than two device pixels per CSS pixel, within the drawing buffer's cap.
    const density = await page.evaluate(() => {
      const canvas = document.querySelector('#viewer canvas');
      return canvas.width / canvas.clientWidth;
    });
    assert.ok(density > 2 && density <= PHONE.deviceScaleFactor, `${density} device pixels per CSS pixel`);
    // Below the town hall's annotation, whose content takes touches for itself.
    const gestures = {
      'one finger orbits': [[[120, 500], [300, 560]]],
      'two fingers pinch': [[[180, 650], [60, 650]], [[210, 650], [330, 650]]],
    };
    for (const [name, fingers] of Object.entries(gestures)) {
      await page.evaluate(() => document.getElementById('viewer').resetCamera());
      await quiet(page);
      const before = decodePng(await page.screenshot());
      await swipe(session, fingers);
      await quiet(page);
      assert.ok(changedShare(before, decodePng(await page.screenshot()), [0, 0, 1, 1]) > 0.1, name);
    }
    assert.deepEqual(phone.problems.pageErrors, []);
    await page.close();
  });
});
