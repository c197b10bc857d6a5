// The viewer as a page author and the page's visitors meet it, in both engines: answers before the
// module has loaded, the module's list of methods, loading progress and complete views, pictures
// of the view, keys, annotation content that takes clicks, touch, high-density displays and a
// lost WebGL context. One page per engine; the steps run in order.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ENGINES, SITE, openPage, startBrowser, viewerAtTopLeft } from './browser.mjs';
import { changedShare, decodePng, share } from './png.mjs';

const DEMO = path.join(SITE, 'scenarios/demo');
const facts = JSON.parse(readFileSync(path.join(DEMO, 'demo-facts.json'), 'utf8'));
const WHOLE = [0, 0, 1, 1];
const WIDTH = 640;
const HEIGHT = 400;

// The questions' answers with nothing loaded, as page authors rely on them.
const NEUTRAL = {
  runningRequests: 0, getLayerCount: 0, getLayerName: '', getLayerVisibility: false, getNumberOfTilesToDraw: 9,
  getDefaultNumberOfTilesToDraw: 9, getSequenceCount: 0, getSequencePreviewPath: '', getSequenceLabel: '',
  getSequenceDuration: 0, playingSequence: -1, timeInCurrentSequence: 0, getDrawWatermarks: false,
  canUpdateWatermarkSettings: false,
};

// A page of its own: the viewer at the top-left corner, asked before its module has loaded, its
// events counted from the start.
const PAGE = viewerAtTopLeft(WIDTH, HEIGHT, `
  const viewer = document.getElementById('viewer');
  window.seen = { loadprogress: [], viewcomplete: 0, onviewcomplete: 0, scenarioloaded: 0 };
  viewer.addEventListener('loadprogress', (event) => window.seen.loadprogress.push(event.detail));
  viewer.addEventListener('viewcomplete', () => { window.seen.viewcomplete += 1; });
  viewer.addEventListener('scenarioloaded', () => { window.seen.scenarioloaded += 1; });
  viewer.onviewcomplete = () => { window.seen.onviewcomplete += 1; };
  const methods = viewer.viewerMethods;
  window.beforeLoad = {
    version: viewer.version,
    methods: methods.map((m) => ({ ...m })),
    answers: Object.fromEntries(methods.filter((m) => m.kind === 'question').map((m) => [m.name, viewer[m.name](0)])),
    action: viewer.loadRemoteScenario('scenarios/demo/'),
  };
`);

for (const engine of ENGINES) describe(`the page interface (${engine})`, () => {
  let browser, page, problems;
  const viewer = (body, arg) => page.evaluate(
    ([source, value]) => new Function('viewer', 'arg', `return (${source})(viewer, arg);`)(document.getElementById('viewer'), value),
    [body.toString(), arg]);
  const seen = () => page.evaluate(() => window.seen);
  const completions = async () => (await seen()).viewcomplete;
  const completeAfter = (count) => page.waitForFunction((n) => window.seen.viewcomplete > n, count, { timeout: 60000 });
  // The view as the element's own picture.
  const capture = async () => {
    const [type, base64] = await viewer(async (v) => {
      const blob = await v.captureView();
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return [blob.type, btoa(text)];
    });
    assert.equal(type, 'image/png');
    return decodePng(Buffer.from(base64, 'base64'));
  };
  // Pointer events of a touch screen on the viewer's canvas, at CSS pixels of the element.
  const touch = (steps) => page.evaluate((list) => {
    const canvas = document.querySelector('#viewer canvas');
    for (const [type, id, x, y] of list) {
      canvas.dispatchEvent(new PointerEvent(type, {
        pointerId: id, pointerType: 'touch', isPrimary: id === 1, clientX: x, clientY: y, button: 0,
        buttons: type === 'pointerup' ? 0 : 1, bubbles: true, cancelable: true,
      }));
    }
  }, steps);
  const line = (id, [x0, y0], [x1, y1], n = 10) =>
    Array.from({ length: n + 1 }, (_, i) => ['pointermove', id, x0 + ((x1 - x0) * i) / n, y0 + ((y1 - y0) * i) / n]);

  before(async () => {
    writeFileSync(path.join(SITE, 'page-api.html'), PAGE);
    browser = await startBrowser(engine);
    ({ page, problems } = await openPage(browser));
    await page.goto(browser.url('page-api.html'));
  });

  after(async () => {
    await browser?.close();
  });

  test('before its module has loaded, the element answers every question with its neutral value', async () => {
    const early = await page.evaluate(() => window.beforeLoad);
    assert.equal(early.version, '1.0.0');
    assert.deepEqual(early.answers, NEUTRAL);
    assert.equal(early.methods.length, 29);
    assert.equal(early.action, undefined, 'an action answers nothing and waits');
  });

  test('the module\'s methods, kinds and neutral answers are the ones the page script knew', { timeout: 60000 }, async () => {
    const early = await page.evaluate(() => window.beforeLoad.methods);
    const loaded = await viewer(async (v) => { await v.viewerReady; return v.viewerMethods.map((m) => ({ ...m })); });
    assert.deepEqual(loaded, early);
    // The types page authors get name the same methods, besides the page script's own.
    const pageScriptOwn = ['addEventListener', 'removeEventListener', 'mountLocalFiles', 'captureView',
      'latLonToScene', 'sceneToLatLon'];
    const types = readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), '../tamoviewer.d.ts'), 'utf8');
    const typed = [...types.matchAll(/^ {2}(\w+)\(/gm)].map((m) => m[1]).filter((name) => !pageScriptOwn.includes(name));
    assert.deepEqual(pageScriptOwn.filter((name) => !types.includes(`  ${name}(`)), [],
      'the page script\'s own methods are typed');
    assert.deepEqual(typed.sort(), loaded.map((m) => m.name).sort());
  });

  test('loading reports its progress and ends with no running request and one complete view', { timeout: 90000 }, async () => {
    await completeAfter(0);
    assert.equal(await viewer((v) => v.runningRequests()), 0);
    const { loadprogress, viewcomplete, onviewcomplete, scenarioloaded } = await seen();
    assert.equal(scenarioloaded, 1, 'the action asked before the load was carried out');
    assert.ok(loadprogress.length > 1);
    assert.ok(loadprogress.every((d) => Number.isInteger(d.outstanding) && Number.isInteger(d.completed)));
    assert.ok(loadprogress.some((d) => d.outstanding > 0));
    assert.equal(loadprogress.at(-1).outstanding, 0);
    assert.ok(loadprogress.at(-1).completed > 10);
    // Nothing changes any more: no second event.
    await page.waitForTimeout(1000);
    assert.equal(await completions(), 1);
    assert.equal(viewcomplete, 1);
    assert.equal(onviewcomplete, 1);
  });

  test('hiding a layer or moving the camera completes the view anew', { timeout: 90000 }, async () => {
    let count = await completions();
    await viewer((v) => v.setLayerVisibility(0, false));
    await completeAfter(count);
    count = await completions();
    await viewer((v) => { v.setLayerVisibility(0, true); v.rotateCamera(30); });
    await completeAfter(count);
  });

  test('captureView gives the current view as a PNG of the drawing buffer', async () => {
    const picture = await capture();
    const size = await viewer((v) => { const c = v.querySelector('canvas'); return [c.width, c.height]; });
    assert.deepEqual([picture.width, picture.height], size);
    assert.ok(share(picture, WHOLE, (r, g, b) => r + g + b > 60) > 0.9, 'sky and ground, not an empty buffer');
  });

  test('the main keyboard\'s + and - zoom, with either engine\'s key codes', { timeout: 60000 }, async () => {
    await page.focus('#viewer .tamoviewer-area');
    for (const key of ['Equal', 'Minus']) {
      const count = await completions();
      const before = await capture();
      for (let i = 0; i < 3; ++i) await page.keyboard.press(key);
      await completeAfter(count);
      assert.ok(changedShare(before, await capture(), WHOLE) > 0.1, key);
    }
  });

  test('annotation content takes clicks and its links open; captions let the view have them', { timeout: 60000 }, async () => {
    await page.evaluate(() => {
      const overlay = document.querySelector('#viewer .tamoviewer-overlay').shadowRoot.getElementById('canvas');
      overlay.insertAdjacentHTML('beforeend',
        '<div id="annotation_test" style="position:absolute;left:100px;top:100px;width:160px;height:80px;background:#fff">' +
        '<a id="link" href="#opened" style="display:inline-block;width:120px;height:30px">Open</a></div>' +
        '<div class="caption" style="position:absolute;left:300px;top:100px;width:120px;height:40px">A caption</div>');
    });
    const drag = async (x, y) => {
      const count = await completions();
      const before = await capture();
      await page.mouse.move(x, y);
      await page.mouse.down();
      for (let dx = 20; dx <= 200; dx += 20) await page.mouse.move(x + dx, y + 60);
      await page.mouse.up();
      await page.waitForTimeout(300);
      return [count, changedShare(before, await capture(), WHOLE)];
    };
    const [, overContent] = await drag(160, 160);
    assert.ok(overContent < 0.01, 'a drag that starts on annotation content leaves the view');
    await page.mouse.click(140, 112);
    assert.equal(await page.evaluate(() => location.hash), '#opened');
    const [count, overCaption] = await drag(360, 120);
    assert.ok(overCaption > 0.1, 'a drag that starts on a caption moves the view');
    await completeAfter(count);
    await page.evaluate(() => document.querySelector('#viewer .tamoviewer-overlay').shadowRoot
      .querySelectorAll('#annotation_test, .caption').forEach((e) => e.remove()));
  });

  test('touch: one finger orbits, two pinch and pan, a double tap zooms', { timeout: 90000 }, async () => {
    const gestures = {
      'one finger': [['pointerdown', 1, 200, 200], ...line(1, [200, 200], [400, 260]), ['pointerup', 1, 400, 260]],
      'a pinch': [['pointerdown', 1, 300, 200], ['pointerdown', 2, 340, 200],
        ...line(1, [300, 200], [150, 200]).map((m, i) => [m, line(2, [340, 200], [490, 200])[i]]).flat(),
        ['pointerup', 1, 150, 200], ['pointerup', 2, 490, 200]],
      'two fingers dragged': [['pointerdown', 1, 300, 200], ['pointerdown', 2, 360, 200],
        ...line(1, [300, 200], [300, 320]).map((m, i) => [m, line(2, [360, 200], [360, 320])[i]]).flat(),
        ['pointerup', 1, 300, 320], ['pointerup', 2, 360, 320]],
      'a double tap': [['pointerdown', 1, 320, 300], ['pointerup', 1, 320, 300],
        ['pointerdown', 1, 321, 300], ['pointerup', 1, 321, 300]],
    };
    for (const [name, steps] of Object.entries(gestures)) {
      await viewer((v) => v.resetCamera());
      await page.waitForTimeout(300);
      const count = await completions();
      const before = await capture();
      await touch(steps);
      await completeAfter(count);
      assert.ok(changedShare(before, await capture(), WHOLE) > 0.1, name);
    }
  });

  test('on a high-density display the drawing buffer has its pixels, within the cap, and the overlay stays in CSS pixels', { timeout: 90000 }, async () => {
    const poi = facts.poi.position;
    const count = await completions();
    await viewer((v, p) => { v.setLookAt(p.X, p.Y, p.Z); v.setCameraPos(p.X, p.Y - 80, p.Z + 80); }, poi);
    await completeAfter(count);
    const annotation = `#annotation_${facts.poi.featureID}`;
    const place = () => page.evaluate((selector) => {
      const overlay = document.querySelector('#viewer .tamoviewer-overlay').shadowRoot;
      const box = overlay.querySelector(selector).getBoundingClientRect();
      return [Math.round(box.left), Math.round(box.top)];
    }, annotation);
    await page.waitForFunction((selector) => document.querySelector('#viewer .tamoviewer-overlay').shadowRoot
      .querySelector(selector) !== null, annotation, { timeout: 30000 });
    const atOne = await place();
    const buffer = () => viewer((v) => { const c = v.querySelector('canvas'); return [c.width, c.height]; });
    assert.deepEqual(await buffer(), [WIDTH, HEIGHT]);

    // An emulated change of density fires no event of the page: the viewer's next frame notices it.
    await browser.setDevicePixelRatio(page, 2);
    await viewer((v) => v.rotateCamera(0.5));
    await page.waitForFunction(([w]) => document.querySelector('#viewer canvas').width === w, [2 * WIDTH], { timeout: 20000 });
    assert.deepEqual(await buffer(), [2 * WIDTH, 2 * HEIGHT]);
    await page.waitForTimeout(500);
    const atTwo = await place();
    assert.ok(Math.abs(atTwo[0] - atOne[0]) <= 3 && Math.abs(atTwo[1] - atOne[1]) <= 3, `${atOne} then ${atTwo}`);
    const picture = await capture();
    assert.equal(picture.width, 2 * WIDTH);

    // A large area at the same density: as many pixels as the cap allows, more than CSS pixels.
    await page.evaluate(() => Object.assign(document.getElementById('viewer').style, { width: '1600px', height: '1000px' }));
    await page.waitForFunction(() => document.querySelector('#viewer canvas').width > 1600, null, { timeout: 20000 });
    const [w, h] = await buffer();
    assert.ok(w * h <= 1920 * 1080 * 1.01 && w * h > 1600 * 1000, `${w} x ${h}`);

    await page.evaluate(([width, height]) => Object.assign(document.getElementById('viewer').style,
      { width: `${width}px`, height: `${height}px` }), [WIDTH, HEIGHT]);
    await browser.setDevicePixelRatio(page, 1);
    await viewer((v) => v.rotateCamera(-0.5));
    await page.waitForFunction(([width]) => document.querySelector('#viewer canvas').width === width, [WIDTH], { timeout: 20000 });
  });

  test('a lost WebGL context stops drawing; restored, the same scenario returns at the same camera', { timeout: 120000 }, async () => {
    let count = await completions();
    // Not the home view, which a new load would show anyway.
    await viewer((v) => { v.resetCamera(); v.rotateCamera(40); });
    await completeAfter(count);
    const before = await capture();
    const loads = (await seen()).scenarioloaded;
    await viewer((v) => {
      window.loseContext = v.querySelector('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
      window.loseContext.loseContext();
    });
    await page.waitForFunction(() => document.getElementById('viewer').getLayerCount() === 0, null, { timeout: 10000 });
    count = await completions();
    await viewer(() => window.loseContext.restoreContext());
    await page.waitForFunction((n) => window.seen.scenarioloaded > n, loads, { timeout: 30000 });
    await completeAfter(count);
    await page.waitForTimeout(500);
    assert.ok(changedShare(before, await capture(), WHOLE) < 0.02, 'the same view');
    assert.deepEqual(problems.pageErrors, []);
    assert.deepEqual(problems.failedUrls, []);
  });
});
