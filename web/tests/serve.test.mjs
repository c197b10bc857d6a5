// The static server of ./tamo serve: the headers the viewer needs, and nothing outside its folder.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startServer } from '../serve.mjs';

function get(port, urlPath, method = 'GET') {
  return new Promise((resolve, reject) => {
    // A raw path: the client must not tidy "..".
    const req = request({ host: '127.0.0.1', port, path: urlPath, method }, (res) => {
      let body = '';
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('the static server', () => {
  let scratch, server, port;

  before(async () => {
    scratch = mkdtempSync(path.join(tmpdir(), 'tamo-serve-'));
    const site = path.join(scratch, 'site');
    mkdirSync(path.join(site, 'sub'), { recursive: true });
    writeFileSync(path.join(site, 'index.html'), '<!doctype html>');
    writeFileSync(path.join(site, 'tamoweb.wasm'), 'wasm');
    writeFileSync(path.join(site, 'sub', 'a b.json'), '{}');
    writeFileSync(path.join(scratch, 'secret.txt'), 'secret');
    symlinkSync(path.join(scratch, 'secret.txt'), path.join(site, 'outside.txt'));
    server = await startServer(site, 0);
    port = server.address().port;
  });

  after(async () => {
    await new Promise((resolve) => server.close(resolve));
    rmSync(scratch, { recursive: true, force: true });
  });

  test('serves files cross-origin isolated, with their types', async () => {
    for (const [urlPath, type] of [['/', 'text/html; charset=utf-8'], ['/tamoweb.wasm', 'application/wasm'],
      ['/sub/a%20b.json?x=1', 'application/json']]) {
      const res = await get(port, urlPath);
      assert.equal(res.status, 200, urlPath);
      assert.equal(res.headers['content-type'], type, urlPath);
      assert.equal(res.headers['cross-origin-opener-policy'], 'same-origin');
      assert.equal(res.headers['cross-origin-embedder-policy'], 'require-corp');
      assert.equal(res.headers['cross-origin-resource-policy'], 'same-origin');
    }
  });

  test('serves nothing outside its folder and nothing but GET and HEAD', async () => {
    for (const urlPath of ['/../secret.txt', '/sub/../../secret.txt', '/%2e%2e/secret.txt', '/outside.txt',
      '/index.html%00', '/sub%5c..%5c..%5csecret.txt', '/%zz', '/missing']) {
      const res = await get(port, urlPath);
      assert.equal(res.status, 404, urlPath);
      assert.doesNotMatch(res.body, /secret/, urlPath);
    }
    assert.equal((await get(port, '/index.html', 'POST')).status, 405);
    const head = await get(port, '/index.html', 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body, '');
  });
});
