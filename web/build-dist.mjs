// The package a web site needs, written into one folder that is also an npm package:
//   node web/build-dist.mjs <out> --threads <build/wasm/web> --single <build/wasm-single/web>
// tamoviewer.js (classic script) and tamoviewer.mjs (ES module) with DOMPurify inside and their
// types; both WebAssembly builds under names that carry their content hash; manifest.json with
// every file's size and Subresource Integrity hash; package.json. Run by ./tamo dist.
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

const WEB = path.dirname(fileURLToPath(import.meta.url));
// Each build's files as Emscripten names them, and the factory its glue script defines.
const BUILDS = {
  threads: { factory: 'createTamoWebModule', files: { js: 'tamoweb.js', wasm: 'tamoweb.wasm', worker: 'tamoweb.worker.js' } },
  single: { factory: 'createTamoWebSingleModule', files: { js: 'tamoweb.js', wasm: 'tamoweb.wasm' } },
};

const integrity = (bytes) => 'sha384-' + createHash('sha384').update(bytes).digest('base64');

function parseArguments(argv) {
  const options = { out: null, threads: null, single: null };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--threads' || argv[i] === '--single') options[argv[i].slice(2)] = argv[++i];
    else options.out = argv[i];
  }
  if (!options.out || !options.threads || !options.single) {
    throw new Error('usage: build-dist.mjs <out> --threads <folder> --single <folder>');
  }
  return options;
}

// Copies one build's files under hashed names; answers what the page script needs to know of them.
function placeBuild(name, folder, out, manifest) {
  const { factory, files } = BUILDS[name];
  const contents = Object.fromEntries(Object.entries(files).map(([kind, file]) => [kind, readFileSync(path.join(folder, file))]));
  const hash = createHash('sha256');
  for (const bytes of Object.values(contents)) hash.update(bytes);
  const stamp = hash.digest('hex').slice(0, 12);
  const placed = { factory, integrity: {} };
  for (const [kind, bytes] of Object.entries(contents)) {
    const file = files[kind].replace(/^tamoweb/, `tamoweb-${name}.${stamp}`);
    writeFileSync(path.join(out, file), bytes);
    placed[kind] = file;
    placed.integrity[kind] = integrity(bytes);
  }
  manifest.modules[name] = { ...placed };
  return placed;
}

async function bundle(entry, file, format, moduleFiles, out) {
  await build({
    entryPoints: [path.join(WEB, 'src', entry)],
    outfile: path.join(out, file),
    bundle: true,
    format,
    target: ['es2020'],
    minify: true,
    sourcemap: 'linked',
    legalComments: 'eof',
    define: { TAMO_MODULE_FILES: JSON.stringify(moduleFiles) },
    logLevel: 'warning',
  });
}

export async function writeDist({ out, threads, single }) {
  const pkg = JSON.parse(readFileSync(path.join(WEB, 'package.json'), 'utf8'));
  rmSync(out, { recursive: true, force: true });
  mkdirSync(out, { recursive: true });
  const manifest = { name: pkg.name, version: pkg.version, modules: {}, files: {} };
  const moduleFiles = { threads: placeBuild('threads', threads, out, manifest), single: placeBuild('single', single, out, manifest) };
  await bundle('tamoviewer-classic.mjs', 'tamoviewer.js', 'iife', moduleFiles, out);
  await bundle('tamoviewer.mjs', 'tamoviewer.mjs', 'esm', moduleFiles, out);
  copyFileSync(path.join(WEB, 'tamoviewer.d.ts'), path.join(out, 'tamoviewer.d.ts'));
  copyFileSync(path.join(WEB, 'tamoviewer.d.mts'), path.join(out, 'tamoviewer.d.mts'));
  // npm takes package.json itself; the manifest lists it too.
  const files = readdirSync(out).sort();
  writeFileSync(path.join(out, 'package.json'), JSON.stringify({ ...pkg, files: [...files, 'manifest.json'] }, null, 2) + '\n');
  for (const file of readdirSync(out).sort()) {
    const bytes = readFileSync(path.join(out, file));
    manifest.files[file] = { bytes: bytes.length, integrity: integrity(bytes) };
  }
  writeFileSync(path.join(out, 'manifest.json'), JSON.stringify(manifest, null, 2) + '\n');
  return manifest;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  try {
    const manifest = await writeDist(parseArguments(process.argv.slice(2)));
    for (const [file, { bytes }] of Object.entries(manifest.files)) console.log(`${String(bytes).padStart(10)}  ${file}`);
  } catch (error) {
    console.error(`build-dist: ${error.message}`);
    process.exit(1);
  }
}
