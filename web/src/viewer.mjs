// One viewer: the element's methods and events over a module instance, its input and downloads.
//
// The page calls the viewer on the element itself, synchronously, as it would call a plug-in
// (element.loadRemoteScenario('scenarios/demo/'); element.getLayerCount(); element.version) and
// listens to "scenarioloaded", "log", "loadprogress" and "viewcomplete" (DOM events whose detail
// carries the arguments, or the on...(...) properties). Before the module has loaded, actions are
// queued and questions answer their neutral values (BEFORE_LOAD); element.viewerReady settles
// when it has loaded. The application interface beside it (camera, flights, picking, credits,
// promises of loads) is in viewer-app.mjs. docs/page-api.md describes it all.
//
// The module's entry API (embind), the same in both builds: the factory (modules.mjs) gives a
// module whose WebViewer(page, width, height) is one viewer drawing on the canvas, with
// methodNames(), propertyNames(), methods() -> [{name, kind, neutral}], invoke(name, args) and
// getProperty(name) -> {value} or {error}, mouseDown/mouseUp/mouseDblClick(x, y, button),
// mouseMove(x, y), wheel(x, y, dx, dy), keyDown/keyUp(code, keyCode), resize(w, h),
// setPixelRatio(r), refresh(), redraw(), cameraView(), latLonToScene(lat, lon) and
// sceneToLatLon(x, y) -> [a, b] or null, completeDownload(id, ok, bytes), graphicsReady(),
// getCamera(), flyTo(lat, lon, height, heading, pitch, duration), heightAt(lat, lon), pickAt(x, y),
// play(index), pause(), credits() (see viewer-app.mjs) and delete(). page is the
// object made by pageSide(): requestFrame(), evaluate(script), fetch(id, url), fire(name, args),
// showMessage(text); none of them may throw into the module. fire's arguments are booleans,
// numbers, strings and nulls: a click's "onpick" comes as [classId, featureId, layer, lat, lon,
// height, x, y], nulls for what was not hit.
import { Credits } from './credits.mjs';
import { buildChoice, createModule } from './modules.mjs';
import { Overlay } from './overlay.mjs';
import { adoptViewerStyles } from './styles.mjs';
import { safely, toModuleArg } from './values.mjs';

// The page interface before the module has loaded, so that the element answers at once: each
// method with its kind and, for a question, its answer while there is nothing to ask. The module
// is the source of truth once loaded (WebViewer.methods()); the browser tests compare the two.
const BEFORE_LOAD = [
  ['setCameraPos', 'action'], ['setLookAt', 'action'], ['rotateCamera', 'action'], ['resetCamera', 'action'],
  ['loadLocalScenario', 'action'], ['loadRemoteScenario', 'action'], ['runningRequests', 'question', 0],
  ['getLayerCount', 'question', 0], ['getLayerName', 'question', ''], ['getLayerVisibility', 'question', false],
  ['setLayerVisibility', 'action'], ['getNumberOfTilesToDraw', 'question', 9],
  ['getDefaultNumberOfTilesToDraw', 'question', 9], ['setNumberOfTilesToDraw', 'action'],
  ['getSequenceCount', 'question', 0], ['getSequencePreviewPath', 'question', ''],
  ['getSequenceLabel', 'question', ''], ['getSequenceDuration', 'question', 0], ['playSequence', 'action'],
  ['playingSequence', 'question', -1], ['timeInCurrentSequence', 'question', 0],
  ['setTimeInCurrentSequence', 'action'], ['toggleBackfaces', 'action'], ['getDrawWatermarks', 'question', false],
  ['setDrawWatermarks', 'action'], ['canUpdateWatermarkSettings', 'question', false], ['onMouseWheel', 'action'],
  ['setDrawBackground', 'action'], ['requestBinaryResource', 'action'],
].map(([name, kind, neutral]) => Object.freeze(kind === 'question' ? { name, kind, neutral } : { name, kind }));
const VERSION_BEFORE_LOAD = '1.0.0';
// The events' detail, from the arguments the module fires them with.
const EVENT_DETAIL = {
  log: (args) => ({ level: args[0], message: args[1] }),
  loadprogress: (args) => ({ outstanding: args[0], completed: args[1] }),
  viewcomplete: () => ({}),
};
const SCENARIO_LOADS = new Set(['loadLocalScenario', 'loadRemoteScenario']);
// Downloads: the largest file and the longest wait for the next bytes, unless the element's
// data-max-download-bytes and data-download-stall-seconds say otherwise.
const MAX_DOWNLOAD_BYTES = 256 * 1024 * 1024;
const DOWNLOAD_STALL_SECONDS = 30;
// DOM buttons (0 left, 1 middle, 2 right) as the plug-in numbers them (0 left, 1 right, 2 middle).
const PLUGIN_BUTTON = { 0: 0, 1: 2, 2: 1 };
export const WHEEL_NOTCH = 120;
// Pixels per wheel notch as browsers report them (deltaMode 0); lines per notch (deltaMode 1).
const PIXELS_PER_NOTCH = 100;
const LINES_PER_NOTCH = 3;

export class Viewer {
  // The element answers at once; its area joins it and the module starts with attach(), at once
  // unless attachLater (a custom element, which may gain children only once it is connected).
  // autoplay: whether scenarios play the sequence they mark for auto-play (the <object> form
  // always; <tamo-viewer> as its attribute says, through setAutoplay).
  constructor(element, { attachLater = false, autoplay = true } = {}) {
    this.element = element;
    this.autoplay = autoplay;
    this.native = null;
    this.module = null;
    this.queued = [];
    this.framePending = false;
    this.dragging = false;
    this.destroyed = false;
    this.attached = false;
    this.downloads = new Map();
    this.makeArea();
    this.defineElementApi();
    this.listen();
    element.viewerReady = new Promise((resolve, reject) => { this.settleReady = { resolve, reject }; });
    // The failure is shown in the element and on the console already.
    element.viewerReady.catch(() => {});
    if (!attachLater) this.attach();
  }

  /// Takes effect from the next load on.
  setAutoplay(on) {
    this.autoplay = Boolean(on);
    if (this.native) this.native.setAutoplay(this.autoplay);
  }

  attach() {
    if (this.attached || this.destroyed) return;
    this.attached = true;
    this.placeArea();
    this.start().then(this.settleReady.resolve, this.settleReady.reject);
  }

  makeArea() {
    const area = document.createElement('div');
    area.className = 'tamoviewer-area';
    area.tabIndex = 0;
    const canvas = document.createElement('canvas');
    canvas.className = 'tamoviewer-canvas';
    const overlay = new Overlay(this.element);
    const message = document.createElement('div');
    message.className = 'tamoviewer-message';
    const credits = new Credits();
    area.append(canvas, overlay.host, credits.box, message);
    Object.assign(this, { area, canvas, overlay, message, credits });
  }

  // Whether a pointer event happened on content of the area that takes it for itself: an
  // annotation, a credit.
  holdsContent(event) {
    return this.overlay.holds(event) || this.credits.holds(event);
  }

  placeArea() {
    const element = this.element;
    const area = this.area;
    adoptViewerStyles(element);

    // Browsers render an <object> they cannot show through its children: the area lives inside
    // it. An <embed> has none: the area takes its place beside it.
    let box = element;
    if (element.tagName === 'EMBED') {
      box = document.createElement('span');
      box.className = 'tamoviewer-embed';
      for (const name of Array.from(element.style)) {
        box.style.setProperty(name, element.style.getPropertyValue(name), element.style.getPropertyPriority(name));
      }
      element.after(box);
      element.classList.add('tamoviewer-replaced');
    }
    for (const side of ['width', 'height']) {
      const attribute = element.getAttribute(side);
      if (attribute && !element.style[side] && !box.style[side]) {
        box.style.setProperty(side, /^\d+(\.\d+)?$/.test(attribute) ? `${attribute}px` : attribute);
      }
    }
    const style = getComputedStyle(box);
    if (style.display === 'inline' || style.display === 'contents') box.classList.add('tamoviewer-inline-box');
    if (style.position === 'static') box.classList.add('tamoviewer-positioned');
    box.appendChild(area);
    this.box = box;
  }

  size() {
    return [Math.max(0, Math.round(this.area.clientWidth)), Math.max(0, Math.round(this.area.clientHeight))];
  }

  defineElementApi() {
    const element = this.element;
    this.defineMethods(BEFORE_LOAD);
    Object.defineProperty(element, 'version', { configurable: true, get: () => this.property('version') });
    // Which module runs the viewer: "threads", "single", or null before it has started.
    Object.defineProperty(element, 'viewerBuild', { configurable: true, get: () => this.build || null });
    element.mountLocalFiles = (path, files) => this.mountLocalFiles(path, files);
    element.latLonToScene = (lat, lon) => this.convert('latLonToScene', lat, lon, 'x', 'y');
    element.sceneToLatLon = (x, y) => this.convert('sceneToLatLon', x, y, 'lat', 'lon');
    this.definePageExtras();
    this.defineApplicationApi();
  }

  // Methods as [{name, kind, neutral}]: from the table above, then from the module.
  defineMethods(methods) {
    this.methods = new Map(methods.map((method) => [method.name, Object.freeze({ ...method })]));
    Object.defineProperty(this.element, 'viewerMethods', {
      configurable: true, get: () => Array.from(this.methods.values()),
    });
    for (const name of this.methods.keys()) this.element[name] = (...args) => this.call(name, args);
  }

  // A released viewer refuses every call, as a plug-in that has gone did.
  ensureAlive() {
    if (this.destroyed) throw new Error('The plugin is invalid');
  }

  // A call of the page. A load ends what the page awaited of the scenario shown at once, also
  // while the call itself waits for the module.
  call(name, args) {
    this.ensureAlive();
    if (SCENARIO_LOADS.has(name)) this.scenarioReplaced();
    const method = this.methods.get(name);
    if (!this.native) {
      // Actions wait for the module; questions answer what they would with nothing loaded.
      if (method && method.kind === 'question') return method.neutral;
      this.queued.push([name, args]);
      return undefined;
    }
    return this.perform(name, args);
  }

  // The module carries out a call, now or from the queue.
  perform(name, args) {
    if (SCENARIO_LOADS.has(name)) {
      this.replaceScenario(name, args[0]);
      this.lastLoad = [name, args];
    }
    const result = this.native.invoke(name, args.map(toModuleArg));
    if (result.error !== undefined) throw new Error(result.error);
    return result.value === null ? undefined : result.value;
  }

  // A conversion through the loaded scenario's coordinate system, answered as {first, second};
  // null while there is no viewer, no scenario or no UTM coordinate system.
  convert(name, a, b, first, second) {
    this.ensureAlive();
    if (!this.native || typeof a !== 'number' || typeof b !== 'number') return null;
    const pair = this.native[name](a, b);
    return pair ? { [first]: pair[0], [second]: pair[1] } : null;
  }

  property(name) {
    if (!this.native) return name === 'version' ? VERSION_BEFORE_LOAD : undefined;
    const result = this.native.getProperty(name);
    if (result.error !== undefined) throw new Error(result.error);
    return result.value;
  }

  async start() {
    // An application that has just imported the page script may still name the module files'
    // folder (setBaseUrl) in the same task.
    await null;
    try {
      const { builds, note } = buildChoice();
      const notes = note ? [note] : [];
      const options = {
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        // data-antialias="on" or "off" forces multisampling either way; by default the module
        // leaves it off on software renderers and slow machines.
        tamoAntialias: this.element.getAttribute('data-antialias') || '',
      };
      let started = null;
      for (const [i, build] of builds.entries()) {
        try {
          started = await createModule(build, this.canvas, options);
          break;
        } catch (error) {
          if (i + 1 === builds.length) throw error;
          notes.push(`The viewer's module with threads did not start (${error.message}): the viewer runs without threads.`);
        }
      }
      this.module = started.module;
      this.build = started.build;
      if (this.destroyed) return;
      for (const text of notes) this.note(text);
      const [width, height] = this.size();
      this.native = new this.module.WebViewer(this.pageSide(), width, height);
      this.native.setAutoplay(this.autoplay);
      this.defineMethods(this.native.methods());
      this.followPixelRatio();
      for (const [name, args] of this.queued.splice(0)) safely(name, () => this.perform(name, args));
      this.observeSize();
      if (!this.native.graphicsReady()) this.reportNoGraphics();
    } catch (error) {
      this.message.textContent = error.message;
      console.error(`tamoviewer: ${error.message}`);
      this.reportStartFailure(error);
      throw error;
    }
  }

  // One line for the page's log: the console and the element's "log" event. Told once the module
  // has loaded, when the page's scripts after the element have added their listeners.
  note(text) {
    console.warn(`tamoviewer: ${text}`);
    safely('onlog', () => this.fire('onlog', [2, text]));
  }

  pageSide() {
    return {
      requestFrame: () => this.requestFrame(),
      evaluate: (script) => safely('overlay statements', () => this.overlay.run(script)),
      fetch: (id, url) => this.download(id, url),
      fire: (name, args) => safely(name, () => this.fire(name, args)),
      showMessage: (text) => { this.message.textContent = text; },
    };
  }

  requestFrame() {
    if (this.framePending) return;
    this.framePending = true;
    requestAnimationFrame(() => {
      this.framePending = false;
      if (this.followDensity) this.followDensity();
      if (this.native && !this.contextLost) this.native.refresh();
    });
  }

  // The files of the scenario being replaced are of no use any more.
  replaceScenario(name, address) {
    this.abortDownloads();
    let origin = null;
    try {
      if (name === 'loadRemoteScenario') origin = new URL(String(address), document.baseURI).origin;
    } catch {
      origin = null;
    }
    this.overlay.scenarioOrigin = origin;
  }

  abortDownloads() {
    for (const stop of this.downloads.values()) stop();
    this.downloads.clear();
  }

  elementNumber(attribute, fallback) {
    const value = Number(this.element.getAttribute(attribute));
    return this.element.hasAttribute(attribute) && Number.isFinite(value) && value > 0 ? value : fallback;
  }

  reportDownload(text) {
    console.warn(`tamoviewer: ${text}`);
    safely('onlog', () => this.fire('onlog', [1, text]));
  }

  // Ends with completeDownload, whatever happens: the body; a failure (quietly for an HTTP
  // error, which the viewer reports itself); a stop with a message when the file exceeds the
  // size limit or no bytes arrive for a while; a quiet stop when the scenario is replaced.
  download(id, url) {
    let target;
    try {
      target = new URL(url, document.baseURI);
    } catch {
      target = null;
    }
    let finished = false;
    const finish = (ok, bytes) => {
      if (finished) return;
      finished = true;
      this.downloads.delete(id);
      if (this.native) this.native.completeDownload(id, ok, bytes);
    };
    if (!target || !/^https?:$/.test(target.protocol)) {
      this.reportDownload(`Download refused: ${String(url).slice(0, 300)} is not an http(s) address.`);
      // Later, never from within the request itself.
      setTimeout(() => finish(false, null), 0);
      return;
    }
    const limit = this.elementNumber('data-max-download-bytes', MAX_DOWNLOAD_BYTES);
    const stallSeconds = this.elementNumber('data-download-stall-seconds', DOWNLOAD_STALL_SECONDS);
    const controller = new AbortController();
    let problem = null;
    const stop = (text) => {
      problem = text;
      controller.abort();
    };
    let stallTimer = 0;
    const waitForBytes = () => {
      clearTimeout(stallTimer);
      stallTimer = setTimeout(() => stop(`Download stopped: no data from ${target.href} for ${stallSeconds} seconds.`),
        stallSeconds * 1000);
    };
    const tooLarge = `Download stopped: ${target.href} is larger than ${limit} bytes.`;
    this.downloads.set(id, () => stop(null));
    waitForBytes();
    fetch(target, { credentials: 'same-origin', signal: controller.signal })
      .then(async (response) => {
        if (!response.ok) throw new Error(`HTTP ${response.status}`);
        if (Number(response.headers.get('Content-Length')) > limit) {
          stop(tooLarge);
          throw new Error(tooLarge);
        }
        const reader = response.body.getReader();
        const chunks = [];
        let size = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          waitForBytes();
          size += value.length;
          if (size > limit) {
            stop(tooLarge);
            throw new Error(tooLarge);
          }
          chunks.push(value);
        }
        const body = new Uint8Array(size);
        let at = 0;
        for (const chunk of chunks.splice(0)) {
          body.set(chunk, at);
          at += chunk.length;
        }
        return body;
      })
      .then((body) => finish(true, body), () => {
        if (problem) this.reportDownload(problem);
        finish(false, null);
      })
      .finally(() => clearTimeout(stallTimer));
  }

  fire(name, args) {
    if (this.applicationEvent(name, args)) return;
    const type = name.replace(/^on/, '');
    if (type === 'scenarioloaded') this.scenarioLoaded();
    const handler = this.element[name];
    if (typeof handler === 'function') safely(name, () => handler.apply(this.element, args));
    const detail = EVENT_DETAIL[type] ? EVENT_DETAIL[type](args) : { args };
    this.element.dispatchEvent(new CustomEvent(type, { detail }));
  }

  observeSize() {
    this.resizeObserver = new ResizeObserver(() => {
      if (!this.native) return;
      const [width, height] = this.size();
      this.native.resize(width, height);
    });
    this.resizeObserver.observe(this.area);
  }

  position(event) {
    const rect = this.canvas.getBoundingClientRect();
    return [Math.round(event.clientX - rect.left), Math.round(event.clientY - rect.top)];
  }

  listen() {
    const area = this.area;
    area.addEventListener('contextmenu', (event) => event.preventDefault());
    area.addEventListener('pointerdown', (event) => {
      if (this.ownsPointer(event)) return;
      const button = PLUGIN_BUTTON[event.button];
      area.focus({ preventScroll: true });
      if (!this.native || button === undefined) return;
      event.preventDefault();
      area.setPointerCapture(event.pointerId);
      this.dragging = true;
      this.native.mouseDown(...this.position(event), button);
    });
    area.addEventListener('pointermove', (event) => {
      if (this.ownsPointer(event)) return;
      if (this.native && this.dragging) this.native.mouseMove(...this.position(event));
    });
    const release = (event) => {
      if (this.ownsPointer(event)) return;
      if (!this.dragging) return;
      this.dragging = false;
      const button = PLUGIN_BUTTON[event.button];
      if (this.native && button !== undefined) this.native.mouseUp(...this.position(event), button);
    };
    area.addEventListener('pointerup', release);
    area.addEventListener('pointercancel', release);
    area.addEventListener('dblclick', (event) => {
      if (this.holdsContent(event)) return;
      const button = PLUGIN_BUTTON[event.button];
      if (this.native && button !== undefined) this.native.mouseDblClick(...this.position(event), button);
    });
    area.addEventListener('wheel', (event) => {
      if (!this.native) return;
      event.preventDefault();
      const notches = event.deltaMode === 1 ? event.deltaY / LINES_PER_NOTCH
        : event.deltaMode === 2 ? event.deltaY : event.deltaY / PIXELS_PER_NOTCH;
      // The plug-in's wheel counts away from the user as positive; the page's scroll the other way.
      this.native.wheel(...this.position(event), 0, -notches * WHEEL_NOTCH);
    }, { passive: false });
    area.addEventListener('keydown', (event) => {
      if (this.native && this.native.keyDown(event.code, event.keyCode)) event.preventDefault();
    });
    area.addEventListener('keyup', (event) => {
      if (this.native && this.native.keyUp(event.code, event.keyCode)) event.preventDefault();
    });
  }

  async mountLocalFiles(path, files) {
    await this.element.viewerReady;
    const FS = this.module.FS;
    const root = String(path).split('/').filter((s) => s && s !== '.' && s !== '..');
    const makeFolder = (segments) => {
      let folder = '';
      for (const segment of segments) {
        folder += '/' + segment;
        if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
      }
      return folder;
    };
    const mount = makeFolder(root);
    for (const item of Array.from(files || [])) {
      const file = item instanceof File ? item : item && item.file;
      const relative = item instanceof File ? (item.webkitRelativePath || item.name) : item && item.path;
      if (!(file instanceof Blob) || typeof relative !== 'string') continue;
      const segments = relative.split('/').filter((s) => s && s !== '.' && s !== '..');
      if (segments.length === 0) continue;
      makeFolder([...root, ...segments.slice(0, -1)]);
      FS.writeFile(`${mount}/${segments.join('/')}`, new Uint8Array(await file.arrayBuffer()));
    }
    return mount + '/';
  }

  destroy() {
    this.destroyed = true;
    this.abortDownloads();
    this.abandonWaits('The viewer was released.');
    this.forgetApplicationApi();
    if (this.stopFollowingPixelRatio) this.stopFollowingPixelRatio();
    if (this.resizeObserver) this.resizeObserver.disconnect();
    if (this.native) {
      this.native.delete();
      this.native = null;
    }
    this.module = null;
    this.area.remove();
    if (this.box && this.box !== this.element) this.box.remove();
  }
}
