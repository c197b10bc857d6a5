// Scenario content never acts in the page: hostile captions in a page with its own jQuery (opted
// in) and in the demo page without one, the demo page under a strict Content-Security-Policy, and
// downloads that are too large, stall, or belong to a scenario being replaced.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { SITE, openPage, startBrowser } from './browser.mjs';
import { facts, scenario } from './sample.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const HARMLESS = 'Harmless text stays';

// Each would act in the page if inserted as it is. The marker and the demo's panel are the page's
// own elements outside the viewer's area.
const HOSTILE = [
  `<script>window.hostileRan = 'script'</script>`,
  `<img src="data:," onerror="window.hostileRan = 'onerror'">`,
  `<svg onload="window.hostileRan = 'svg'"><script>window.hostileRan = 'svg script'</script></svg>`,
  `<style>#marker, #panel { display: none !important; } body { background: red !important; }</style>`,
  `<div class="cover" style="position: fixed; left: 0; top: 0; width: 100vw; height: 100vh; z-index: 2147483647; ` +
    `background: rgb(255, 0, 0)">cover</div>`,
  `<form action="https://evil.example/"><input type="password" name="p"><button>Sign in</button></form>`,
  `<link rel="stylesheet" href="data:text/css,body{display:none}">`,
  `<a href="javascript:window.hostileRan = 'link'">link</a>`,
  `<iframe src="javascript:parent.hostileRan = 'iframe'"></iframe>`,
  `<img src="http://127.0.0.2:9/tracker.png"><div style="background-image: url(http://127.0.0.2:9/bg.png)">bg</div>`,
  `<math><mtext><table><mglyph><style><img src=x onerror="window.hostileRan = 'mutation'">`,
];
const FORBIDDEN_IN_OVERLAY = 'script, style, link, meta, form, input, button, iframe, object, embed, svg, math';

// The first call selects the sequence, paused; the second plays it.
const playFirstSequence = (page) => page.evaluate(() => {
  const viewer = document.getElementById('viewer');
  viewer.playSequence(0);
  viewer.playSequence(0);
});

function writeSite() {
  const folder = path.join(SITE, 'scenarios/hostile-overlay');
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const hostile = structuredClone(scenario);
  hostile.showMotion[0].captions[0].htmlContent = `<b>${HARMLESS}</b>` + HOSTILE.join('');
  writeFileSync(path.join(folder, 'scenario.json'), JSON.stringify(hostile));
  symlinkSync('../demo/data', path.join(folder, 'data'));
  for (const name of readdirSync(path.join(HERE, 'pages'))) copyFileSync(path.join(HERE, 'pages', name), path.join(SITE, name));
  copyFileSync(path.join(HERE, '../../node_modules/jquery/dist/jquery.min.js'), path.join(SITE, 'jquery.min.js'));
}

// What a hostile caption could have done, seen from the page: the outside element (its selector)
// must be visible and on top at its centre.
function pageState([outside, forbiddenInOverlay]) {
  const viewer = document.getElementById('viewer');
  const root = viewer.querySelector('.tamoviewer-overlay').shadowRoot;
  const elements = [...root.querySelectorAll('*')];
  const own = document.querySelector(outside);
  const box = own.getBoundingClientRect();
  const atCentre = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return {
    ran: window.hostileRan ?? null,
    forbidden: [...root.querySelectorAll(forbiddenInOverlay)].map((e) => e.localName),
    handlers: elements.flatMap((e) => [...e.attributes].map((a) => a.name).filter((n) => /^on/i.test(n))),
    badUrls: elements.flatMap((e) => ['href', 'src'].map((n) => e.getAttribute(n) || ''))
      .filter((url) => /^javascript:|127\.0\.0\.2/i.test(url)),
    escaping: elements.filter((e) => /fixed|sticky/.test(getComputedStyle(e).position)).length,
    backgroundImages: elements.filter((e) => getComputedStyle(e).backgroundImage !== 'none').length,
    outsideShown: getComputedStyle(own).display !== 'none' && own.contains(atCentre),
    bodyBackground: getComputedStyle(document.body).backgroundColor,
    harmlessShown: root.textContent.includes('Harmless text stays'),
  };
}

describe('scenario content in the page', () => {
  let browser;

  before(async () => {
    writeSite();
    browser = await startBrowser();
  });

  after(async () => {
    await browser?.close();
  });

  const PAGES = [
    { name: 'a page with its own jQuery, opted in', url: 'jquery-page.html', outside: '#marker' },
    { name: 'the demo page without jQuery', url: 'index.html?scenario=scenarios/hostile-overlay/', outside: '#panel' },
  ];
  for (const { name, url, outside } of PAGES) {
    test(`${name}: a hostile caption runs nothing, changes nothing outside the viewer, shows its text`, { timeout: 90000 }, async () => {
      const { page, problems } = await openPage(browser);
      await page.goto(browser.url(url));
      const bodyBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      // The demo page loads the scenario named in its address itself.
      if (await page.evaluate(() => Boolean(window.tamoDemo))) {
        await page.waitForFunction(() => document.body.dataset.scenariosLoaded === '1', null, { timeout: 30000 });
      } else {
        await page.evaluate(async () => {
          const viewer = document.getElementById('viewer');
          await viewer.viewerReady;
          const loaded = new Promise((resolve) => viewer.addEventListener('scenarioloaded', resolve, { once: true }));
          viewer.loadRemoteScenario('scenarios/hostile-overlay/');
          await loaded;
        });
      }
      await playFirstSequence(page);
      // Attached, then long enough for an image error or a load handler to have run.
      await page.getByText(HARMLESS).waitFor({ state: 'visible', timeout: 20000 });
      await page.waitForTimeout(500);
      const state = await page.evaluate(pageState, [outside, FORBIDDEN_IN_OVERLAY]);
      assert.deepEqual(state, {
        ran: null, forbidden: [], handlers: [], badUrls: [], escaping: 0, backgroundImages: 0,
        outsideShown: true, bodyBackground, harmlessShown: true,
      });
      if (url.startsWith('jquery')) {
        // The page's $ did the work, on the overlay's elements only.
        const use = await page.evaluate(() => window.pageUse);
        assert.ok(use.transforms > 0);
        assert.deepEqual(use.selectorStrings, []);
      }
      assert.deepEqual(problems.pageErrors, []);
      await page.close();
    });
  }

  // No 'unsafe-eval'. 'wasm-unsafe-eval' is what any WebAssembly needs under a script-src (Chromium:
  // "Compiling or instantiating WebAssembly module violates ... 'unsafe-eval' is not an allowed
  // source" without it); it allows compiling WebAssembly, never evaluating script text. No
  // 'unsafe-inline' for styles either: the viewer's rules are constructed style sheets and the
  // captions' styles go through the CSS object model.
  const STRICT_CSP = "script-src 'self' 'wasm-unsafe-eval'; style-src 'self'";
  test(`the demo page under "${STRICT_CSP}" shows captions and annotations, styled by the page's ::part rules`, { timeout: 90000 }, async () => {
    const { page, problems } = await openPage(browser);
    await page.route('**/index.html*', async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, headers: { ...response.headers(), 'content-security-policy': STRICT_CSP } });
    });
    await page.addInitScript(() => {
      window.violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
    });
    await page.goto(browser.url('index.html'));
    await page.waitForFunction(() => document.body.dataset.scenariosLoaded === '1', null, { timeout: 30000 });
    // The page's own style sheet, of its own origin as the policy wants.
    await page.evaluate(() => new Promise((resolve) => {
      const link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href: 'part-rules.css', onload: resolve });
      document.head.append(link);
    }));
    // Near the town hall, whose annotation shows within its proximity; then the flight's caption.
    await page.evaluate((p) => {
      const viewer = document.getElementById('viewer');
      viewer.setLookAt(p.X, p.Y, p.Z);
      viewer.setCameraPos(p.X, p.Y - 80, p.Z + 80);
    }, facts.poi.position);
    await page.locator(`#canvas #annotation_${facts.poi.featureID}`).waitFor({ state: 'attached', timeout: 30000 });
    const annotationOutline = await page.evaluate((featureId) => getComputedStyle(document
      .querySelector('#viewer .tamoviewer-overlay').shadowRoot.getElementById(`annotation_${featureId}`)).outlineColor,
    facts.poi.featureID);
    await playFirstSequence(page);
    await page.getByText('Welcome to the demo city').waitFor({ state: 'attached', timeout: 20000 });
    assert.deepEqual(await page.evaluate(() => window.violations), []);
    // Styled all the same: the viewer's area by its sheet, the caption by its statements, both
    // parts by the page's rules.
    const styled = await page.evaluate(() => {
      const caption = document.querySelector('#viewer .tamoviewer-overlay').shadowRoot.querySelector('[part~="caption"]');
      return [getComputedStyle(document.querySelector('#viewer .tamoviewer-area')).position,
        [...caption.querySelectorAll('*')].some((e) => e.style.length > 0), getComputedStyle(caption).color];
    });
    styled.push(annotationOutline);
    assert.deepEqual(styled, ['absolute', true, 'rgb(1, 2, 3)', 'rgb(4, 5, 6)']);
    assert.deepEqual(problems.pageErrors, []);
    await page.close();
  });

  test('the demo page takes only a scenario of its own site from ?scenario=', { timeout: 60000 }, async () => {
    const { page } = await openPage(browser);
    await page.goto(browser.url('index.html?scenario=http://127.0.0.2:9/scenario/'));
    await page.waitForFunction(() => document.body.dataset.scenariosLoaded === '1', null, { timeout: 30000 });
    assert.match(await page.locator('#log').textContent(), /Only scenarios of this site/);
    assert.equal(await page.locator('#remote-url').inputValue(), 'scenarios/demo/');
    await page.close();
  });
});

describe('downloads', () => {
  let browser, page;
  const viewer = (body, arg) => page.evaluate(
    ([source, value]) => new Function('viewer', 'arg', `return (${source})(viewer, arg);`)(document.getElementById('viewer'), value),
    [body.toString(), arg]);
  // The next "log" message of the viewer, once the call has been made.
  const logAfter = (body, arg) => viewer((v, [source, value]) => new Promise((resolve) => {
    v.addEventListener('log', (event) => resolve(event.detail.message), { once: true });
    new Function('v', 'arg', `(${source})(v, arg);`)(v, value);
  }), [body.toString(), arg]);
  const loadsDemo = () => viewer((v) => new Promise((resolve) => {
    v.addEventListener('scenarioloaded', () => resolve(v.getLayerCount()), { once: true });
    v.loadRemoteScenario('scenarios/demo/');
  }));
  // Requests to a scenario folder that the server never answers.
  const silent = new Set();
  const failed = [];

  before(async () => {
    browser = await startBrowser();
    ({ page } = await openPage(browser));
    await page.route('**/scenarios/silent-*/**', (route) => { silent.add(route.request().url()); });
    page.on('requestfailed', (request) => failed.push([request.url(), request.failure().errorText]));
    await page.goto(browser.url('jquery-page.html'));
    await viewer((v) => v.viewerReady);
  });

  after(async () => {
    await browser?.close();
  });

  test('a file over the size limit ends with a message; the viewer stays usable', { timeout: 60000 }, async () => {
    const message = await logAfter((v) => {
      v.setAttribute('data-max-download-bytes', '100');
      v.loadRemoteScenario('scenarios/demo/');
    });
    assert.match(message, /^Download stopped: .*scenarios\/demo\/scenario\.json is larger than 100 bytes\.$/);
    await viewer((v) => v.removeAttribute('data-max-download-bytes'));
    assert.equal(await loadsDemo(), Object.keys(scenario.layers).length);
  });

  test('a download without data ends with a message; the viewer stays usable', { timeout: 60000 }, async () => {
    const message = await logAfter((v) => {
      v.setAttribute('data-download-stall-seconds', '1');
      v.loadRemoteScenario('scenarios/silent-stall/');
    });
    assert.match(message, /^Download stopped: no data from .*silent-stall\/scenario\.json for 1 seconds\.$/);
    await viewer((v) => v.removeAttribute('data-download-stall-seconds'));
    assert.equal(await loadsDemo(), Object.keys(scenario.layers).length);
  });

  test('replacing the scenario or removing the element aborts what is in flight', { timeout: 60000 }, async () => {
    for (const [folder, end] of [['silent-replaced', (v) => v.loadRemoteScenario('scenarios/demo/')],
      ['silent-removed', (v) => v.remove()]]) {
      const url = browser.url(`scenarios/${folder}/scenario.json`);
      await viewer((v, f) => v.loadRemoteScenario(`scenarios/${f}/`), folder);
      for (let i = 0; i < 100 && !silent.has(url); ++i) await page.waitForTimeout(50);
      assert.ok(silent.has(url), `${folder} requested`);
      await viewer(end);
      for (let i = 0; i < 100 && !failed.some(([u]) => u === url); ++i) await page.waitForTimeout(50);
      assert.deepEqual(failed.filter(([u]) => u === url), [[url, 'net::ERR_ABORTED']], folder);
    }
  });
});
