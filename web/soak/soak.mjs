// The soak in headless Chromium: the demo page loads, flies through and replaces scenarios over
// and over (the sample city and whatever scenario folders are named), and after every round prints
// the renderer's resident memory and the page's JavaScript heap, like the native soak. Exits 1
// when the floor of the figures grows after warm-up or the page reports an error.
// Usage: TAMO_WEB_SITE=<site> node web/soak/soak.mjs [rounds] [scenario address...]
import { readFileSync, readdirSync } from 'node:fs';
import { startBrowser, openPage } from '../tests/browser.mjs';

const rounds = Number(process.argv[2] || 10);
const scenarios = process.argv.length > 3 ? process.argv.slice(3) : ['scenarios/demo/'];
const WARM_UP = 2;
const MAX_GROWTH_PERCENT = 10;

// Resident memory of Chromium's renderer processes started by this run (descendants of this Node
// process: other runs may have their own browsers), from /proc.
function rendererResident() {
  const parentOf = new Map();
  const pids = readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  for (const pid of pids) {
    try {
      // The parent is the fourth field, after the name in parentheses (which may hold spaces).
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      parentOf.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch {
      // The process ended meanwhile.
    }
  }
  const ours = (pid) => {
    for (let p = pid, depth = 0; p && p !== '0' && depth < 16; p = parentOf.get(p), ++depth)
      if (p === String(process.pid)) return true;
    return false;
  };
  let bytes = 0;
  for (const pid of pids) {
    try {
      if (!ours(pid) || !readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) bytes += Number(rss[1]) * 1024;
    } catch {
      // The process ended meanwhile.
    }
  }
  return bytes;
}

const mib = (bytes) => (bytes / (1024 * 1024)).toFixed(1).padStart(7);

async function main() {
  const browser = await startBrowser();
  const { page, problems } = await openPage(browser);
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.addInitScript(() => {
    window.soakLoads = 0;
    window.soakLog = [];
    document.addEventListener('DOMContentLoaded', () => {
      const viewer = document.getElementById('viewer');
      viewer.addEventListener('scenarioloaded', () => { window.soakLoads += 1; });
      viewer.addEventListener('log', (event) => window.soakLog.push(String(event.detail?.message ?? event.detail)));
    });
  });
  await page.goto(browser.url('index.html'));
  await page.waitForFunction(() => window.soakLoads > 0, null, { timeout: 60000 });

  const figures = [];
  for (let round = 1; round <= rounds; ++round) {
    const start = Date.now();
    for (const address of scenarios) {
      const before = await page.evaluate(() => window.soakLoads);
      await page.evaluate((a) => document.getElementById('viewer').loadRemoteScenario(a), address);
      // A scenario that is refused may never report itself loaded: the flight starts anyway.
      await page.waitForFunction((n) => window.soakLoads > n, before, { timeout: 20000 }).catch(() => {});
      // A short flight: orbit by dragging, then zoom in and out.
      await page.mouse.move(640, 360);
      await page.mouse.down();
      for (let step = 1; step <= 10; ++step) await page.mouse.move(640 + 30 * step, 360 + 5 * step);
      await page.mouse.up();
      await page.mouse.wheel(0, -400);
      await page.waitForTimeout(300);
      await page.mouse.wheel(0, 400);
      await page.waitForTimeout(300);
    }
    const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const resident = rendererResident();
    const heap = metrics.JSHeapUsedSize;
    figures.push({ resident, heap });
    console.log(`round ${String(round).padStart(3)} (${((Date.now() - start) / 1000).toFixed(1)} s): ` +
      `renderer resident ${mib(resident)} MiB, JS heap ${mib(heap)} MiB, log messages ${await page.evaluate(() => window.soakLog.length)}`);
  }

  const messages = [...new Set(await page.evaluate(() => window.soakLog))];
  console.log(`distinct log messages: ${messages.length}`);
  for (const message of messages.slice(0, 20)) console.log(`  ${message.trim().slice(0, 160)}`);
  let ok = problems.pageErrors.length === 0;
  if (!ok) console.log(`page errors: ${problems.pageErrors.join('; ')}`);
  const judged = figures.slice(WARM_UP);
  const span = Math.min(3, Math.floor(judged.length / 2));
  if (span > 0) {
    for (const what of ['resident', 'heap']) {
      const low = (list) => Math.min(...list.map((f) => f[what]));
      const before = low(judged.slice(0, span));
      const after = low(judged.slice(-span));
      const growth = (100 * (after - before)) / before;
      const flat = after <= before * (1 + MAX_GROWTH_PERCENT / 100) + 8 * 1024 * 1024;
      console.log(`${what} after warm-up: ${mib(before)} -> ${mib(after)} MiB (${growth.toFixed(1)} %): ${flat ? 'flat' : 'GROWING'}`);
      ok &&= flat;
    }
  } else {
    console.log('too few rounds after warm-up to judge the figures');
  }
  await browser.close();
  process.exitCode = ok ? 0 : 1;
}

await main();
