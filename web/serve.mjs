// The static server of ./tamo serve: one folder on 127.0.0.1, cross-origin isolated by default (the
// viewer's build with threads needs SharedArrayBuffer) or plain as most static hosts are (--plain:
// the viewer runs its build without threads), .wasm as application/wasm. --cors lets pages of
// other origins fetch its files (module files or scenarios on a host of their own). Only files inside the folder are
// served, never a dotfile or anything in a dot-folder (.git, .env); nothing is listed. Requests
// must name this machine as their Host (a page of another site whose name was made to point here,
// DNS rebinding, is refused). Ranges of a file are answered with 206.
//   node web/serve.mjs <folder> [--port N] [--plain] [--cors]   (port 0: any free port; the address is printed)
import { createServer } from 'node:http';
import { createReadStream, realpathSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};

export const ISOLATION_HEADERS = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

const isDotName = (segment) => segment.startsWith('.');

/// The file under root that the URL path names, or null when it names none (or leaves root).
export function resolveFile(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split(/[?#]/)[0]);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  // "..", ".git", ".env": a dot at the start of any segment is never served.
  if (decoded.split('/').some(isDotName)) return null;
  let file = path.join(root, path.normalize('/' + decoded));
  try {
    if (statSync(file).isDirectory()) file = path.join(file, 'index.html');
    // Through links too: the real file must lie inside the real root, and not in a dot-folder.
    const real = realpathSync(file);
    if (real !== root && !real.startsWith(root + path.sep)) return null;
    if (path.relative(root, real).split(path.sep).some(isDotName)) return null;
    return statSync(real).isFile() ? real : null;
  } catch {
    return null;
  }
}

/// The names a request may give as its Host: the bound address, localhost and 127.0.0.1, with the
/// server's port or none.
export function hostAllowed(hostHeader, address, port) {
  const match = /^(\[[^\]]*\]|[^:]*)(?::(\d+))?$/.exec(String(hostHeader || ''));
  if (!match) return false;
  const [, name, hostPort] = match;
  if (hostPort !== undefined && Number(hostPort) !== port) return false;
  const bound = address.includes(':') ? `[${address}]` : address;
  return [bound, 'localhost', '127.0.0.1'].includes(name.toLowerCase());
}

/// The one byte range that a Range header asks of a file of size bytes: {start, end} (inclusive),
/// 'unsatisfiable', or null to send the whole file (no header, or one this server does not serve,
/// such as several ranges).
export function byteRange(header, size) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(String(header || '').trim());
  if (!match || (match[1] === '' && match[2] === '')) return null;
  let start, end;
  if (match[1] === '') {
    // The last n bytes.
    const suffix = Number(match[2]);
    if (suffix === 0) return 'unsatisfiable';
    start = Math.max(size - suffix, 0);
    end = size - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
    if (match[2] !== '' && Number(match[2]) < start) return null;
  }
  return start >= size ? 'unsatisfiable' : { start, end };
}

// Files anyone's page may fetch and embed, also from a cross-origin isolated page.
export const CORS_HEADERS = {
  'Access-Control-Allow-Origin': '*',
  'Cross-Origin-Resource-Policy': 'cross-origin',
};

export function startServer(folder, port = 8080, { isolation = true, cors = false } = {}) {
  const root = realpathSync(folder);
  const server = createServer((req, res) => {
    const headers = { ...(isolation ? ISOLATION_HEADERS : {}), ...(cors ? CORS_HEADERS : {}),
      'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
    const bound = server.address();
    if (!hostAllowed(req.headers.host, bound.address, bound.port)) {
      res.writeHead(403, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' }).end('unknown host\n');
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { ...headers, Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = resolveFile(root, req.url || '/');
    if (!file) {
      res.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' }).end('not found\n');
      return;
    }
    const type = TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
    const size = statSync(file).size;
    const range = byteRange(req.headers.range, size);
    Object.assign(headers, { 'Content-Type': type, 'Accept-Ranges': 'bytes' });
    if (range === 'unsatisfiable') {
      res.writeHead(416, { ...headers, 'Content-Range': `bytes */${size}` }).end();
      return;
    }
    if (range) {
      res.writeHead(206, { ...headers, 'Content-Range': `bytes ${range.start}-${range.end}/${size}`,
        'Content-Length': range.end - range.start + 1 });
    } else {
      res.writeHead(200, { ...headers, 'Content-Length': size });
    }
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    createReadStream(file, range || {}).on('error', () => res.destroy()).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

// Run as a program (not imported). Compared as file paths: the module's URL percent-encodes
// spaces and non-ASCII characters, which a plain string comparison with argv missed, so that the
// server exited at once without serving from such a folder.
function isMain() {
  try {
    return process.argv[1] !== undefined && realpathSync(process.argv[1]) === fileURLToPath(import.meta.url);
  } catch {
    return false;
  }
}

if (isMain()) {
  const args = process.argv.slice(2);
  let folder = null;
  let port = 8080;
  const options = { isolation: true, cors: false };
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') port = Number(args[++i]);
    else if (args[i] === '--plain') options.isolation = false;
    else if (args[i] === '--cors') options.cors = true;
    else folder = args[i];
  }
  if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: serve.mjs <folder> [--port N] [--plain] [--cors]');
    process.exit(2);
  }
  startServer(folder, port, options).then(
    (server) => console.log(`serving ${path.resolve(folder)} at http://127.0.0.1:${server.address().port}/` +
      (options.isolation ? ' (cross-origin isolated)' : ' (plain: no isolation headers)')),
    (error) => {
      console.error(`cannot serve on port ${port}: ${error.message}`);
      process.exit(1);
    });
}
