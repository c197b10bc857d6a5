/*
 * tamoviewer.js: the Tamo Web Viewer in a page.
 *
 * Include it once; every <object type="application/x-tamoviewerweb"> and <embed> of that type in
 * the page, present or added later, becomes a viewer over a canvas of the element's size. The page
 * calls the viewer on the element itself, synchronously, as it would call a plug-in:
 *   element.loadRemoteScenario('scenarios/demo/'); element.getLayerCount(); element.version
 * and listens to "scenarioloaded", "log", "loadprogress" and "viewcomplete" (DOM events whose
 * detail carries the arguments, or the on...(...) properties). Before the module has loaded,
 * actions are queued and questions answer their neutral values (see BEFORE_LOAD);
 * element.viewerReady is a promise for the moment it has loaded. docs/page-api.md describes it all.
 * element.mountLocalFiles(path, files) copies files the user opened (File objects with
 * webkitRelativePath, or {path, file}) into the viewer's file system under path, for
 * loadLocalScenario(path + '/<folder>/'). element.latLonToScene(lat, lon) and
 * element.sceneToLatLon(x, y) convert through the loaded scenario's coordinate system.
 * Attributes of the element: data-page-dollar (captions and annotations go through the page's own
 * jQuery-like $, with sanitised content only), data-max-download-bytes (default 256 MiB) and
 * data-download-stall-seconds (default 30), see docs/page-contract.md.
 *
 * Files beside this one: tamoweb.js, tamoweb.wasm, tamoweb.worker.js (the WebAssembly build of
 * plugin/host/web) and purify.min.js (DOMPurify). The page must be cross-origin isolated.
 *
 * The module's entry API (embind): createTamoWebModule({canvas, locateFile, mainScriptUrlOrBlob})
 * gives a module whose WebViewer(page, width, height) is one viewer drawing on that canvas, with
 * methodNames(), propertyNames(), methods() -> [{name, kind, neutral}], invoke(name, args) and
 * getProperty(name) -> {value} or {error}, mouseDown/mouseUp/mouseDblClick(x, y, button),
 * mouseMove(x, y), wheel(x, y, dx, dy), keyDown/keyUp(code, keyCode), resize(w, h),
 * setPixelRatio(r), refresh(), redraw(), cameraView(), latLonToScene(lat, lon) and
 * sceneToLatLon(x, y) -> [a, b] or null, completeDownload(id, ok, bytes) and delete(). page is the
 * object made by pageSide() below: requestFrame(), evaluate(script),
 * fetch(id, url), fire(name, args), showMessage(text); none of them may throw into the module.
 */
(function () {
  'use strict';

  const MIME_TYPE = 'application/x-tamoviewerweb';
  const SELECTOR = `object[type="${MIME_TYPE}"], embed[type="${MIME_TYPE}"]`;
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
      // Annotations are HTML from the scenario whose links must open; captions stay click-through.
      // A constructed sheet, which a page's style-src policy does not block as a <style> would be.
      const sheet = new CSSStyleSheet();
      sheet.replaceSync('[id^="annotation_"] { pointer-events: auto; }');
      this.root.adoptedStyleSheets = [sheet];
      this.scenarioOrigin = null;
      this.warned = false;
    }

    // Whether a pointer event happened on the overlay's content (an annotation), which keeps it.
    // Seen from outside the shadow root, such an event's target is the host.
    holds(event) {
      return this.host.contains(event.target);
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
      this.defineMethods(BEFORE_LOAD);
      Object.defineProperty(element, 'version', { configurable: true, get: () => this.property('version') });
      element.mountLocalFiles = (path, files) => this.mountLocalFiles(path, files);
      element.latLonToScene = (lat, lon) => this.convert('latLonToScene', lat, lon, 'x', 'y');
      element.sceneToLatLon = (x, y) => this.convert('sceneToLatLon', x, y, 'lat', 'lon');
      this.definePageExtras();
    }

    // Methods as [{name, kind, neutral}]: from the table above, then from the module.
    defineMethods(methods) {
      this.methods = new Map(methods.map((method) => [method.name, Object.freeze({ ...method })]));
      Object.defineProperty(this.element, 'viewerMethods', {
        configurable: true, get: () => Array.from(this.methods.values()),
      });
      for (const name of this.methods.keys()) this.element[name] = (...args) => this.call(name, args);
    }

    call(name, args) {
      if (this.destroyed) throw new Error('The plugin is invalid');
      const method = this.methods.get(name);
      if (!this.native) {
        // Actions wait for the module; questions answer what they would with nothing loaded.
        if (method && method.kind === 'question') return method.neutral;
        this.queued.push([name, args]);
        return undefined;
      }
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
      if (this.destroyed) throw new Error('The plugin is invalid');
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
        this.defineMethods(this.native.methods());
        this.followPixelRatio();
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
      const type = name.replace(/^on/, '');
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
        if (this.overlay.holds(event)) return;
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
      if (this.stopFollowingPixelRatio) this.stopFollowingPixelRatio();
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
  // For page authors and their visitors: annotation content that takes clicks, touch and pen,
  // high-density displays, a lost WebGL context, and pictures of the view.

  // Drawing-buffer pixels at most, so that a software renderer stays usable on a large display.
  const MAX_DRAWING_PIXELS = 1920 * 1080;
  // Touch: a tap moves less than this (CSS pixels; the plug-in's own click allows 3), a double tap
  // follows within DOUBLE_TAP_MS, and a pinch to twice the distance zooms as PINCH_NOTCHES notches.
  const TAP_SLOP = 3;
  const DOUBLE_TAP_MS = 350;
  const DOUBLE_TAP_SLOP = 30;
  const PINCH_NOTCHES = 4;
  const LEFT = 0;
  const RIGHT = 1;

  // The drawing buffer's pixels per CSS pixel for an area: the display's, within the cap, never
  // below 1.
  function pixelRatioFor(width, height) {
    const display = Number(window.devicePixelRatio) || 1;
    const area = Math.max(1, width * height);
    return Math.max(1, Math.min(display, Math.sqrt(MAX_DRAWING_PIXELS / area)));
  }

  Object.assign(Viewer.prototype, {
    definePageExtras() {
      this.touches = new Map();
      this.element.captureView = () => this.captureView();
      this.canvas.addEventListener('webglcontextlost', (event) => {
        // Without preventDefault the browser never restores the context.
        event.preventDefault();
        this.loseGraphics();
      });
      this.canvas.addEventListener('webglcontextrestored', () => this.restoreGraphics());
    },

    // True when the event is not the mouse's: content of the overlay keeps it, touch and pen go
    // to the gestures.
    ownsPointer(event) {
      if (this.overlay.holds(event)) return true;
      if (event.pointerType === 'mouse' || !event.pointerType) return false;
      if (this.native && !this.contextLost) this.touchEvent(event);
      return true;
    },

    touchEvent(event) {
      const area = this.area;
      const [x, y] = this.position(event);
      const touches = this.touches;
      if (event.type === 'pointerdown') {
        area.focus({ preventScroll: true });
        event.preventDefault();
        try {
          area.setPointerCapture(event.pointerId);
        } catch {
          // Refused for a pointer the browser does not know (an event made by a script).
        }
        touches.set(event.pointerId, { x, y, startX: x, startY: y });
        if (touches.size === 1) this.gesture = { kind: 'tap', x, y };
        else if (touches.size === 2) this.startPinch();
        return;
      }
      const touch = touches.get(event.pointerId);
      if (!touch) return;
      if (event.type === 'pointermove') {
        Object.assign(touch, { x, y });
        this.moveGesture(touch);
        return;
      }
      // pointerup, pointercancel
      touches.delete(event.pointerId);
      const gesture = this.gesture;
      if (!gesture) return;
      if (gesture.kind === 'pinch') {
        this.native.mouseUp(gesture.x, gesture.y, RIGHT);
        // The finger left on the glass does nothing until all are lifted.
        this.gesture = { kind: 'done' };
      } else if (gesture.kind === 'orbit') {
        this.native.mouseUp(x, y, LEFT);
        this.gesture = null;
      } else if (gesture.kind === 'tap' && event.type === 'pointerup') {
        this.tap(gesture.x, gesture.y);
        this.gesture = null;
      }
      if (touches.size === 0) this.gesture = null;
    },

    moveGesture(touch) {
      const gesture = this.gesture;
      if (!gesture) return;
      if (gesture.kind === 'tap') {
        if (Math.abs(touch.x - touch.startX) < TAP_SLOP && Math.abs(touch.y - touch.startY) < TAP_SLOP) return;
        // One finger orbits as the left button does.
        this.native.mouseDown(touch.startX, touch.startY, LEFT);
        this.gesture = { kind: 'orbit' };
      }
      if (this.gesture.kind === 'orbit') {
        this.native.mouseMove(touch.x, touch.y);
      } else if (gesture.kind === 'pinch') {
        const [a, b] = this.touches.values();
        const x = Math.round((a.x + b.x) / 2);
        const y = Math.round((a.y + b.y) / 2);
        const distance = Math.max(1, Math.hypot(a.x - b.x, a.y - b.y));
        // The pair's middle pans as the right button does; their distance zooms as the wheel.
        this.native.mouseMove(x, y);
        const notches = Math.log2(distance / gesture.distance) * PINCH_NOTCHES;
        if (Math.abs(notches) >= 0.25) {
          this.native.wheel(x, y, 0, notches * WHEEL_NOTCH);
          gesture.distance = distance;
        }
        Object.assign(gesture, { x, y });
      }
    },

    startPinch() {
      if (this.gesture && this.gesture.kind === 'orbit') {
        const [first] = this.touches.values();
        this.native.mouseUp(first.x, first.y, LEFT);
      }
      const [a, b] = this.touches.values();
      const x = Math.round((a.x + b.x) / 2);
      const y = Math.round((a.y + b.y) / 2);
      this.native.mouseDown(x, y, RIGHT);
      this.gesture = { kind: 'pinch', x, y, distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)) };
    },

    // A tap picks as a click does; a second one close by soon after zooms as a double click.
    tap(x, y) {
      this.native.mouseDown(x, y, LEFT);
      this.native.mouseUp(x, y, LEFT);
      const last = this.lastTap;
      const now = performance.now();
      if (last && now - last.time < DOUBLE_TAP_MS && Math.hypot(x - last.x, y - last.y) < DOUBLE_TAP_SLOP) {
        this.native.mouseDblClick(x, y, LEFT);
        this.lastTap = null;
      } else {
        this.lastTap = { x, y, time: now };
      }
    },

    // The drawing buffer follows the display's density (and its changes: zoom, another screen)
    // and the area's size, within the pixel cap; input and the overlay stay in CSS pixels.
    followPixelRatio() {
      let applied = 0;
      const apply = () => {
        if (!this.native) return;
        const [width, height] = this.size();
        const ratio = pixelRatioFor(width, height);
        if (ratio !== applied) this.native.setPixelRatio(ratio);
        applied = ratio;
      };
      // Not every change of density is announced (an emulated one is not): frames look too.
      this.followDensity = apply;
      let query = null;
      const watch = () => {
        if (query) query.removeEventListener('change', watch);
        query = window.matchMedia(`(resolution: ${Number(window.devicePixelRatio) || 1}dppx)`);
        query.addEventListener('change', watch);
        apply();
      };
      window.addEventListener('resize', apply);
      const sizes = new ResizeObserver(apply);
      sizes.observe(this.area);
      watch();
      this.stopFollowingPixelRatio = () => {
        sizes.disconnect();
        window.removeEventListener('resize', apply);
        if (query) query.removeEventListener('change', watch);
      };
    },

    // The current view as a PNG: drawn now so that the canvas holds it when it is read.
    async captureView() {
      await this.element.viewerReady;
      if (!this.native || this.contextLost) throw new Error('The view cannot be captured: no graphics.');
      this.native.redraw();
      return new Promise((resolve, reject) => {
        this.canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('The view cannot be captured.'))),
          'image/png');
      });
    },

    // A lost context takes all of the viewer's GL objects with it: the viewer goes (its GL calls
    // do nothing now), keeping its scenario and camera; questions answer as before a load and
    // actions wait. On restore a new viewer on the same canvas loads the same scenario again and
    // returns to that camera.
    loseGraphics() {
      this.contextLost = true;
      if (!this.native) return;
      this.lostView = { camera: safely('camera', () => this.native.cameraView()), load: this.lastLoad };
      this.native.delete();
      this.native = null;
    },

    restoreGraphics() {
      this.contextLost = false;
      const lost = this.lostView;
      if (!lost || this.destroyed || !this.module) return;
      this.lostView = null;
      const [width, height] = this.size();
      this.native = new this.module.WebViewer(this.pageSide(), width, height);
      this.native.setPixelRatio(pixelRatioFor(width, height));
      if (this.followDensity) this.followDensity();
      const { camera, load } = lost;
      if (camera) {
        this.element.addEventListener('scenarioloaded', () => safely('camera', () => {
          this.call('setLookAt', camera.slice(3, 6));
          this.call('setCameraPos', camera.slice(0, 3));
        }), { once: true });
      }
      if (load) safely(load[0], () => this.call(load[0], load[1]));
      for (const [name, args] of this.queued.splice(0)) safely(name, () => this.call(name, args));
    },
  });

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
