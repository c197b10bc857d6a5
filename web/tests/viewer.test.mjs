// The viewer in a real page: the demo page with the sample city in headless Chromium and Firefox.
// The steps share one page and run in order, as a user would go through them.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { BUILD_OF_HOSTING, ENGINES, HOSTINGS, SITE, openPage, startBrowser } from './browser.mjs';
import { changedShare, decodePng, share } from './png.mjs';
import { DEMO, facts, scenario, selectOnlyAnnotation } from './sample.mjs';

// The sample city with a first caption that tries to run script in the page.
const HOSTILE_CAPTION = `Say "hello" & 'bye' <script>window.hostileRan = 1</script>` +
  `<img src="data:," onerror="window.hostileRan = 2"><svg onload="window.hostileRan = 3"></svg>`;
function writeHostileScenario() {
  const folder = path.join(SITE, 'scenarios/hostile');
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const hostile = structuredClone(scenario);
  hostile.showMotion[0].captions[0].htmlContent = HOSTILE_CAPTION;
  writeFileSync(path.join(folder, 'scenario.json'), JSON.stringify(hostile));
  symlinkSync('../demo/data', path.join(folder, 'data'));
}

// The viewer fills the window; the panels are hidden for pictures.
const WHOLE = [0, 0, 1, 1];

for (const engine of ENGINES) for (const hosting of HOSTINGS) describe(`the demo page with the sample city (${engine}, ${hosting} host)`, () => {
  let browser, page, problems;
  const viewer = (body, arg) => page.evaluate(
    ([source, value]) => new Function('viewer', 'arg', `return (${source})(viewer, arg);`)(document.getElementById('viewer'), value),
    [body.toString(), arg]);
  const picture = async () => decodePng(await page.screenshot());
  // The view has settled when nothing has loaded for two seconds and, if anything loaded since
  // the call, the viewer has told that the view is complete (textures arrive before they are
  // processed and uploaded). A count that has not moved for 20 seconds is taken as settled too.
  const settle = () => page.evaluate(() => new Promise((resolve, reject) => {
    const viewer = document.getElementById('viewer');
    let loaded = false, complete = false, since = Date.now();
    let count = viewer.runningRequests(), counted = Date.now();
    const start = Date.now();
    const onProgress = () => { loaded = true; complete = false; since = Date.now(); };
    const onComplete = () => { complete = true; };
    viewer.addEventListener('loadprogress', onProgress);
    viewer.addEventListener('viewcomplete', onComplete);
    const finish = (done) => {
      clearInterval(timer);
      viewer.removeEventListener('loadprogress', onProgress);
      viewer.removeEventListener('viewcomplete', onComplete);
      done();
    };
    const timer = setInterval(() => {
      const now = viewer.runningRequests();
      if (now !== count) [count, counted] = [now, Date.now()];
      if ((complete || !loaded) && Date.now() - since >= 2000) finish(resolve);
      else if (Date.now() - counted >= 20000) finish(resolve);
      else if (Date.now() - start > 60000) finish(() => reject(new Error(`still loading: ${viewer.runningRequests()} requests, view ${complete ? "" : "not "}complete`)));
    }, 100);
  }));
  const loads = () => page.evaluate(() => window.testLoads);

  before(async () => {
    writeHostileScenario();
    browser = await startBrowser(engine, { hosting });
    ({ page, problems } = await openPage(browser));
    // Counted from the start, before the page's own listeners run.
    await page.addInitScript(() => {
      window.testLoads = 0;
      document.addEventListener('DOMContentLoaded', () => {
        document.getElementById('viewer').addEventListener('scenarioloaded', () => { window.testLoads += 1; });
      });
    });
    await page.goto(browser.url('index.html'));
    await page.evaluate(() => {
      for (const id of ['panel', 'log-panel']) document.getElementById(id).style.display = 'none';
    });
  });

  after(async () => {
    await browser?.close();
  });

  test('loads the sample city remotely; "scenarioloaded" fires exactly once', { timeout: 90000 }, async () => {
    await page.waitForFunction(() => window.testLoads > 0, null, { timeout: 30000 });
    await settle();
    assert.equal(await loads(), 1);
    assert.equal(await viewer((v) => v.version), '1.0.0');
    // The isolated page runs the module with threads, the plain one the module without, and says
    // nothing about it: neither is a fault.
    assert.equal(await page.evaluate(() => crossOriginIsolated), hosting === 'isolated');
    assert.equal(await viewer((v) => v.viewerBuild), BUILD_OF_HOSTING[hosting]);
    assert.doesNotMatch(await page.locator('#log').textContent(), /isolat|thread/i);
  });

  test('the getters answer the layers, labels and sequences of the scenario', async () => {
    const layers = await viewer((v) => Array.from({ length: v.getLayerCount() }, (_, i) => [v.getLayerName(i), v.getLayerVisibility(i)]));
    assert.deepEqual(layers.map(([name]) => name).sort(), Object.values(scenario.layers).sort());
    assert.ok(layers.every(([, visible]) => visible === true));
    const sequences = await viewer((v) => Array.from({ length: v.getSequenceCount() }, (_, i) => [v.getSequenceLabel(i), v.getSequenceDuration(i)]));
    assert.deepEqual(sequences.map(([label]) => label), scenario.showMotion.map((s) => s.label));
    assert.ok(sequences.every(([, duration]) => duration > 0));
    assert.equal(await viewer((v) => v.getNumberOfTilesToDraw()), 9);
    assert.equal(await viewer((v) => v.playingSequence()), -1);
    // An index beyond the list is refused with the plug-in's message.
    const log = await viewer((v) => new Promise((resolve) => {
      v.addEventListener('log', (event) => resolve(event.detail), { once: true });
      v.playSequence(99);
    }));
    assert.equal(log.message, 'Invalid show motion sequence index.');
  });

  test('a picture of the home view shows sky, terrain and buildings in their regions', async () => {
    const home = await picture();
    assert.ok(share(home, [0.2, 0, 0.8, 0.08], (r, g, b) => b > r + 30 && b > 150) > 0.9, 'sky across the top');
    assert.ok(share(home, [0, 0.28, 1, 0.42], (r, g, b) => Math.max(r, g, b) - Math.min(r, g, b) > 25) > 0.4,
      'fields and woods in the middle band');
    const buildings = await viewer((v) => Array.from({ length: v.getLayerCount() }, (_, i) => v.getLayerName(i)).indexOf('City buildings'));
    await viewer((v, i) => v.setLayerVisibility(i, false), buildings);
    await settle();
    const withoutBuildings = await picture();
    await viewer((v, i) => v.setLayerVisibility(i, true), buildings);
    await settle();
    assert.ok(changedShare(home, withoutBuildings, [0, 0.45, 1, 1]) > 0.1, 'buildings over the lower half');
    assert.ok(changedShare(home, withoutBuildings, [0.2, 0, 0.8, 0.08]) < 0.01, 'the sky stays');
  });

  test('a drag, the wheel and the keys (with the focus on the viewer) move the view', async () => {
    const gestures = {
      drag: async () => {
        await page.mouse.move(400, 400);
        await page.mouse.down();
        for (let x = 420; x <= 700; x += 20) await page.mouse.move(x, 400);
        await page.mouse.up();
      },
      wheel: async () => {
        await page.mouse.move(640, 360);
        await page.mouse.wheel(0, -300);
      },
      keys: async () => {
        await page.focus('#viewer .tamoviewer-area');
        await page.keyboard.down('ArrowLeft');
        await page.waitForTimeout(1000);
        await page.keyboard.up('ArrowLeft');
      },
    };
    for (const [name, gesture] of Object.entries(gestures)) {
      // Each from the home view: a wheel notch alone zooms by 120 m or more.
      await viewer((v) => v.resetCamera());
      await settle();
      const before = await picture();
      await gesture();
      await settle();
      // Still pictures differ in no pixel; any of these moves changes a good part of the view.
      assert.ok(changedShare(before, await picture(), WHOLE) > 0.2, name);
    }
  });

  test('the go-to box and the element convert between latitude, longitude and the scene as before', async () => {
    // The page's own UTM conversion gave these (zone 32 north, origin 690000, 5334000), the last
    // two outside the zone.
    const cases = [
      { lat: 48.13, lon: 11.55, x: -266.6152, y: -105.6104, message: 'Scene position -267, -106.' },
      { lat: 48.1361, lon: 11.5777, x: 1771.5320, y: 641.0388, message: 'Scene position 1772, 641.' },
      { lat: 48.2, lon: 11.7, x: 10619.9565, y: 8054.8833, message: 'Scene position 10620, 8055.' },
      { lat: 48.14, lon: 12.4, x: 62921.6254, y: 3453.0128, message: 'Scene position 62922, 3453.' },
      { lat: 48.13, lon: 9, x: -190000, y: -3250.6509, message: 'Scene position -190000, -3251.' },
    ];
    const goTo = (lat, lon) => page.evaluate(([a, b]) => {
      document.getElementById('goto-lat').value = a;
      document.getElementById('goto-lon').value = b;
      document.getElementById('goto-form').requestSubmit();
      return document.getElementById('goto-message').textContent;
    }, [lat, lon]);
    for (const { lat, lon, x, y, message } of cases) {
      assert.equal(await goTo(String(lat), String(lon)), message);
      const scene = await viewer((v, [a, b]) => v.latLonToScene(a, b), [lat, lon]);
      assert.ok(Math.abs(scene.x - x) < 0.01 && Math.abs(scene.y - y) < 0.01, `${lat}, ${lon}: ${scene.x}, ${scene.y}`);
      const back = await viewer((v, p) => v.sceneToLatLon(p.x, p.y), scene);
      assert.ok(Math.abs(back.lat - lat) < 1e-7 && Math.abs(back.lon - lon) < 1e-7, `${lat}, ${lon} and back`);
    }
    assert.equal(await goTo('91', '11'), 'Latitude and longitude in degrees, please.');
    // Not numbers, or a scene position beyond the poles: nothing to answer.
    assert.deepEqual(await viewer((v) => [v.latLonToScene('48', 11), v.latLonToScene(NaN, 11),
      v.sceneToLatLon(0, 1e8), v.sceneToLatLon(0, Infinity)]), [null, null, null, null]);
  });

  test('a click on a point of interest highlights it and shows its annotation; a second click hides them', { timeout: 90000 }, async () => {
    const poi = selectOnlyAnnotation();
    const [x, y, z] = poi.Position;
    // Straight at the marker's head, 1.7 m below the annotation's anchor.
    await viewer((v, p) => { v.setLookAt(p[0], p[1], p[2] - 1.7); v.setCameraPos(p[0], p[1] - 40, p[2] + 40); }, [x, y, z]);
    await settle();
    const annotation = page.locator(`#canvas #annotation_${poi.FeatureID}`);
    assert.equal(await annotation.count(), 0, 'hidden until selected');
    const before = await picture();
    await page.mouse.click(640, 360);
    await annotation.waitFor({ state: 'attached', timeout: 10000 });
    assert.match(await annotation.textContent(), /Cathedral/);
    assert.ok((await annotation.evaluate((e) => e.getAttribute('part'))).split(' ').includes('annotation'),
      'a page styles it with ::part(annotation)');
    await settle();
    const selected = await picture();
    assert.ok(changedShare(before, selected, [0.48, 0.46, 0.52, 0.54], 8) > 0.05, 'the marker is highlighted');
    assert.ok(changedShare(before, selected, [0, 0, 0.4, 0.4], 8) < 0.01, 'nothing far from it changes');
    await page.mouse.click(640, 360);
    await annotation.waitFor({ state: 'detached', timeout: 10000 });
    await settle();
    assert.ok(changedShare(before, await picture(), [0.48, 0.46, 0.52, 0.54], 8) < 0.05, 'the highlight is gone');
  });

  test('a sequence moves the camera, shows its captions as page elements and removes them at its end', { timeout: 90000 }, async () => {
    await viewer((v) => v.resetCamera());
    await settle();
    const still = await picture();
    await viewer((v) => { v.playSequence(0); v.playSequence(0); });
    const caption = page.locator('#canvas .caption', { hasText: 'Welcome to the demo city' });
    // Attached, not visible: the caption's outer element is an empty box around a positioned table.
    await caption.waitFor({ state: 'attached', timeout: 15000 });
    // The demo page's style for captions reaches them in the viewer's shadow root, as a part.
    assert.match(await caption.evaluate((element) => getComputedStyle(element).fontFamily), /Georgia/);
    assert.equal(await viewer((v) => v.playingSequence()), 0);
    assert.ok(await viewer((v) => v.timeInCurrentSequence()) > 0);
    assert.ok(changedShare(still, await picture(), WHOLE) > 0.2, 'the camera has moved');
    // To the last half second, then on to the end.
    const duration = await viewer((v) => v.getSequenceDuration(0));
    await viewer((v, t) => { v.setTimeInCurrentSequence(t); v.playSequence(0); }, duration - 0.5);
    await page.waitForFunction(() => document.getElementById('viewer').playingSequence() === -1, null, { timeout: 10000 });
    await page.waitForFunction(() => document.querySelector('#viewer .tamoviewer-overlay').shadowRoot
      .querySelectorAll('#canvas .caption').length === 0, null, { timeout: 5000 });
  });

  test('a second scenario replaces the first; its caption with quotes and a script tag shows as text only', { timeout: 90000 }, async () => {
    // Near the town hall, whose annotation shows within its proximity.
    const poi = facts.poi.position;
    await viewer((v, p) => { v.setLookAt(p.X, p.Y, p.Z); v.setCameraPos(p.X, p.Y - 80, p.Z + 80); }, poi);
    await page.locator(`#canvas #annotation_${facts.poi.featureID}`).waitFor({ state: 'attached', timeout: 30000 });
    // The first scenario's page elements go with it, in the task after the call.
    const left = await viewer((v) => {
      v.loadRemoteScenario('scenarios/hostile/');
      const overlay = document.querySelector('#viewer .tamoviewer-overlay').shadowRoot;
      return new Promise((resolve) => setTimeout(() => resolve(overlay.querySelectorAll('[id^="annotation_"]').length), 0));
    });
    assert.equal(left, 0);
    await page.waitForFunction(() => window.testLoads === 2, null, { timeout: 30000 });
    await settle();
    await viewer((v) => { v.playSequence(0); v.playSequence(0); });
    const caption = page.locator('#canvas .caption', { hasText: `Say "hello" & 'bye'` });
    await caption.waitFor({ state: 'attached', timeout: 15000 });
    const html = await caption.innerHTML();
    assert.doesNotMatch(html, /<script|onerror|onload/);
    // Long enough for an image error or a load handler to have run.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    assert.equal(await page.evaluate(() => window.hostileRan), undefined);
    assert.equal(await loads(), 2);
    assert.deepEqual(problems.pageErrors, []);
    assert.deepEqual(problems.failedUrls, []);
    assert.deepEqual(problems.consoleErrors, []);
  });

  // Firefox refuses to set a directory on an <input webkitdirectory> from automation ("Is directory").
  const picker = engine === 'firefox' && 'Firefox cannot set a directory on the folder input from automation';
  test('a folder the user opens is loaded from the module\'s file system', { timeout: 90000, skip: picker }, async () => {
    await page.setInputFiles('#folder-input', DEMO);
    await page.waitForFunction(() => window.testLoads === 3, null, { timeout: 60000 });
    assert.equal(await viewer((v) => v.getLayerCount()), Object.keys(scenario.layers).length);
    await settle();
    assert.ok(share(await picture(), [0, 0.45, 1, 1], (r, g, b) => Math.abs(r - g) < 12 && Math.abs(g - b) < 16) > 0.2,
      'the city is drawn');
  });

  test('an element added later becomes a viewer of its own', { timeout: 60000 }, async () => {
    const answers = await page.evaluate(async () => {
      const embed = document.createElement('embed');
      embed.type = 'application/x-tamoviewerweb';
      embed.width = '320';
      embed.height = '200';
      document.body.appendChild(embed);
      await new Promise((resolve) => setTimeout(resolve, 0));
      await embed.viewerReady;
      return [embed.version, embed.getLayerCount(), embed.getDefaultNumberOfTilesToDraw(), embed.latLonToScene(48, 11)];
    });
    // Without a scenario there is no coordinate system to convert through.
    assert.deepEqual(answers, ['1.0.0', 0, 9, null]);
    assert.deepEqual(problems.pageErrors, []);
  });
});
