// The static server of ./tamo serve: the headers the viewer needs, and nothing outside its folder.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startServer } from '../serve.mjs';

function get(port, urlPath, method = 'GET', headers = {}) {
  return new Promise((resolve, reject) => {
    // A raw path: the client must not tidy "..".
    const req = request({ host: '127.0.0.1', port, path: urlPath, method, headers }, (res) => {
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
    writeFileSync(path.join(site, 'digits.txt'), '0123456789');
    mkdirSync(path.join(site, '.git'));
    writeFileSync(path.join(site, '.git', 'config'), 'secret');
    writeFileSync(path.join(site, '.env'), 'secret');
    writeFileSync(path.join(site, 'sub', '.hidden'), 'secret');
    symlinkSync(path.join(site, '.env'), path.join(site, 'env-link.txt'));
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
      '/index.html%00', '/sub%5c..%5c..%5csecret.txt', '/%zz', '/missing',
      '/.git/config', '/.env', '/sub/.hidden', '/%2egit/config', '/sub/../.env', '/env-link.txt']) {
      const res = await get(port, urlPath);
      assert.equal(res.status, 404, urlPath);
      assert.doesNotMatch(res.body, /secret/, urlPath);
    }
    assert.equal((await get(port, '/index.html', 'POST')).status, 405);
    const head = await get(port, '/index.html', 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body, '');
  });

  test('answers only requests for this machine, always with nosniff', async () => {
    for (const [host, status] of [[`127.0.0.1:${port}`, 200], [`localhost:${port}`, 200], ['LOCALHOST', 200],
      ['evil.example', 403], [`evil.example:${port}`, 403], ['127.0.0.1:1', 403],
      [`127.0.0.1.evil.example:${port}`, 403]]) {
      const res = await get(port, '/digits.txt', 'GET', { host });
      assert.equal(res.status, status, host);
      assert.equal(res.headers['x-content-type-options'], 'nosniff', host);
    }
    // No Host at all (HTTP/1.0).
    const reply = await new Promise((resolve, reject) => {
      const socket = connect(port, '127.0.0.1', () => socket.end('GET /digits.txt HTTP/1.0\r\n\r\n'));
      let text = '';
      socket.on('data', (chunk) => { text += chunk; });
      socket.on('end', () => resolve(text));
      socket.on('error', reject);
    });
    assert.match(reply, /^HTTP\/1\.1 403 /);
  });

  test('answers a byte range with 206, an impossible one with 416', async () => {
    for (const [range, status, body, contentRange] of [
      ['bytes=2-4', 206, '234', 'bytes 2-4/10'], ['bytes=7-', 206, '789', 'bytes 7-9/10'],
      ['bytes=-3', 206, '789', 'bytes 7-9/10'], ['bytes=5-99', 206, '56789', 'bytes 5-9/10'],
      ['bytes=10-', 416, '', 'bytes */10'], ['bytes=0-1,4-5', 200, '0123456789', undefined],
      ['pages=1-2', 200, '0123456789', undefined]]) {
      const res = await get(port, '/digits.txt', 'GET', { range });
      assert.equal(res.status, status, range);
      assert.equal(res.body, body, range);
      assert.equal(res.headers['content-range'], contentRange, range);
    }
  });

  test('serves when the checkout\'s path has spaces and non-ASCII characters', async () => {
    const web = path.join(scratch, 'check out ü', 'web');
    mkdirSync(web, { recursive: true });
    copyFileSync(fileURLToPath(new URL('../serve.mjs', import.meta.url)), path.join(web, 'serve.mjs'));
    const child = spawn(process.execPath, [path.join(web, 'serve.mjs'), path.join(scratch, 'site'), '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      const address = await new Promise((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (chunk) => {
          out += chunk;
          const found = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
          if (found) resolve(Number(found[1]));
        });
        child.on('exit', (code) => reject(new Error(`the server exited with ${code} without serving`)));
      });
      assert.equal((await get(address, '/digits.txt')).body, '0123456789');
    } finally {
      child.kill();
    }
  });
});
