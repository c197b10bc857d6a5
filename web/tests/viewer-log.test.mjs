// Two viewers on one page, each with its own "onlog": each element hears its own viewer only,
// whichever of them loads first or reports last.
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ENGINES, SITE, openPage, startBrowser } from './browser.mjs';

// The first viewer's folder has no "scenario.json"; the second one's is of a version the viewer
// does not read. Their messages differ, so a message reaching the wrong element shows.
const MISSING = 'scenarios/log-missing/';
const INCOMPATIBLE = 'scenarios/log-incompatible/';
const FIRST_MESSAGES = [[1, "Failed to access resource 'scenario.json'."]];
const SECOND_MESSAGES = [
  [1, 'Incompatible scenario version encountered.'],
  [1, 'Failed to parse scenario description.'],
];

const PAGE = `<!doctype html>
<meta charset="utf-8">
<style>body { margin: 0 } object { display: block; width: 320px; height: 200px }</style>
<object id="first" type="application/x-tamoviewerweb"></object>
<object id="second" type="application/x-tamoviewerweb"></object>
<script src="tamoviewer.js"></script>
<script>
  window.logs = { first: [], second: [] };
  for (const id of ['first', 'second']) {
    document.getElementById(id).onlog = (level, message) => window.logs[id].push([level, message]);
  }
  document.getElementById('first').loadRemoteScenario('${MISSING}');
  document.getElementById('second').loadRemoteScenario('${INCOMPATIBLE}');
</script>`;

for (const engine of ENGINES) describe(`two viewers on one page (${engine})`, () => {
  let browser, page;

  before(async () => {
    writeFileSync(path.join(SITE, 'viewer-log.html'), PAGE);
    rmSync(path.join(SITE, MISSING), { recursive: true, force: true });
    mkdirSync(path.join(SITE, MISSING), { recursive: true });
    mkdirSync(path.join(SITE, INCOMPATIBLE), { recursive: true });
    writeFileSync(path.join(SITE, INCOMPATIBLE, 'scenario.json'), '{"version": 3}');
    browser = await startBrowser(engine);
    ({ page } = await openPage(browser));
    await page.goto(browser.url('viewer-log.html'));
  });

  after(async () => {
    await browser?.close();
  });

  test('each element receives its own viewer\'s messages and no other', { timeout: 120000 }, async () => {
    await page.waitForFunction(
      ([first, second]) => window.logs.first.length >= first && window.logs.second.length >= second,
      [FIRST_MESSAGES.length, SECOND_MESSAGES.length], { timeout: 100000 });
    // Time for a message that went astray to arrive as well.
    await page.waitForTimeout(1000);
    const logs = await page.evaluate(() => window.logs);
    assert.deepEqual(logs.first, FIRST_MESSAGES);
    assert.deepEqual(logs.second, SECOND_MESSAGES);
  });
});
