// The application interface as applications use it, in both engines: the camera on the globe and
// flights, their events, picking and the terrain's height, loads as promises and their errors,
// sequences, credits, <tamo-viewer>, and the errors of a viewer that cannot start. One page with
// the sample city per engine, whose steps run in order, and a few small pages of their own.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ENGINES, SITE, openPage, startBrowser, viewerAtTopLeft } from './browser.mjs';
import { facts, scenario, selectOnlyAnnotation } from './sample.mjs';

const WIDTH = 640;
const HEIGHT = 400;
const CENTRE = [WIDTH / 2, HEIGHT / 2];
const EVENTS = ['camerachange', 'cameraidle', 'pick', 'error', 'sequencechange'];
// Centimetres and hundredths of a degree.
const METRES = 0.03;
const DEGREES = 0.01;

// The viewer at the top-left corner; every event of the interface recorded with its detail, and
// every call of an on... property; the scenario loaded (and things asked) before the module is there.
const PAGE = viewerAtTopLeft(WIDTH, HEIGHT, `
  const viewer = document.getElementById('viewer');
  window.events = [];
  window.handlerCalls = [];
  window.completions = 0;
  for (const type of [...${JSON.stringify(EVENTS)}, '_flightend']) {
    viewer.addEventListener(type, (event) => window.events.push({ type, detail: event.detail }));
    viewer['on' + type] = function (event) { window.handlerCalls.push([type, event.type, this === viewer]); };
  }
  viewer.addEventListener('viewcomplete', () => { window.completions += 1; });
  const outcome = (promise) => promise.then(() => 'resolved', (error) => error.name);
  window.beforeLoad = {
    camera: viewer.getCamera(), height: viewer.heightAt(48.13, 11.55), credits: viewer.getCredits(), play: viewer.play(0),
    refusals: Promise.all([viewer.flyTo({ lat: 48.13, lon: 11.55 }), viewer.flyTo({ lat: 48.13 }), viewer.pickAt(10, 10)].map(outcome)),
  };
  window.loading = viewer.load('scenarios/demo/');
`);

// A page without a viewer, for <tamo-viewer>.
const ELEMENT_PAGE = `<!doctype html>
<meta charset="utf-8">
<div id="first"></div><div id="second"></div>
<script src="tamoviewer.js"></script>`;

// The ES module defines <tamo-viewer> and upgrades no <object>.
const MODULE_PAGE = `<!doctype html>
<meta charset="utf-8">
<object id="viewer" type="application/x-tamoviewerweb"></object>
<script type="module">
  import './tamoviewer.mjs';
  const object = document.getElementById('viewer');
  window.imported = {
    defined: customElements.get('tamo-viewer') !== undefined,
    objectUpgraded: 'viewerReady' in object,
    elementAnswers: typeof document.createElement('tamo-viewer').flyTo,
  };
</script>`;

// A viewer that cannot start: the "error" events it fires and the message it shows.
const startPage = (baseUrl) => `<!doctype html>
<meta charset="utf-8">
<object id="viewer" type="application/x-tamoviewerweb" style="display:block;width:320px;height:200px"></object>
<script src="tamoviewer.js"${baseUrl ? ` data-base-url="${baseUrl}"` : ''}></script>
<script>
  const viewer = document.getElementById('viewer');
  window.errors = [];
  window.onerrorCalls = 0;
  viewer.addEventListener('error', (event) => window.errors.push(event.detail));
  viewer.onerror = () => { window.onerrorCalls += 1; };
</script>`;

const CREDITED_FOLDER = 'scenarios/credited/';
const CREDIT_TARGET = 'credit-target.html';
const AUTOPLAY_FOLDER = 'scenarios/autoplay/';

// The sample city's description with credits, one that marks its first flight for auto-play, and one
// that is no scenario at all; their data is the sample's.
function writeScenarios(creditTarget) {
  const write = (folder, text) => {
    const at = path.join(SITE, folder);
    rmSync(at, { recursive: true, force: true });
    mkdirSync(at, { recursive: true });
    writeFileSync(path.join(at, 'scenario.json'), text);
    symlinkSync('../demo/data', path.join(at, 'data'));
  };
  const credits = [
    { text: 'Survey <b>office</b> & partners', link: creditTarget },
    { text: 'Orthophoto: the city', link: 'javascript:alert(1)' },
  ];
  write(CREDITED_FOLDER, JSON.stringify({ ...scenario, credits }));
  write('scenarios/broken/', '{ "version": 2, this is no JSON');
  const showMotion = scenario.showMotion.map((flight, i) => (i === 0 ? { ...flight, isAutoPlay: true } : flight));
  write(AUTOPLAY_FOLDER, JSON.stringify({ ...scenario, showMotion }));
  writeFileSync(path.join(SITE, CREDIT_TARGET), '<!doctype html><title>Credited</title><p>The owner of the data.');
  return credits;
}

const near = (a, b, tolerance) => Math.abs(a - b) <= tolerance;
const angleNear = (a, b) => Math.abs((((a - b) % 360) + 540) % 360 - 180) <= DEGREES;

for (const engine of ENGINES) describe(`the application interface (${engine})`, () => {
  let browser, page, problems, credits;
  const viewer = (body, arg) => page.evaluate(
    ([source, value]) => new Function('viewer', 'arg', `return (${source})(viewer, arg);`)(document.getElementById('viewer'), value),
    [body.toString(), arg]);
  const mark = () => page.evaluate(() => window.events.length);
  const eventsSince = (since, type) => page.evaluate(([from, kind]) => window.events.slice(from)
    .filter((e) => !kind || e.type === kind), [since, type]);
  const waitForEvent = (since, type, state = null) => page.waitForFunction(([from, kind, wanted]) => window.events
    .slice(from).some((e) => e.type === kind && (!wanted || e.detail.state === wanted)), [since, type, state], { timeout: 30000 });
  // Aims the camera (or does anything that changes the view) and waits until the view is complete.
  const settleAfter = async (body, arg) => {
    const count = await page.evaluate(() => window.completions);
    await viewer(body, arg);
    await page.waitForFunction((n) => window.completions > n, count, { timeout: 60000 });
  };
  const aim = (point, back, up) => settleAfter((v, [p, b, u]) => {
    v.setLookAt(p[0], p[1], p[2]);
    v.setCameraPos(p[0], p[1] - b, p[2] + u);
  }, [point, back, up]);

  before(async () => {
    browser = await startBrowser(engine);
    credits = writeScenarios(browser.url(CREDIT_TARGET));
    writeFileSync(path.join(SITE, 'app-api.html'), PAGE);
    writeFileSync(path.join(SITE, 'app-element.html'), ELEMENT_PAGE);
    writeFileSync(path.join(SITE, 'app-module.html'), MODULE_PAGE);
    writeFileSync(path.join(SITE, 'app-start.html'), startPage(null));
    writeFileSync(path.join(SITE, 'app-start-missing.html'), startPage('missing-module-files/'));
    ({ page, problems } = await openPage(browser));
    await page.goto(browser.url('app-api.html'));
  });

  after(async () => {
    await browser?.close();
  });

  test('before the module: no camera, height or credits; flights and picks are refused', async () => {
    const early = await page.evaluate(async () => ({ ...window.beforeLoad, refusals: await window.beforeLoad.refusals }));
    assert.deepEqual(early, { camera: null, height: null, credits: [], play: false, refusals: ['Error', 'TypeError', 'Error'] });
  });

  test('load, asked before the module, answers the scenario\'s layers and sequences', { timeout: 60000 }, async () => {
    const loaded = await page.evaluate(() => window.loading);
    assert.deepEqual(loaded.layers.map((l) => l.name).sort(), Object.values(scenario.layers).sort());
    assert.ok(loaded.layers.every((l) => l.visible === true));
    assert.deepEqual(loaded.sequences.map((s) => s.label), scenario.showMotion.map((s) => s.label));
    // Preview paths lie in the scenario's data folder.
    assert.ok(loaded.sequences.every((s, i) => s.previewPath.endsWith(`/${scenario.showMotion[i].keyFramePreview}`) && s.duration > 0),
      JSON.stringify(loaded.sequences));
    const demoCredits = (scenario.credits ?? []).map((c) => ({ text: c.text, link: c.link ?? null }));
    assert.deepEqual(await viewer((v) => [v.getCredits(), v.heightAt(0, 0)]), [demoCredits, null], 'the sample\'s credits; no terrain far away');
  });

  test('flyTo arrives where it was sent; getCamera answers the same', { timeout: 60000 }, async () => {
    const POSES = [
      { name: 'a jump south of the town hall, looking north', at: [1062.5, 700], height: 250, heading: 0, pitch: -30, duration: 0 },
      { name: 'a flight over the woods, looking south-east, steeply down', at: [500, 1500], height: 180, heading: 135.5, pitch: -60, duration: 0.5 },
      { name: 'a jump out of town, looking west-north-west, nearly level', at: [1900, 300], height: 600, heading: 291.25, pitch: -5, duration: 0 },
      { name: 'only a place: height, heading and pitch stay', at: [900, 900], duration: 0 },
    ];
    for (const { name, at, ...pose } of POSES) {
      const { before, target, arrived, camera } = await viewer(async (v, [point, given]) => {
        const place = v.sceneToLatLon(point[0], point[1]);
        const target = { ...given, lat: place.lat, lon: place.lon };
        const before = v.getCamera();
        const arrived = await v.flyTo(target);
        return { before, target, arrived, camera: v.getCamera() };
      }, [at, pose]);
      assert.deepEqual(arrived, camera, `${name}: the promise answers the camera`);
      const expected = { height: before.height, heading: before.heading, pitch: before.pitch, ...target };
      const misses = [
        !near(camera.x, at[0], METRES) && `x ${camera.x}`, !near(camera.y, at[1], METRES) && `y ${camera.y}`,
        !near(camera.lat, expected.lat, 3e-7) && `lat ${camera.lat}`, !near(camera.lon, expected.lon, 3e-7) && `lon ${camera.lon}`,
        !near(camera.height, expected.height, METRES) && `height ${camera.height}`,
        !angleNear(camera.heading, expected.heading) && `heading ${camera.heading}`,
        !near(camera.pitch, expected.pitch, DEGREES) && `pitch ${camera.pitch}`,
        !(camera.heading >= 0 && camera.heading < 360) && `heading ${camera.heading} beyond 0..360`,
      ].filter(Boolean);
      assert.deepEqual(misses, [], `${name}: ${JSON.stringify(expected)}`);
    }
  });

  test('a flight interrupted by another flight, the visitor or a call rejects with an AbortError', { timeout: 90000 }, async () => {
    // interrupt: what interrupts; then: what the interruption itself comes to (window.then).
    const INTERRUPTIONS = [
      {
        name: 'another flyTo', then: 'arrived',
        interrupt: (v) => { window.then = v.flyTo({ ...window.target, height: 300, duration: 0.2 }).then(() => 'arrived', (e) => e.name); },
      },
      { name: 'the wheel', input: async () => { await page.mouse.move(...CENTRE); await page.mouse.wheel(0, -100); } },
      { name: 'resetCamera', interrupt: (v) => v.resetCamera() },
      { name: 'play', interrupt: (v) => { v.play(0); window.then = v.pause(); } },
      {
        name: 'a load', then: Object.keys(scenario.layers).length,
        interrupt: (v) => { window.then = v.load('scenarios/demo/').then((s) => s.layers.length); },
      },
      // The camera a page sets stays where it was set.
      { name: 'setLookAt and setCameraPos', interrupt: (v) => { v.setLookAt(1000, 1000, 30); v.setCameraPos(1000, 900, 130); } },
    ];
    for (const { name, interrupt, input, then } of INTERRUPTIONS) {
      const since = await mark();
      await viewer((v) => {
        const place = v.sceneToLatLon(200, 200);
        window.target = { lat: place.lat, lon: place.lon, height: 500, heading: 90, pitch: -20 };
        window.flight = v.flyTo({ ...window.target, duration: 8 }).then(() => 'arrived', (e) => e.name);
        window.then = undefined;
      });
      await waitForEvent(since, 'camerachange');
      if (input) await input();
      else await viewer(interrupt);
      assert.equal(await page.evaluate(() => window.flight), 'AbortError', name);
      assert.equal(await page.evaluate(() => window.then), then, `${name}, itself`);
    }
  });

  test('a flight moves the camera: changes, then one idle with the camera where it came to rest', { timeout: 60000 }, async () => {
    // The camera the test before placed comes to rest first: its change and idle are not this flight's.
    await page.waitForTimeout(500);
    const since = await mark();
    const camera = await viewer(async (v) => {
      const place = v.sceneToLatLon(1000, 600);
      await v.flyTo({ lat: place.lat, lon: place.lon, height: 350, heading: 10, pitch: -35, duration: 1 });
      return v.getCamera();
    });
    await waitForEvent(since, 'cameraidle');
    // Time enough for another idle or a late change, which must not come.
    await page.waitForTimeout(700);
    const events = (await eventsSince(since)).filter((e) => e.type.startsWith('camera'));
    const types = events.map((e) => e.type);
    assert.ok(types.filter((t) => t === 'camerachange').length > 1, types.join(' '));
    assert.deepEqual(types.slice(-1), ['cameraidle'], types.join(' '));
    assert.equal(types.filter((t) => t === 'cameraidle').length, 1, types.join(' '));
    assert.deepEqual(events.at(-1).detail, camera);
  });

  test('a click picks a building, a marker (its annotation shows), the ground (at heightAt\'s height) or the sky; pickAt agrees', { timeout: 120000 }, async () => {
    const marker = selectOnlyAnnotation();
    const { building } = facts;
    const bank = facts.home.farBank;
    const PICKS = [
      {
        // Close: the annotation of the town hall's marker covers the building in the home view.
        name: 'the town hall', view: () => aim([building.position.X, building.position.Y, building.position.Z], 60, 60), at: CENTRE,
        check: (d) => assert.deepEqual([d.feature, d.layer], [{ classId: building.classID, featureId: building.featureID }, building.layer]),
      },
      {
        name: 'a marker shown only when selected', view: () => aim([marker.Position[0], marker.Position[1], marker.Position[2] - 1.7], 40, 40),
        at: CENTRE,
        check: async (d) => {
          assert.deepEqual([d.feature, d.layer], [{ classId: marker.ClassID, featureId: marker.FeatureID }, '_POIS']);
          await page.locator(`#canvas #annotation_${marker.FeatureID}`).waitFor({ state: 'attached', timeout: 10000 });
        },
      },
      {
        name: 'the ground across the river', view: () => aim([bank.X, bank.Y, bank.Z], 50, 150), at: CENTRE,
        check: async (d) => {
          assert.ok(near(d.x, bank.X, 2) && near(d.y, bank.Y, 2), `${d.x}, ${d.y}`);
          const [height, scene] = await viewer((v, p) => [v.heightAt(p.lat, p.lon), v.latLonToScene(p.lat, p.lon)], d);
          assert.ok(near(d.height, height, METRES), `picked ${d.height}, heightAt ${height}`);
          assert.ok(near(d.x, scene.x, 0.01) && near(d.y, scene.y, 0.01), 'lat, lon and x, y are one place');
        },
      },
      {
        name: 'the sky above the home view', view: () => settleAfter((v) => v.resetCamera()), at: [WIDTH / 2, 4],
        check: (d) => assert.deepEqual(d, { feature: null, layer: null, lat: null, lon: null, height: null, x: null, y: null }),
      },
    ];
    for (const { name, view, at, check } of PICKS) {
      await view();
      const asked = await viewer((v, [x, y]) => v.pickAt(x, y), at);
      const since = await mark();
      await page.mouse.click(...at);
      await waitForEvent(since, 'pick');
      const picks = await eventsSince(since, 'pick');
      assert.equal(picks.length, 1, name);
      assert.deepEqual(asked, picks[0].detail, `${name}: pickAt as the click`);
      await check(picks[0].detail);
    }
  });

  test('sequences: play, pause, play on, another from its start, to the end; playSequence as before', { timeout: 90000 }, async () => {
    // Each step waits for the state it leads to; time: how far into the sequence it must be.
    const STEPS = [
      { name: 'play(0)', act: (v) => v.play(0), index: 0, state: 'playing', time: (t) => t < 0.5 },
      { name: 'pause()', act: (v) => v.pause(), index: 0, state: 'paused', time: (t) => t > 0 },
      { name: 'play(0) again', act: (v) => v.play(0), index: 0, state: 'playing', time: (t, paused) => near(t, paused, 0.1) },
      { name: 'play(1)', act: (v) => v.play(1), index: 1, state: 'playing', time: (t) => t < 0.5 },
      // A seek pauses; play goes on from there.
      { name: 'on near its end', act: (v) => { v.setTimeInCurrentSequence(v.getSequenceDuration(1) - 0.3); v.play(1); }, index: 1, state: 'ended', time: (t, _, duration) => near(t, duration, 0.1) },
      { name: 'playSequence(0) twice', act: (v) => { v.playSequence(0); v.playSequence(0); }, index: 0, state: 'playing', time: (t) => t < 0.5 },
      { name: 'on near its end again', act: (v) => { v.setTimeInCurrentSequence(v.getSequenceDuration(0) - 0.3); v.playSequence(0); }, index: 0, state: 'ended', time: (t, _, duration) => near(t, duration, 0.1) },
    ];
    let paused = null;
    for (const { name, act, index, state, time } of STEPS) {
      const since = await mark();
      await viewer(act);
      await waitForEvent(since, 'sequencechange', state).catch(async (error) => {
        throw new Error(`${name}: no "${state}" in ${JSON.stringify(await eventsSince(since, 'sequencechange'))} (${error.message})`);
      });
      const heard = (await eventsSince(since, 'sequencechange')).map((e) => e.detail);
      const detail = heard.find((d) => d.state === state);
      const duration = await viewer((v, i) => v.getSequenceDuration(i), index);
      assert.equal(detail.index, index, `${name}: ${JSON.stringify(heard)}`);
      assert.ok(time(detail.time, paused, duration), `${name}: time ${detail.time}`);
      if (state === 'paused') paused = detail.time;
      // Played a little before the next step.
      if (state === 'playing') await page.waitForTimeout(400);
    }
    assert.deepEqual(await viewer((v) => [v.play(99), v.play(-1), v.playingSequence()]), [false, false, -1]);
  });

  test('load rejects with the error\'s code, which "error" tells too; a load replaced by another rejects with an AbortError', { timeout: 90000 }, async () => {
    const FAILURES = [
      { folder: 'scenarios/missing/', code: 'scenario-not-found' },
      { folder: 'scenarios/broken/', code: 'scenario-invalid' },
    ];
    for (const { folder, code } of FAILURES) {
      const since = await mark();
      const failure = await viewer((v, f) => v.load(f).then(() => null, (e) => ({ name: e.name, code: e.code, message: e.message })), folder);
      assert.equal(failure?.code, code, folder);
      assert.ok(failure.message.length > 0);
      const errors = (await eventsSince(since, 'error')).map((e) => e.detail);
      assert.deepEqual(errors.map((e) => e.code), [code], folder);
      assert.match(errors[0].url, new RegExp(folder), folder);
    }
    const [first, second] = await viewer((v) => {
      const outcome = (promise) => promise.then((s) => s.layers.length, (e) => e.name);
      return Promise.all([outcome(v.load('scenarios/demo/')), outcome(v.load('scenarios/demo/'))]);
    });
    assert.deepEqual([first, second], ['AbortError', Object.keys(scenario.layers).length]);
  });

  test('credits show in the bottom-left corner as text; a link opens in a new tab, and its click is not the view\'s', { timeout: 90000 }, async () => {
    await viewer((v, f) => v.load(f), CREDITED_FOLDER);
    assert.deepEqual(await viewer((v) => v.getCredits()), [credits[0], { text: credits[1].text, link: null }]);
    const shown = await viewer((v) => {
      const box = v.querySelector('.tamoviewer-credits');
      const area = v.getBoundingClientRect();
      const place = box.getBoundingClientRect();
      const links = [...box.querySelectorAll('a')];
      return {
        text: box.textContent, elements: [...box.querySelectorAll('*')].map((e) => e.localName).sort(),
        links: links.map((a) => [a.getAttribute('href'), a.target, a.rel]),
        corner: [place.left - area.left, area.bottom - place.bottom], inside: place.width < area.width,
      };
    });
    assert.ok(shown.text.includes(credits[0].text) && shown.text.includes(credits[1].text), shown.text);
    assert.deepEqual(shown.elements, ['a', 'span', 'span'], 'markup of a text shows as characters');
    assert.deepEqual(shown.links, [[credits[0].link, '_blank', 'noopener noreferrer']]);
    assert.ok(shown.corner.every((d) => d >= 0 && d < 16) && shown.inside, JSON.stringify(shown));

    const link = await viewer((v) => {
      const box = v.querySelector('.tamoviewer-credits a').getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];
    });
    const since = await mark();
    const opened = browser.openedUrl(CREDIT_TARGET);
    await page.mouse.click(...link);
    assert.equal(await opened, credits[0].link);
    await page.waitForTimeout(300);
    assert.deepEqual(await eventsSince(since, 'pick'), [], 'the view picked nothing');

    // Gone with the scenario, as soon as another is asked for.
    const left = await viewer((v) => {
      window.reloaded = v.load('scenarios/demo/');
      return [v.getCredits(), v.querySelector('.tamoviewer-credits').childElementCount];
    });
    assert.deepEqual(left, [[], 0]);
    await page.evaluate(() => window.reloaded);
  });

  test('each on... property was called once per event, with the event; the internal events reached no one', async () => {
    const { events, calls } = await page.evaluate(() => ({ events: window.events, calls: window.handlerCalls }));
    const count = (list, type) => list.filter((e) => (e.type ?? e[0]) === type).length;
    for (const type of EVENTS) {
      assert.ok(count(events, type) > 0, `${type} heard`);
      assert.equal(count(calls, type), count(events, type), `on${type}`);
    }
    assert.ok(calls.every(([type, eventType, self]) => type === eventType && self === true));
    assert.equal(count(events, '_flightend') + count(calls, '_flightend'), 0);
    assert.deepEqual(problems.pageErrors, []);
  });

  test('the demo page keeps the camera in its address: restored once loaded, written when it comes to rest', { timeout: 60000 }, async () => {
    const { page: demo, problems: demoProblems } = await openPage(browser);
    await demo.goto(browser.url('index.html#48.1385,11.568,300,45,-30'));
    await demo.waitForFunction(() => document.body.dataset.scenariosLoaded === '1', null, { timeout: 30000 });
    await demo.waitForFunction(() => document.getElementById('viewer').getCamera()?.heading > 44, null, { timeout: 10000 });
    const restored = await demo.evaluate(() => document.getElementById('viewer').getCamera());
    assert.ok(near(restored.lat, 48.1385, 1e-7) && near(restored.lon, 11.568, 1e-7) && near(restored.height, 300, METRES) &&
      angleNear(restored.heading, 45) && near(restored.pitch, -30, DEGREES), JSON.stringify(restored));
    await demo.evaluate(() => document.getElementById('viewer').flyTo({ lat: 48.137, lon: 11.57, height: 250, heading: 300, pitch: -20, duration: 0.3 }));
    await demo.waitForFunction(() => location.hash === '#48.1370000,11.5700000,250.00,300.00,-20.00', null, { timeout: 10000 });
    assert.deepEqual(demoProblems.pageErrors, []);
    await demo.close();
  });

  test('<tamo-viewer> made by a script answers at once, starts in the document, keeps a move and lets go when removed', { timeout: 120000 }, async () => {
    const { page: elementPage, problems: elementProblems } = await openPage(browser);
    await elementPage.goto(browser.url('app-element.html'));
    const seen = await elementPage.evaluate(async () => {
      const element = document.createElement('tamo-viewer');
      const methods = ['getCamera', 'flyTo', 'pickAt', 'heightAt', 'load', 'play', 'pause', 'getCredits', 'loadRemoteScenario'];
      const atOnce = {
        childrenAndAttributes: element.childNodes.length + element.attributes.length, camera: element.getCamera(),
        layers: element.getLayerCount(), version: element.version, onpick: element.onpick,
        methods: methods.every((name) => typeof element[name] === 'function'), ready: element.viewerReady instanceof Promise,
      };
      // Waits for the module, which waits for the document.
      const loading = element.load('scenarios/autoplay/');
      const next = (type, test = () => true) => new Promise((resolve) => {
        const listener = (event) => {
          if (!test(event.detail)) return;
          element.removeEventListener(type, listener);
          resolve(event.detail);
        };
        element.addEventListener(type, listener);
      });
      const released = () => {
        try {
          element.getLayerCount();
          return 'answers';
        } catch (error) {
          return error.message;
        }
      };
      element.autoplay = true;
      const playing = next('sequencechange', (d) => d.state === 'playing');
      document.getElementById('first').append(element);
      const loaded = {
        layers: (await loading).layers.length, playing: await playing,
        size: [element.querySelector('.tamoviewer-area').clientWidth, element.querySelector('.tamoviewer-area').clientHeight],
      };
      // A move within the task; then src: a missing scenario, and the sample.
      document.getElementById('second').append(element);
      await new Promise((resolve) => setTimeout(resolve, 50));
      const moved = { layers: element.getLayerCount(), parent: element.parentElement.id };
      const error = next('error');
      element.setAttribute('src', 'scenarios/missing/');
      const missing = (await error).code;
      // The missing scenario's own "scenarioloaded" may still come.
      // Without autoplay the marked flight waits for play().
      let loadedAgain = next('scenarioloaded', () => element.getLayerCount() > 0);
      element.autoplay = false;
      element.src = 'scenarios/autoplay/';
      await loadedAgain;
      await new Promise((resolve) => setTimeout(resolve, 300));
      const quiet = element.playingSequence();
      // Removed: what the page waited for ends, the area goes, calls are refused.
      const place = element.sceneToLatLon(300, 300);
      const flight = element.flyTo({ lat: place.lat, lon: place.lon, duration: 8 }).then(() => 'arrived', (e) => e.name);
      element.remove();
      const removed = { flight: await flight, area: element.querySelector('.tamoviewer-area'), call: released() };
      // Back in the document later: a viewer afresh, with its src.
      loadedAgain = next('scenarioloaded');
      document.body.append(element);
      await loadedAgain;
      return { atOnce, loaded, moved, missing, quiet, removed, back: element.getLayerCount() };
    });
    const layers = Object.keys(scenario.layers).length;
    assert.deepEqual(seen.atOnce, { childrenAndAttributes: 0, camera: null, layers: 0, version: '1.0.0', onpick: null, methods: true, ready: true });
    assert.deepEqual({ ...seen.loaded, playing: seen.loaded.playing.index }, { layers, playing: 0, size: [300, 150] });
    assert.deepEqual(seen.moved, { layers, parent: 'second' });
    assert.equal(seen.missing, 'scenario-not-found');
    assert.equal(seen.quiet, -1, 'no autoplay: the marked flight does not play by itself');
    assert.deepEqual(seen.removed, { flight: 'AbortError', area: null, call: 'The plugin is invalid' });
    assert.equal(seen.back, layers);
    assert.deepEqual(elementProblems.pageErrors, []);
    await elementPage.close();
  });

  test('importing the ES module defines <tamo-viewer> and upgrades no <object>', async () => {
    const { page: modulePage } = await openPage(browser);
    await modulePage.goto(browser.url('app-module.html'));
    await modulePage.waitForFunction(() => window.imported !== undefined, null, { timeout: 10000 });
    assert.deepEqual(await modulePage.evaluate(() => window.imported), { defined: true, objectUpgraded: false, elementAnswers: 'function' });
    await modulePage.close();
  });

  test('a viewer that cannot start says why, in the element and as "error"', { timeout: 90000 }, async () => {
    const FAILURES = [
      {
        name: 'no WebGL', url: 'app-start.html', code: 'webgl-unavailable', fileUrl: null,
        init: () => {
          const getContext = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
            return /webgl/i.test(kind) ? null : getContext.call(this, kind, ...rest);
          };
        },
      },
      { name: 'the module files missing', url: 'app-start-missing.html', code: 'module-failed', fileUrl: /missing-module-files\/tamoweb-/ },
    ];
    for (const { name, url, code, fileUrl, init } of FAILURES) {
      const { page: failing } = await openPage(browser);
      if (init) await failing.addInitScript(init);
      await failing.goto(browser.url(url));
      await failing.waitForFunction(() => window.errors.length > 0, null, { timeout: 30000 });
      await failing.waitForTimeout(300);
      const { errors, onerrorCalls, message } = await failing.evaluate(() => ({
        errors: window.errors, onerrorCalls: window.onerrorCalls,
        message: document.querySelector('#viewer .tamoviewer-message').textContent,
      }));
      assert.deepEqual([errors.map((e) => e.code), onerrorCalls], [[code], 1], name);
      assert.ok(errors[0].message.length > 0 && message.length > 0, name);
      if (fileUrl) assert.match(errors[0].url, fileUrl, name);
      else assert.equal(errors[0].url, null, name);
      await failing.close();
    }
  });
});
