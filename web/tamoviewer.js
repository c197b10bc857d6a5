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
 * Attributes of the element: data-page-dollar (captions and annotations go through the page's own
 * jQuery-like $, with sanitised content only), data-max-download-bytes (default 256 MiB) and
 * data-download-stall-seconds (default 30), see docs/page-contract.md.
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
  const SCENARIO_LOADS = new Set(['loadLocalScenario', 'loadRemoteScenario']);
  // Downloads: the largest file and the longest wait for the next bytes, unless the element's
  // data-max-download-bytes and data-download-stall-seconds say otherwise.
  const MAX_DOWNLOAD_BYTES = 256 * 1024 * 1024;
  const DOWNLOAD_STALL_SECONDS = 30;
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
  // Overlay statements: the viewer hands over the few fixed statement forms of its captions and
  // annotations as text. They are read by a strict parser and applied here, never evaluated, so
  // that neither scenario content nor a page without 'unsafe-eval' is a problem:
  //   $('#id').append("html");  $('#id').remove();  $('.class').remove();
  //   $('#id').fadeTo(0, 0.5);  $('#id').attr('style','css');
  //   $('#id').transform({scale: [1.000000, 1.000000], origin: ['100%', '100%']});

  const STATEMENT_SELECTOR = /^[#.][A-Za-z_][\w-]*$/;
  const NUMBER = /-?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/y;
  const WORD = /[A-Za-z]+/y;
  const PLAIN_RUN = /[^\\'"\n\r]+/y;
  const SPACE = /\s*/y;
  const ESCAPED = { n: '\n', r: '\r', t: '\t', b: '\b', f: '\f', v: '\v' };
  const PERCENT = /^-?\d+(\.\d+)?%$/;

  /// Reads tokens of one script text; every mismatch throws a SyntaxError.
  class StatementReader {
    constructor(text) {
      this.text = text;
      this.at = 0;
    }

    space() {
      SPACE.lastIndex = this.at;
      SPACE.exec(this.text);
      this.at = SPACE.lastIndex;
    }

    atEnd() {
      this.space();
      return this.at >= this.text.length;
    }

    fail(what) {
      throw new SyntaxError(`${what} at character ${this.at}`);
    }

    take(token) {
      this.space();
      if (!this.text.startsWith(token, this.at)) this.fail(`expected ${token}`);
      this.at += token.length;
    }

    match(pattern, what) {
      this.space();
      pattern.lastIndex = this.at;
      const found = pattern.exec(this.text);
      if (!found) this.fail(`expected ${what}`);
      this.at = pattern.lastIndex;
      return found[0];
    }

    number() {
      const value = Number(this.match(NUMBER, 'a number'));
      if (!Number.isFinite(value)) this.fail('a number out of range');
      return value;
    }

    // A string literal in either quote, with the escapes the viewer writes (and JavaScript's
    // escapes of punctuation such as \/); anything else is not one of its statements.
    string() {
      this.space();
      const quote = this.text[this.at];
      if (quote !== '"' && quote !== "'") this.fail('expected a string');
      ++this.at;
      let out = '';
      for (;;) {
        PLAIN_RUN.lastIndex = this.at;
        const run = PLAIN_RUN.exec(this.text);
        if (run) {
          out += run[0];
          this.at = PLAIN_RUN.lastIndex;
        }
        const c = this.text[this.at];
        if (c === quote) break;
        if (c === '"' || c === "'") {
          out += c;
          ++this.at;
          continue;
        }
        if (c !== '\\') this.fail('an unterminated string');
        const e = this.text[this.at + 1];
        const digits = e === 'x' ? 2 : e === 'u' ? 4 : 0;
        if (digits) {
          const hex = this.text.substr(this.at + 2, digits);
          if (!/^[0-9A-Fa-f]+$/.test(hex) || hex.length !== digits) this.fail('a bad escape');
          out += String.fromCharCode(parseInt(hex, 16));
          this.at += 2 + digits;
        } else if (ESCAPED[e] !== undefined) {
          out += ESCAPED[e];
          this.at += 2;
        } else if (e !== undefined && /[^\w\n\r\u2028\u2029]/.test(e)) {
          out += e;
          this.at += 2;
        } else {
          this.fail('a bad escape');
        }
      }
      ++this.at;
      return out;
    }

    // name: [a, b], both read by read.
    member(name, read) {
      this.take(name);
      this.take(':');
      this.take('[');
      const pair = [read()];
      this.take(',');
      pair.push(read());
      this.take(']');
      return pair;
    }

    statement() {
      this.take('$(');
      const selector = this.string();
      if (!STATEMENT_SELECTOR.test(selector)) this.fail('a selector other than #id or .class');
      this.take(')');
      this.take('.');
      const method = this.match(WORD, 'a method');
      this.take('(');
      let args;
      if (method === 'append') {
        args = [this.string()];
      } else if (method === 'remove') {
        args = [];
      } else if (method === 'fadeTo') {
        args = [this.number()];
        this.take(',');
        args.push(this.number());
      } else if (method === 'attr') {
        if (this.string() !== 'style') this.fail('an attribute other than style');
        this.take(',');
        args = ['style', this.string()];
      } else if (method === 'transform') {
        this.take('{');
        const scale = this.member('scale', () => this.number());
        this.take(',');
        const origin = this.member('origin', () => this.string());
        this.take('}');
        args = [{ scale, origin }];
      } else {
        this.fail(`the method ${method}`);
      }
      this.take(')');
      this.take(';');
      return { selector, method, args };
    }
  }

  /// The statements of script up to the first that is none of the viewer's forms, and why that
  /// one is not (or null).
  function parseStatements(script) {
    const reader = new StatementReader(String(script));
    const statements = [];
    try {
      while (!reader.atEnd()) statements.push(reader.statement());
      return { statements, error: null };
    } catch (error) {
      return { statements, error };
    }
  }

  // ---------------------------------------------------------------------------------------------
  // Sanitising: scenario HTML and styles keep what presents text and pictures, nothing that acts

  // Longhand properties (as a style declaration lists them) that only change how things look.
  const STYLE_PROPERTY = new RegExp('^(?:color|opacity|visibility|display|position|z-index|box-sizing|' +
    '(?:left|right|top|bottom)|(?:min-|max-)?(?:width|height)|(?:padding|margin)(?:-\\w+)?|' +
    'border(?:-[\\w-]+)?|outline(?:-[\\w-]+)?|background-color|box-shadow|text-shadow|filter|' +
    'font(?:-[\\w-]+)?|line-height|letter-spacing|word-spacing|white-space|word-break|overflow-wrap|' +
    'text-(?:align|align-last|decoration[\\w-]*|indent|overflow|transform)|vertical-align|direction|' +
    'overflow(?:-x|-y)?|transform|transform-origin|pointer-events|float|clear|list-style-(?:type|position)|' +
    'border-collapse|border-spacing|table-layout|caption-side|empty-cells)$');
  // Values that fetch something or reach outside the declaration.
  const STYLE_VALUE_FORBIDDEN = /url\s*\(|image\s*\(|image-set|element\s*\(|expression|attr\s*\(|var\s*\(|env\s*\(/i;
  const STYLE_POSITION = /^(?:static|relative|absolute)$/;
  const styleProbe = document.createElement('div').style;

  /// The presentational part of a style text: no fixed or sticky positioning, nothing loaded.
  function sanitiseStyle(text) {
    styleProbe.cssText = String(text);
    const kept = [];
    for (let i = 0; i < styleProbe.length; ++i) {
      const name = styleProbe[i];
      const value = styleProbe.getPropertyValue(name);
      if (!STYLE_PROPERTY.test(name) || STYLE_VALUE_FORBIDDEN.test(value)) continue;
      if (name === 'position' && !STYLE_POSITION.test(value)) continue;
      kept.push(`${name}: ${value};`);
    }
    styleProbe.cssText = '';
    return kept.join(' ');
  }

  const PURIFY_PROFILE = {
    USE_PROFILES: { html: true },
    FORBID_TAGS: ['script', 'style', 'link', 'meta', 'base', 'noscript', 'template', 'slot', 'form', 'input',
      'button', 'select', 'option', 'optgroup', 'textarea', 'datalist', 'output', 'fieldset', 'legend', 'label',
      'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'portal', 'audio', 'video', 'source', 'track',
      'dialog', 'svg', 'math'],
    FORBID_ATTR: ['action', 'formaction', 'srcset', 'ping', 'background', 'poster', 'target', 'autofocus',
      'popover', 'popovertarget'],
    ALLOW_DATA_ATTR: false,
    RETURN_DOM_FRAGMENT: true,
  };
  const LINK_ATTRIBUTES = new Set(['href', 'src', 'xlink:href', 'cite', 'longdesc', 'usemap']);
  // Pictures from this page's origin or the scenario's; links only to web pages and mail.
  let pictureOrigins = [];

  function allowedUrl(node, attribute, value) {
    let url;
    try {
      url = new URL(value, document.baseURI);
    } catch {
      return false;
    }
    if (attribute === 'src' && node.nodeName === 'IMG') {
      if (url.protocol === 'data:') return /^data:image\//i.test(value.trim());
      return /^https?:$/.test(url.protocol) && pictureOrigins.includes(url.origin);
    }
    if (attribute === 'href') return /^(?:https?|mailto):$/.test(url.protocol);
    return false;
  }

  let purifier;
  /// DOMPurify's own instance for the viewer, so that the page's DOMPurify keeps its settings.
  function strictPurifier() {
    if (purifier !== undefined) return purifier;
    if (typeof window.DOMPurify !== 'function') return null;
    const instance = window.DOMPurify(window);
    if (!instance.isSupported) return (purifier = null);
    instance.addHook('uponSanitizeAttribute', (node, data) => {
      if (data.attrName === 'style') {
        data.attrValue = sanitiseStyle(data.attrValue);
        data.keepAttr = data.attrValue !== '';
      } else if (LINK_ATTRIBUTES.has(data.attrName)) {
        data.keepAttr = allowedUrl(node, data.attrName, data.attrValue);
      }
    });
    return (purifier = instance);
  }

  // The classes of the viewer's fragments that a page may style, from outside the shadow root, as
  // .tamoviewer-overlay::part(caption) and so on.
  const STYLED_CLASSES = ['caption', 'canvas-overlay', 'annotationBg'];

  /// A fragment of what html may show, or null without DOMPurify: then nothing is inserted.
  function sanitiseHtml(html, origins) {
    const instance = strictPurifier();
    if (!instance) return null;
    pictureOrigins = origins;
    let fragment;
    try {
      fragment = instance.sanitize(String(html), PURIFY_PROFILE);
    } finally {
      pictureOrigins = [];
    }
    for (const element of fragment.querySelectorAll(STYLED_CLASSES.map((c) => '.' + c).join(','))) {
      element.setAttribute('part', STYLED_CLASSES.filter((c) => element.classList.contains(c)).join(' '));
    }
    return fragment;
  }

  // ---------------------------------------------------------------------------------------------
  // The overlay: the element the statements call "canvas", in a shadow root of the viewer's area
  // so that no scenario style reaches the page, and painted only inside the area (contain: paint
  // also holds positioned content in). The page's own $ (jQuery and a transform extension) is
  // used only when the element has the attribute data-page-dollar; it then receives the overlay's
  // elements (never a selector) and sanitised content only.

  class Overlay {
    constructor(element) {
      this.element = element;
      this.host = document.createElement('div');
      this.host.className = 'tamoviewer-overlay';
      this.host.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;overflow:hidden;' +
        'pointer-events:none;contain:strict;';
      this.root = this.host.attachShadow({ mode: 'open' });
      this.canvas = document.createElement('div');
      this.canvas.id = 'canvas';
      this.canvas.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;overflow:hidden;contain:strict;';
      this.root.appendChild(this.canvas);
      this.scenarioOrigin = null;
      this.warned = false;
    }

    pageDollar() {
      return this.element.hasAttribute('data-page-dollar') && typeof window.$ === 'function' ? window.$ : null;
    }

    run(script) {
      const { statements, error } = parseStatements(script);
      for (const statement of statements) safely('overlay statement', () => this.apply(statement));
      if (error && !this.warned) {
        this.warned = true;
        console.warn(`tamoviewer: overlay statements of an unknown form were dropped (${error.message})`);
      }
    }

    select(selector) {
      if (selector === '#canvas') return [this.canvas];
      const name = CSS.escape(selector.slice(1));
      if (selector[0] === '#') return [this.canvas.querySelector('#' + name)].filter(Boolean);
      return [...this.canvas.querySelectorAll('.' + name)];
    }

    apply({ selector, method, args }) {
      const elements = this.select(selector);
      if (elements.length === 0) return;
      const $ = this.pageDollar();
      if (method === 'append') {
        const origins = [location.origin, this.scenarioOrigin].filter(Boolean);
        for (const element of elements) {
          const fragment = sanitiseHtml(args[0], origins);
          if (!fragment) continue;
          if ($) $(element).append(fragment);
          else element.appendChild(fragment);
        }
      } else if (method === 'remove') {
        // The overlay itself stays.
        const removable = elements.filter((element) => element !== this.canvas);
        if ($) $(removable).remove();
        else removable.forEach((element) => element.remove());
      } else if (method === 'fadeTo') {
        const opacity = String(Math.min(Math.max(args[1], 0), 1));
        if ($) $(elements).fadeTo(0, opacity);
        else elements.forEach((element) => { element.style.opacity = opacity; });
      } else if (method === 'attr') {
        const style = sanitiseStyle(args[1]);
        if ($) $(elements).attr('style', style);
        else elements.forEach((element) => element.setAttribute('style', style));
      } else if (method === 'transform') {
        const [scale, origin] = [args[0].scale, args[0].origin];
        const validOrigin = origin.every((o) => PERCENT.test(o)) ? origin : null;
        if ($ && $.fn && typeof $.fn.transform === 'function') {
          $(elements).transform(validOrigin ? { scale, origin: validOrigin } : { scale });
          return;
        }
        for (const element of elements) {
          element.style.transform = `scale(${scale[0]}, ${scale[1]})`;
          if (validOrigin) element.style.transformOrigin = `${validOrigin[0]} ${validOrigin[1]}`;
        }
      }
    }
  }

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
      this.downloads = new Map();
      this.buildArea();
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
      const overlay = new Overlay(element);
      const message = document.createElement('div');
      message.className = 'tamoviewer-message';
      message.style.cssText = 'position:absolute;left:0;right:0;top:50%;text-align:center;color:#ddd;font:14px sans-serif;pointer-events:none;';
      area.append(canvas, overlay.host, message);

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
      if (SCENARIO_LOADS.has(name)) this.replaceScenario(name, args[0]);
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
        if (this.native) this.native.refresh();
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
      this.abortDownloads();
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
