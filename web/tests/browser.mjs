// Headless Chromium (Debian's, never a downloaded one) against the demo site served by serve.mjs.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from '../serve.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = process.env.TAMO_WEB_SITE || path.join(ROOT, 'build/web-site');

// WebGL through SwiftShader, without the network and first-run chatter.
const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--enable-unsafe-swiftshader',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];

export async function startBrowser(site = SITE) {
  const server = await startServer(site, 0);
  const profile = mkdtempSync(path.join(tmpdir(), 'tamo-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.TAMO_CHROMIUM || '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 720 },
  });
  return {
    context,
    url: (page) => `http://127.0.0.1:${server.address().port}/${page}`,
    async close() {
      await context.close();
      await new Promise((resolve) => server.close(resolve));
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// A new page whose console errors, uncaught exceptions and failed downloads are recorded.
export async function openPage(browser) {
  const page = await browser.context.newPage();
  const problems = { consoleErrors: [], pageErrors: [], failedUrls: [] };
  page.on('console', (message) => {
    if (message.type() === 'error') problems.consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => problems.pageErrors.push(error.message));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.failedUrls.push(response.url());
  });
  return { page, problems };
}
