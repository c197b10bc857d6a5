// The browsers of the tests, against the demo site served by serve.mjs: Debian's Chromium driven by
// playwright-core, and Debian's Firefox ESR driven by puppeteer-core over WebDriver BiDi (playwright
// cannot drive a stock Firefox) on a private Xvfb display (Firefox has WebGL only with an X
// display, even headless). Never a downloaded browser. Tests written for Chromium use Playwright's
// page; a Firefox page offers the part of that interface the tests use (see FirefoxPage).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from '../serve.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = process.env.TAMO_WEB_SITE || path.join(ROOT, 'build/web-site');
/// The package ./tamo dist wrote, which the site holds a copy of.
export const DIST = path.resolve(process.env.TAMO_DIST || path.join(ROOT, 'build/dist'));
/// The engines every test that makes sense in both runs in (TAMO_ENGINES=chromium for one of them).
export const ENGINES = process.env.TAMO_ENGINES ? process.env.TAMO_ENGINES.split(',') : ['chromium', 'firefox'];
const VIEWPORT = { width: 1280, height: 720 };

// WebGL through SwiftShader, without the network and first-run chatter.
const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];

/// The ways a site serves the viewer: cross-origin isolated (the module with threads) and plain, as
/// most static hosts serve (the module without threads). Tests of loading, drawing, picking,
/// captions and flights run on both.
export const HOSTINGS = process.env.TAMO_HOSTINGS ? process.env.TAMO_HOSTINGS.split(',') : ['isolated', 'plain'];
/// The module build each hosting runs.
export const BUILD_OF_HOSTING = { isolated: 'threads', plain: 'single' };

/// A phone as Chromium emulates one: its screen in CSS pixels, their density, touch.
export const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

/// A browser against a server of site; hosting 'plain' sends no isolation headers. device (Chromium
/// only): the screen and input of another device, such as PHONE.
export async function startBrowser(engine = 'chromium', { site = SITE, hosting = 'isolated', device = null } = {}) {
  const server = await startServer(site, 0, { isolation: hosting !== 'plain' });
  const url = (page) => `http://127.0.0.1:${server.address().port}/${page}`;
  const stopServer = () => new Promise((resolve) => server.close(resolve));
  if (engine === 'firefox') {
    try {
      return await startFirefox(url, stopServer);
    } catch (error) {
      await stopServer();
      throw error;
    }
  }
  const launch = { executablePath: process.env.TAMO_CHROMIUM || '/usr/bin/chromium', args: CHROMIUM_ARGS };
  let context, profile = null, stopChromium;
  if (device) {
    // A device's screen is a context's setting, which a persistent context takes only at launch.
    const chromiumBrowser = await chromium.launch(launch);
    context = await chromiumBrowser.newContext(device);
    stopChromium = () => chromiumBrowser.close();
  } else {
    profile = mkdtempSync(path.join(tmpdir(), 'tamo-chromium-'));
    context = await chromium.launchPersistentContext(profile, { ...launch, viewport: VIEWPORT });
    stopChromium = () => context.close();
  }
  return {
    engine,
    context,
    url,
    newPage: () => context.newPage(),
    // The address of the next page the browser opens (a link to a new tab) whose address holds part.
    async openedUrl(part, timeout = 20000) {
      const opened = await context.waitForEvent('page', { timeout });
      await opened.waitForURL((address) => address.href.includes(part), { timeout });
      const address = opened.url();
      await opened.close();
      return address;
    },
    // The display's density, as a zoom or another screen changes it.
    async setDevicePixelRatio(page, ratio) {
      const session = await context.newCDPSession(page);
      await session.send('Emulation.setDeviceMetricsOverride', { ...VIEWPORT, deviceScaleFactor: ratio, mobile: false });
    },
    async close() {
      await stopChromium();
      await stopServer();
      if (profile) rmSync(profile, { recursive: true, force: true });
    },
  };
}

// An X server of its own on a free display number, which it writes to file descriptor 3.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let number = '';
    let errors = '';
    xvfb.stderr.on('data', (chunk) => { errors += chunk; });
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${errors.trim()}`)));
    xvfb.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) resolve({ display: `:${number.trim()}`, process: xvfb });
    });
  });
}

async function startFirefox(url, stopServer) {
  const { default: puppeteer } = await import('puppeteer-core');
  const xvfb = await startXvfb();
  const stopXvfb = () => new Promise((resolve) => {
    if (xvfb.process.exitCode !== null) return resolve();
    xvfb.process.removeAllListeners('exit');
    xvfb.process.on('exit', resolve);
    xvfb.process.kill();
  });
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: process.env.TAMO_FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
      protocol: 'webDriverBiDi',
      defaultViewport: VIEWPORT,
      env: { ...process.env, DISPLAY: xvfb.display },
    });
  } catch (error) {
    await stopXvfb();
    throw error;
  }
  return {
    engine: 'firefox',
    url,
    newPage: async () => new FirefoxPage(await browser.newPage()),
    async openedUrl(part, timeout = 20000) {
      const target = await browser.waitForTarget((t) => t.type() === 'page' && t.url().includes(part), { timeout });
      const address = target.url();
      const opened = await target.page();
      if (opened) await opened.close();
      return address;
    },
    async setDevicePixelRatio(page, ratio) {
      await page.raw.setViewport({ ...VIEWPORT, deviceScaleFactor: ratio });
    },
    async close() {
      await browser.close();
      await stopXvfb();
      await stopServer();
    },
  };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// A puppeteer page with the part of Playwright's page interface that the tests use.
class FirefoxPage {
  constructor(page) {
    this.raw = page;
    this.mouse = {
      move: (x, y) => page.mouse.move(x, y),
      down: () => page.mouse.down(),
      up: () => page.mouse.up(),
      click: (x, y) => page.mouse.click(x, y),
      wheel: (deltaX, deltaY) => page.mouse.wheel({ deltaX, deltaY }),
    };
    this.keyboard = page.keyboard;
  }

  on(event, handler) { this.raw.on(event, handler); }
  goto(url) { return this.raw.goto(url); }
  close() { return this.raw.close(); }
  evaluate(body, arg) { return this.raw.evaluate(body, arg); }
  addInitScript(body) { return this.raw.evaluateOnNewDocument(body); }
  focus(selector) { return this.raw.focus(selector); }
  waitForTimeout(ms) { return sleep(ms); }
  async screenshot() { return Buffer.from(await this.raw.screenshot()); }
  waitForFunction(body, arg, options = {}) {
    return this.raw.waitForFunction(body, { timeout: options.timeout ?? 30000, polling: 50 }, arg);
  }
  locator(selector, options = {}) { return new FirefoxLocator(this.raw, selector, options.hasText); }
  setInputFiles() {
    throw new Error('Firefox cannot set a directory on an <input webkitdirectory> from automation ("Is directory")');
  }
}

// The page-side lookup of a locator: the elements matching the selector (and containing the text)
// in the document and in every open shadow root, as Playwright's locators find them.
const DEEP_QUERY = `(selector, hasText) => {
  const found = [];
  const visit = (root) => {
    found.push(...root.querySelectorAll(selector));
    for (const element of root.querySelectorAll('*')) if (element.shadowRoot) visit(element.shadowRoot);
  };
  visit(document);
  return found.filter((e) => hasText === null || e.textContent.includes(hasText));
}`;

/// Elements matching a selector (and containing a text), looked up when asked.
class FirefoxLocator {
  constructor(page, selector, hasText) {
    Object.assign(this, { page, selector, hasText: hasText ?? null });
  }

  // Runs body(all matching elements) in the page.
  find(body) {
    return this.page.evaluate((selector, hasText, query, source) => {
      const all = new Function(`return (${query});`)()(selector, hasText);
      return new Function(`return (${source});`)()(all);
    }, this.selector, this.hasText, DEEP_QUERY, body.toString());
  }

  count() { return this.find((all) => all.length); }
  textContent() { return this.find((all) => (all[0] ? all[0].textContent : null)); }
  innerHTML() { return this.find((all) => (all[0] ? all[0].innerHTML : null)); }
  // body(the first matching element), as Playwright's locator.evaluate.
  evaluate(body) {
    return this.page.evaluate((selector, hasText, query, source) => {
      const all = new Function(`return (${query});`)()(selector, hasText);
      return new Function(`return (${source});`)()(all[0]);
    }, this.selector, this.hasText, DEEP_QUERY, body.toString());
  }
  async waitFor({ state = 'visible', timeout = 30000 } = {}) {
    const wanted = state === 'detached' ? 0 : 1;
    await this.page.waitForFunction((selector, hasText, query, attached) => {
      const found = new Function(`return (${query});`)()(selector, hasText).length > 0;
      return found === attached;
    }, { timeout, polling: 50 }, this.selector, this.hasText, DEEP_QUERY, wanted === 1);
  }
}

/// A new page whose console errors, uncaught exceptions and failed downloads are recorded.
export async function openPage(browser) {
  const page = await browser.newPage();
  const problems = { consoleErrors: [], pageErrors: [], failedUrls: [] };
  page.on('console', (message) => {
    if (message.type() === 'error') problems.consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => problems.pageErrors.push(error.message));
  page.on('response', (response) => {
    // Firefox asks for the site's icon on its own; that is no download of the page.
    if (response.status() >= 400 && new URL(response.url()).pathname !== '/favicon.ico') problems.failedUrls.push(response.url());
  });
  return { page, problems };
}

/// A page with one viewer <object> of width x height CSS pixels at its top-left corner, the classic
/// page script, and script run right after it (before the module has loaded).
export function viewerAtTopLeft(width, height, script) {
  return `<!doctype html>
<meta charset="utf-8">
<style>body { margin: 0 } #viewer { position: absolute; left: 0; top: 0; width: ${width}px; height: ${height}px; display: block }</style>
<object id="viewer" type="application/x-tamoviewerweb"></object>
<script src="tamoviewer.js"></script>
<script>
${script}</script>`;
}
