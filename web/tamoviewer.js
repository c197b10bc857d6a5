/*
 * tamoviewer.js: the Tamo Web Viewer in a page.
 *
 * Include it once; every <object type="application/x-tamoviewerweb"> and <embed> of that type in
 * the page, present or added later, becomes a viewer over a canvas of the element's size. The page
 * calls the viewer on the element itself, synchronously, as it would call a plug-in:
 *   element.loadRemoteScenario('scenarios/demo/'); element.getLayerCount(); element.version
 * and listens to "scenarioloaded" and "log" (DOM events whose detail carries the arguments, or the
 * onscenarioloaded(...) and onlog(level, message) properties). Before the module has loaded,
 * actions are queued and questions (get..., can..., runningRequests, ...) answer undefined;
 * element.viewerReady is a promise for the moment it has loaded.
 * element.mountLocalFiles(path, files) copies files the user opened (File objects with
 * webkitRelativePath, or {path, file}) into the viewer's file system under path, for
 * loadLocalScenario(path + '/<folder>/').
 *
 * Files beside this one: tamoweb.js, tamoweb.wasm, tamoweb.worker.js (the WebAssembly build of
 * plugin/host/web) and purify.min.js (DOMPurify). The page must be cross-origin isolated.
 *
 * The module's entry API (embind): createTamoWebModule({canvas, locateFile, mainScriptUrlOrBlob})
 * gives a module whose WebViewer(page, width, height) is one viewer drawing on that canvas, with
 * methodNames(), propertyNames(), invoke(name, args) and getProperty(name) -> {value} or {error},
 * mouseDown/mouseUp/mouseDblClick(x, y, button), mouseMove(x, y), wheel(x, y, dx, dy),
 * keyDown/keyUp(code, keyCode), resize(w, h), refresh(), completeDownload(id, ok, bytes) and
 * delete(). page is the object made by pageSide() below: requestFrame(), evaluate(script),
 * fetch(id, url), fire(name, args), showMessage(text); none of them may throw into the module.
 */
(function () {
  'use strict';

  const MIME_TYPE = 'application/x-tamoviewerweb';
  const SELECTOR = `object[type="${MIME_TYPE}"], embed[type="${MIME_TYPE}"]`;
  // Known before the module loads, so that the element answers at once.
  const METHODS = [
    'setCameraPos', 'setLookAt', 'rotateCamera', 'resetCamera', 'loadLocalScenario', 'loadRemoteScenario',
    'runningRequests', 'getLayerCount', 'getLayerName', 'getLayerVisibility', 'setLayerVisibility',
    'getNumberOfTilesToDraw', 'getDefaultNumberOfTilesToDraw', 'setNumberOfTilesToDraw', 'getSequenceCount',
    'getSequencePreviewPath', 'getSequenceLabel', 'getSequenceDuration', 'playSequence', 'playingSequence',
    'timeInCurrentSequence', 'setTimeInCurrentSequence', 'toggleBackfaces', 'getDrawWatermarks',
    'setDrawWatermarks', 'canUpdateWatermarkSettings', 'onMouseWheel', 'setDrawBackground', 'requestBinaryResource',
  ];
  const QUERIES = /^(get|can)|^(runningRequests|playingSequence|timeInCurrentSequence)$/;
  // DOM buttons (0 left, 1 middle, 2 right) as the plug-in numbers them (0 left, 1 right, 2 middle).
  const PLUGIN_BUTTON = { 0: 0, 1: 2, 2: 1 };
  const WHEEL_NOTCH = 120;
  // Pixels per wheel notch as browsers report them (deltaMode 0); lines per notch (deltaMode 1).
  const PIXELS_PER_NOTCH = 100;
  const LINES_PER_NOTCH = 3;
  const ISOLATION_TEXT = 'The viewer needs a cross-origin isolated page (SharedArrayBuffer is not defined): ' +
    'serve it with "Cross-Origin-Opener-Policy: same-origin" and "Cross-Origin-Embedder-Policy: require-corp".';

  const scriptUrl = document.currentScript ? document.currentScript.src : document.baseURI;
  const baseUrl = new URL('.', scriptUrl).href;
  const pageHadDollar = typeof window.$ === 'function';
  const viewers = new WeakMap();

  // ---------------------------------------------------------------------------------------------
  // Loading

  const loadedScripts = new Map();
  function loadScript(name) {
    if (!loadedScripts.has(name)) {
      loadedScripts.set(name, new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = baseUrl + name;
        script.onload = resolve;
        script.onerror = () => reject(new Error(`cannot load ${script.src}`));
        document.head.appendChild(script);
      }));
    }
    return loadedScripts.get(name);
  }

  // ---------------------------------------------------------------------------------------------
  // The page contract: a small $ with the five operations the viewer's statements use, scoped to
  // one viewer's overlay so that several viewers do not share caption ids.

  const PERCENT = /^-?\d+(\.\d+)?%$/;

  function sanitise(html) {
    // Scenario content must never run script in the page: without DOMPurify nothing is inserted.
    if (!window.DOMPurify || typeof window.DOMPurify.sanitize !== 'function') return null;
    return window.DOMPurify.sanitize(String(html), { RETURN_DOM_FRAGMENT: true });
  }

  class Selection {
    constructor(elements) {
      this.elements = elements.filter(Boolean);
      this.length = this.elements.length;
    }
    append(html) {
      for (const element of this.elements) {
        const fragment = sanitise(html);
        if (fragment) element.appendChild(fragment);
      }
      return this;
    }
    remove() {
      for (const element of this.elements) element.remove();
      return this;
    }
    fadeTo(duration, opacity) {
      const value = Number(opacity);
      if (Number.isFinite(value)) {
        for (const element of this.elements) element.style.opacity = String(Math.min(Math.max(value, 0), 1));
      }
      return this;
    }
    attr(name, value) {
      // Never an event handler: those would run script.
      if (typeof name !== 'string' || /^on/i.test(name)) return this;
      for (const element of this.elements) element.setAttribute(name, String(value));
      return this;
    }
    transform(options) {
      const scale = options && options.scale;
      const origin = options && options.origin;
      if (!Array.isArray(scale) || scale.length !== 2 || !scale.every((s) => Number.isFinite(Number(s)))) return this;
      for (const element of this.elements) {
        element.style.transform = `scale(${Number(scale[0])}, ${Number(scale[1])})`;
        if (Array.isArray(origin) && origin.length === 2 && origin.every((o) => PERCENT.test(String(o)))) {
          element.style.transformOrigin = `${origin[0]} ${origin[1]}`;
        }
      }
      return this;
    }
  }

  function makeDollar(overlay) {
    return function $(selector) {
      if (typeof selector !== 'string' || selector.length < 2) return new Selection([]);
      const name = selector.slice(1);
      if (selector[0] === '#') {
        if (overlay && name === 'canvas') return new Selection([overlay]);
        const inside = overlay && overlay.querySelector('#' + CSS.escape(name));
        return new Selection([inside || document.getElementById(name)]);
      }
      if (selector[0] === '.') {
        return new Selection([...(overlay || document).querySelectorAll('.' + CSS.escape(name))]);
      }
      return new Selection([]);
    };
  }

  if (!pageHadDollar) window.$ = makeDollar(null);

  // ---------------------------------------------------------------------------------------------
  // Values between the page and the module

  function toModuleArg(value) {
    if (value === undefined || value === null) return null;
    if (typeof value === 'boolean' || typeof value === 'number' || typeof value === 'string') return value;
    try {
      return String(value);
    } catch {
      return null;
    }
  }

  function safely(what, body) {
    try {
      return body();
    } catch (error) {
      console.warn(`tamoviewer: ${what}:`, error);
      return undefined;
    }
  }

  // ---------------------------------------------------------------------------------------------
  // One viewer

  class Viewer {
    constructor(element) {
      this.element = element;
      this.native = null;
      this.module = null;
      this.queued = [];
      this.framePending = false;
      this.dragging = false;
      this.destroyed = false;
      this.buildArea();
      this.dollar = pageHadDollar ? window.$ : makeDollar(this.overlay);
      this.defineElementApi();
      this.listen();
      element.viewerReady = this.start();
      // The failure is shown in the element and on the console already.
      element.viewerReady.catch(() => {});
    }

    buildArea() {
      const element = this.element;
      const area = document.createElement('div');
      area.className = 'tamoviewer-area';
      area.tabIndex = 0;
      area.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;overflow:hidden;outline:none;' +
        'background:#000;user-select:none;-webkit-user-select:none;touch-action:none;';
      const canvas = document.createElement('canvas');
      canvas.className = 'tamoviewer-canvas';
      canvas.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;display:block;';
      const overlay = document.createElement('div');
      overlay.className = 'tamoviewer-overlay';
      // The element the viewer's statements call "canvas", unless the page has one of its own.
      if (!document.getElementById('canvas')) overlay.id = 'canvas';
      overlay.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;overflow:hidden;pointer-events:none;';
      const message = document.createElement('div');
      message.className = 'tamoviewer-message';
      message.style.cssText = 'position:absolute;left:0;right:0;top:50%;text-align:center;color:#ddd;font:14px sans-serif;pointer-events:none;';
      area.append(canvas, overlay, message);

      // Browsers render an <object> they cannot show through its children: the area lives inside
      // it. An <embed> has none: the area takes its place beside it.
      let box = element;
      if (element.tagName === 'EMBED') {
        box = document.createElement('span');
        box.className = 'tamoviewer-embed';
        box.style.cssText = element.style.cssText;
        element.after(box);
        element.style.display = 'none';
      }
      for (const side of ['width', 'height']) {
        const attribute = element.getAttribute(side);
        if (attribute && !element.style[side] && !box.style[side]) {
          box.style[side] = /^\d+(\.\d+)?$/.test(attribute) ? `${attribute}px` : attribute;
        }
      }
      const style = getComputedStyle(box);
      if (style.display === 'inline' || style.display === 'contents') box.style.display = 'inline-block';
      if (style.position === 'static') box.style.position = 'relative';
      box.appendChild(area);
      Object.assign(this, { area, canvas, overlay, message, box });
    }

    size() {
      return [Math.max(0, Math.round(this.area.clientWidth)), Math.max(0, Math.round(this.area.clientHeight))];
    }

    defineElementApi() {
      const element = this.element;
      for (const name of METHODS) element[name] = (...args) => this.call(name, args);
      Object.defineProperty(element, 'version', { configurable: true, get: () => this.property('version') });
      element.mountLocalFiles = (path, files) => this.mountLocalFiles(path, files);
    }

    call(name, args) {
      if (this.destroyed) throw new Error('The plugin is invalid');
      if (!this.native) {
        // Actions wait for the module; questions have no answer yet.
        if (!QUERIES.test(name)) this.queued.push([name, args]);
        return undefined;
      }
      const result = this.native.invoke(name, args.map(toModuleArg));
      if (result.error !== undefined) throw new Error(result.error);
      return result.value === null ? undefined : result.value;
    }

    property(name) {
      if (!this.native) return undefined;
      const result = this.native.getProperty(name);
      if (result.error !== undefined) throw new Error(result.error);
      return result.value;
    }

    async start() {
      try {
        if (typeof SharedArrayBuffer === 'undefined') throw new Error(ISOLATION_TEXT);
        await Promise.all([loadScript('purify.min.js'), loadScript('tamoweb.js')]);
        this.module = await window.createTamoWebModule({
          canvas: this.canvas,
          locateFile: (file) => baseUrl + file,
          mainScriptUrlOrBlob: baseUrl + 'tamoweb.js',
          print: (text) => console.log(text),
          printErr: (text) => console.warn(text),
          // data-antialias="on" or "off" forces multisampling either way; by default the module
          // leaves it off on software renderers and slow machines.
          tamoAntialias: this.element.getAttribute('data-antialias') || '',
        });
        if (this.destroyed) return;
        const [width, height] = this.size();
        this.native = new this.module.WebViewer(this.pageSide(), width, height);
        for (const [name, args] of this.queued.splice(0)) safely(name, () => this.call(name, args));
        this.observeSize();
      } catch (error) {
        this.message.textContent = error.message;
        console.error(`tamoviewer: ${error.message}`);
        throw error;
      }
    }

    pageSide() {
      return {
        requestFrame: () => this.requestFrame(),
        evaluate: (script) => safely('page statements', () => new Function('$', script)(this.dollar)),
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
        if (this.native) this.native.refresh();
      });
    }

    download(id, url) {
      let target;
      try {
        target = new URL(url, document.baseURI);
      } catch {
        target = null;
      }
      const finish = (ok, bytes) => {
        if (this.native) this.native.completeDownload(id, ok, bytes);
      };
      if (!target || !/^https?:$/.test(target.protocol)) {
        // Later, never from within the request itself.
        setTimeout(() => finish(false, null), 0);
        return;
      }
      fetch(target, { credentials: 'same-origin' })
        .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.status))))
        .then((buffer) => finish(true, new Uint8Array(buffer)), () => finish(false, null));
    }

    fire(name, args) {
      const type = name.replace(/^on/, '');
      const handler = this.element[name];
      if (typeof handler === 'function') safely(name, () => handler.apply(this.element, args));
      const detail = type === 'log' ? { level: args[0], message: args[1] } : { args };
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
        const button = PLUGIN_BUTTON[event.button];
        area.focus({ preventScroll: true });
        if (!this.native || button === undefined) return;
        event.preventDefault();
        area.setPointerCapture(event.pointerId);
        this.dragging = true;
        this.native.mouseDown(...this.position(event), button);
      });
      area.addEventListener('pointermove', (event) => {
        if (this.native && this.dragging) this.native.mouseMove(...this.position(event));
      });
      const release = (event) => {
        if (!this.dragging) return;
        this.dragging = false;
        const button = PLUGIN_BUTTON[event.button];
        if (this.native && button !== undefined) this.native.mouseUp(...this.position(event), button);
      };
      area.addEventListener('pointerup', release);
      area.addEventListener('pointercancel', release);
      area.addEventListener('dblclick', (event) => {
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
      if (this.resizeObserver) this.resizeObserver.disconnect();
      if (this.native) {
        this.native.delete();
        this.native = null;
      }
      this.area.remove();
      if (this.box !== this.element) this.box.remove();
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Elements present now and added later

  function adopt(element) {
    if (!viewers.has(element)) viewers.set(element, new Viewer(element));
  }

  function adoptWithin(node) {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    if (node.matches(SELECTOR)) adopt(node);
    node.querySelectorAll(SELECTOR).forEach(adopt);
  }

  function dropWithin(node) {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    for (const element of [node, ...node.querySelectorAll('object, embed')]) {
      const viewer = viewers.get(element);
      if (viewer && !element.isConnected) {
        viewer.destroy();
        viewers.delete(element);
      }
    }
  }

  // Elements parsed before this script answer the scripts after it at once; the parser's later
  // elements and the page's own insertions arrive through the observer.
  const scan = () => document.querySelectorAll(SELECTOR).forEach(adopt);
  scan();
  new MutationObserver((records) => {
    for (const record of records) {
      record.addedNodes.forEach(adoptWithin);
      record.removedNodes.forEach(dropWithin);
    }
  }).observe(document.documentElement, { childList: true, subtree: true });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', scan);
})();
