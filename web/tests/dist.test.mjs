// The package ./tamo dist writes (build/dist, or TAMO_DIST): what npm pack puts in its tarball,
// the manifest's sizes and integrity hashes, module file names that change with their content.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';
import { DIST } from './browser.mjs';
const read = (name) => readFileSync(path.join(DIST, name));
const manifest = JSON.parse(read('manifest.json'));
const pkg = JSON.parse(read('package.json'));

describe('the package', () => {
  test('npm pack takes the page script in both forms, their types, both modules and the manifest', () => {
    const [packed] = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json', '--loglevel=error'], { cwd: DIST, encoding: 'utf8' }));
    const files = packed.files.map((f) => f.path).sort();
    const modules = Object.values(manifest.modules).flatMap((m) => [m.js, m.wasm, m.worker].filter(Boolean));
    for (const name of ['tamoviewer.js', 'tamoviewer.mjs', 'tamoviewer.d.ts', 'tamoviewer.d.mts', 'manifest.json', 'package.json', ...modules]) {
      assert.ok(files.includes(name), `${name} in ${files.join(', ')}`);
    }
  });

  test('every address of package.json names a file of the package', () => {
    const targets = (value) => (typeof value === 'string' ? [value] : Object.values(value).flatMap(targets));
    for (const target of [pkg.main, pkg.module, pkg.types, ...targets(pkg.exports)]) {
      assert.ok(readdirSync(DIST).includes(path.normalize(target)), target);
    }
  });

  test('the manifest gives every file\'s size and Subresource Integrity hash', () => {
    const listed = Object.keys(manifest.files).sort();
    assert.deepEqual(listed, readdirSync(DIST).filter((n) => n !== 'manifest.json').sort());
    for (const [name, { bytes, integrity }] of Object.entries(manifest.files)) {
      const content = read(name);
      assert.equal(bytes, content.length, name);
      assert.equal(integrity, 'sha384-' + createHash('sha384').update(content).digest('base64'), name);
    }
  });

  test('each module\'s files carry the hash of that build\'s content, and the builds differ', () => {
    const stamps = Object.entries(manifest.modules).map(([build, files]) => {
      const names = [files.js, files.wasm, files.worker].filter(Boolean);
      const hash = createHash('sha256');
      for (const name of names) hash.update(read(name));
      const stamp = hash.digest('hex').slice(0, 12);
      for (const name of names) assert.match(name, new RegExp(`^tamoweb-${build}\\.${stamp}\\.`));
      assert.equal(files.integrity.wasm, manifest.files[files.wasm].integrity);
      return stamp;
    });
    assert.deepEqual(Object.keys(manifest.modules).sort(), ['single', 'threads']);
    assert.notEqual(stamps[0], stamps[1]);
  });
});
