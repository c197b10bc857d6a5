// The viewer's WebAssembly: two builds of one module, the same methods, events and pictures.
// "threads" runs the resource processor on a worker thread and needs SharedArrayBuffer, so a
// cross-origin isolated page; "single" processes in short tasks between frames and runs in any
// page. Their files carry the build's content hash in their names (no cache pairs a glue script
// with another build's wasm); the package's build script fills in MODULE_FILES.
/* global TAMO_MODULE_FILES */

/// {threads: {js, wasm, worker, factory, integrity: {js, wasm}}, single: {...}}: file names in
/// the base folder, the glue script's factory name and Subresource Integrity hashes.
const MODULE_FILES = TAMO_MODULE_FILES;

// The smallest module with a shared memory: valid only where WebAssembly has threads.
const SHARED_MEMORY_MODULE = new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 5, 4, 1, 3, 1, 1]);

let base = null;

/// The address of the folder that holds the module files; relative addresses are read against the
/// page. Beside the page script by default (or its data-base-url); a bundled application sets it.
export function setBaseUrl(url) {
  const href = new URL(String(url), document.baseURI).href;
  base = href.endsWith('/') ? href : href + '/';
}

export function baseUrl() {
  return base || new URL('.', document.baseURI).href;
}

function hasWasmThreads() {
  try {
    return typeof SharedArrayBuffer === 'function' && WebAssembly.validate(SHARED_MEMORY_MODULE);
  } catch {
    return false;
  }
}

/// The builds to try, in order, and a line for the log when the page's isolation is of no use.
export function buildChoice() {
  const isolated = globalThis.crossOriginIsolated === true;
  if (!isolated) return { builds: ['single'], note: null };
  if (!hasWasmThreads()) {
    return { builds: ['single'], note: 'The page is cross-origin isolated, but this browser has no WebAssembly threads: the viewer runs without threads.' };
  }
  // Browsers start workers only from the page's own origin, and the threads are workers.
  if (new URL(baseUrl()).origin !== location.origin) {
    return { builds: ['single'], note: `The module files are on another origin (${new URL(baseUrl()).origin}), where threads cannot start: the viewer runs without threads.` };
  }
  return { builds: ['threads', 'single'], note: null };
}

// A failure to load one of the module's files, with its address for the page's "error" event.
const fileError = (message, url) => Object.assign(new Error(message), { url });

const scripts = new Map();
function loadScript(url, integrity) {
  if (!scripts.has(url)) {
    scripts.set(url, new Promise((resolve, reject) => {
      const script = document.createElement('script');
      if (integrity) {
        script.integrity = integrity;
        script.crossOrigin = 'anonymous';
      }
      script.src = url;
      script.onload = resolve;
      script.onerror = () => {
        scripts.delete(url);
        reject(fileError(`cannot load ${url}`, url));
      };
      document.head.appendChild(script);
    }));
  }
  return scripts.get(url);
}

// One compilation per build and page; every viewer instantiates it.
const compiled = new Map();
function compile(url, integrity) {
  if (!compiled.has(url)) {
    const response = fetch(url, { integrity: integrity || '', credentials: 'same-origin' }).then((r) => {
      if (!r.ok) throw fileError(`cannot load ${url}: HTTP ${r.status}`, url);
      return r;
    });
    const module = WebAssembly.compileStreaming(response).catch(async (error) => {
      // A server that sends another type than application/wasm: compiled from the bytes.
      if (!(error instanceof TypeError)) throw error;
      return WebAssembly.compile(await (await response).arrayBuffer());
    });
    module.catch(() => compiled.delete(url));
    compiled.set(url, module);
  }
  return compiled.get(url);
}

/// A module instance of build over canvas: {module, build}. options go to the module's factory.
export async function createModule(build, canvas, options) {
  const files = MODULE_FILES[build];
  const folder = baseUrl();
  const url = (name) => new URL(name, folder).href;
  const byOriginalName = { 'tamoweb.wasm': files.wasm, 'tamoweb.worker.js': files.worker };
  await loadScript(url(files.js), files.integrity.js);
  const factory = window[files.factory];
  if (typeof factory !== 'function') throw fileError(`${url(files.js)} did not define ${files.factory}`, url(files.js));
  let failed;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const module = factory({
    ...options,
    canvas,
    locateFile: (name) => url(byOriginalName[name] || name),
    mainScriptUrlOrBlob: url(files.js),
    instantiateWasm(imports, receive) {
      compile(url(files.wasm), files.integrity.wasm)
        .then((compiledModule) => WebAssembly.instantiate(compiledModule, imports)
          .then((instance) => receive(instance, compiledModule)))
        .catch((error) => failed(error));
      return {};
    },
  });
  return { module: await Promise.race([module, failure]), build };
}
