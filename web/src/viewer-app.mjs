// For applications: the camera on the globe, flights the page can await, picking, the terrain's
// height, playing sequences, loads as promises and the scenario's credits, with the events
// "camerachange", "cameraidle", "pick", "error" and "sequencechange". Their on... properties are
// called with the event, as the DOM calls onclick.
import { Viewer } from './viewer.mjs';
import { safely } from './values.mjs';

// Each event's detail, from the arguments the module fires it with; the camera's as it is when
// the event is dispatched.
const APPLICATION_EVENTS = new Map([
  ['camerachange', (viewer) => viewer.camera()],
  ['cameraidle', (viewer) => viewer.camera()],
  ['pick', (viewer, [classId, featureId, layer, lat, lon, height, x, y]) => pickDetail({
    feature: classId === null ? null : { classId, featureId }, layer, lat, lon, height, x, y,
  })],
  ['error', (viewer, [code, message, url]) => ({ code: String(code), message: String(message), url: url || null })],
  ['sequencechange', (viewer, [index, state, time]) => ({ index, state, time })],
]);
// The module's own events, for the page script alone: never dispatched, no handler called.
const INTERNAL_EVENT = /^_/;
// Errors that end a load instead of its "scenarioloaded".
const FATAL_LOAD_ERRORS = new Set(['scenario-not-found', 'scenario-invalid', 'out-of-memory']);
// The module's flyTo answers, besides a flight's number.
const NO_FLIGHT = -1;
const ARRIVED_AT_ONCE = 0;

const abortError = (message) => new DOMException(message, 'AbortError');
const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);

// The same shape from a click and from pickAt: nulls where nothing was hit.
function pickDetail(pick) {
  const feature = pick.feature ? { classId: pick.feature.classId, featureId: pick.feature.featureId } : null;
  const at = (name) => (isFiniteNumber(pick[name]) ? pick[name] : null);
  return { feature, layer: pick.layer || null, lat: at('lat'), lon: at('lon'), height: at('height'), x: at('x'), y: at('y') };
}

// flyTo's options as the module takes them: NaN keeps the camera's height, heading or pitch, and
// chooses the duration by distance.
function flightTarget(options) {
  if (!options || typeof options !== 'object') throw new TypeError('flyTo needs {lat, lon} in degrees.');
  const number = (name, required) => {
    const value = options[name];
    if (value === undefined || value === null) {
      if (required) throw new TypeError(`flyTo needs ${name} in degrees.`);
      return NaN;
    }
    if (!isFiniteNumber(value)) throw new TypeError(`flyTo's ${name} is not a finite number.`);
    return value;
  };
  return {
    lat: number('lat', true), lon: number('lon', true), height: number('height'), heading: number('heading'),
    pitch: number('pitch'), duration: number('duration'),
  };
}

// Whether this browser can make a WebGL context at all: a module that did not start for want of
// one is no fault of its files.
function webglAvailable() {
  const canvas = document.createElement('canvas');
  const gl = safely('WebGL', () => canvas.getContext('webgl') || canvas.getContext('experimental-webgl'));
  const lose = gl && gl.getExtension('WEBGL_lose_context');
  if (lose) lose.loseContext();
  return Boolean(gl);
}

Object.assign(Viewer.prototype, {
  defineApplicationApi() {
    const element = this.element;
    // Flights under way by their number, and the load the page awaits: {resolve, reject}.
    this.flights = new Map();
    this.pendingLoad = null;
    Object.assign(element, {
      getCamera: () => this.getCamera(),
      flyTo: (options) => this.flyTo(options),
      pickAt: (x, y) => this.pickAt(x, y),
      heightAt: (lat, lon) => this.heightAt(lat, lon),
      load: (url) => this.load(url),
      play: (index) => this.play(index),
      pause: () => this.pause(),
      getCredits: () => this.getCredits(),
    });
    this.handlerListeners = [];
    for (const type of APPLICATION_EVENTS.keys()) {
      const property = `on${type}`;
      // The DOM calls its own on... properties (onerror) itself.
      if (property in HTMLElement.prototype) continue;
      if (!(property in element)) element[property] = null;
      const listener = (event) => {
        const handler = element[property];
        if (typeof handler === 'function') handler.call(element, event);
      };
      element.addEventListener(type, listener);
      this.handlerListeners.push([type, listener]);
    }
  },

  forgetApplicationApi() {
    for (const [type, listener] of this.handlerListeners.splice(0)) this.element.removeEventListener(type, listener);
  },

  camera() {
    return this.native ? this.native.getCamera() : null;
  },

  getCamera() {
    this.ensureAlive();
    return this.camera();
  },

  // Async so that every refusal is a rejection.
  async flyTo(options) {
    this.ensureAlive();
    const target = flightTarget(options);
    if (!this.native) throw new Error('The viewer cannot fly before its module and a scenario have loaded.');
    this.abortFlights('Another flight replaced this one.');
    const id = Number(this.native.flyTo(target.lat, target.lon, target.height, target.heading, target.pitch,
      target.duration));
    if (id === NO_FLIGHT) {
      throw new Error('The viewer cannot fly there: no scenario with a geographic reference, or a place off the globe.');
    }
    if (id === ARRIVED_AT_ONCE) return this.camera();
    return new Promise((resolve, reject) => this.flights.set(id, { resolve, reject }));
  },

  endFlight(id, arrived) {
    const flight = this.flights.get(Number(id));
    if (!flight) return;
    this.flights.delete(Number(id));
    if (arrived) flight.resolve(this.camera());
    else flight.reject(abortError('The flight was interrupted.'));
  },

  abortFlights(message) {
    const flights = Array.from(this.flights.values());
    this.flights.clear();
    for (const flight of flights) flight.reject(abortError(message));
  },

  async pickAt(x, y) {
    this.ensureAlive();
    if (!isFiniteNumber(x) || !isFiniteNumber(y)) throw new TypeError('pickAt needs x and y in CSS pixels of the element.');
    const pick = this.native ? this.native.pickAt(Math.round(x), Math.round(y)) : null;
    if (!pick) throw new Error('Nothing can be picked before a scenario has loaded.');
    return pickDetail(pick);
  },

  heightAt(lat, lon) {
    this.ensureAlive();
    if (!this.native || !isFiniteNumber(lat) || !isFiniteNumber(lon)) return null;
    const height = this.native.heightAt(lat, lon);
    return isFiniteNumber(height) ? height : null;
  },

  play(index) {
    this.ensureAlive();
    if (!this.native || !Number.isInteger(index) || index < 0) return false;
    return Boolean(this.native.play(index));
  },

  pause() {
    this.ensureAlive();
    if (this.native) this.native.pause();
  },

  getCredits() {
    this.ensureAlive();
    return this.credits.list();
  },

  // Settles at the scenario's "scenarioloaded", or with the error that ends it first.
  load(url) {
    return new Promise((resolve, reject) => {
      this.call('loadRemoteScenario', [url]);
      this.pendingLoad = { resolve, reject };
    });
  },

  abortLoad(message) {
    const waiting = this.pendingLoad;
    this.pendingLoad = null;
    if (waiting) waiting.reject(abortError(message));
  },

  // What the page waits for ends with the viewer or its graphics.
  abandonWaits(message) {
    this.abortFlights(message);
    this.abortLoad(message);
  },

  // A load was asked for: the scenario shown goes, and with it what the page waited for.
  scenarioReplaced() {
    this.abortLoad('Another load replaced this one.');
    this.abortFlights('A load interrupted the flight.');
    this.credits.clear();
  },

  // Before the page hears "scenarioloaded": its credits show. The load's promise has its answer at
  // the end of the task, unless an error ended the load meanwhile: the module tells of a
  // description that failed after the frame that told of the load, in the same task.
  scenarioLoaded() {
    this.credits.show((this.native && safely('credits', () => this.native.credits())) || []);
    const waiting = this.pendingLoad;
    if (!waiting) return;
    queueMicrotask(() => {
      if (this.pendingLoad !== waiting) return;
      this.pendingLoad = null;
      waiting.resolve(this.scenarioSummary());
    });
  },

  scenarioSummary() {
    const ask = (name, ...args) => this.perform(name, args);
    return {
      layers: Array.from({ length: ask('getLayerCount') }, (_, i) => ({
        name: ask('getLayerName', i), visible: ask('getLayerVisibility', i),
      })),
      sequences: Array.from({ length: ask('getSequenceCount') }, (_, i) => ({
        label: ask('getSequenceLabel', i), duration: ask('getSequenceDuration', i), previewPath: ask('getSequencePreviewPath', i),
      })),
    };
  },

  loadFailed({ code, message, url }) {
    const waiting = this.pendingLoad;
    if (!waiting || !FATAL_LOAD_ERRORS.has(code)) return;
    this.pendingLoad = null;
    waiting.reject(Object.assign(new Error(message), { code, url }));
  },

  // Answers whether the module's event is this interface's (dispatched here) or internal.
  applicationEvent(name, args) {
    if (name === '_flightend') this.endFlight(args[0], args[1]);
    if (INTERNAL_EVENT.test(name)) return true;
    const type = name.replace(/^on/, '');
    if (!APPLICATION_EVENTS.has(type)) return false;
    const detail = APPLICATION_EVENTS.get(type)(this, args);
    if (type === 'error') this.loadFailed(detail);
    this.element.dispatchEvent(new CustomEvent(type, { detail }));
    return true;
  },

  reportError(code, message, url) {
    if (!this.destroyed) this.applicationEvent('onerror', [code, message, url]);
  },

  // The module's files could not be loaded or started; the element shows why already.
  reportStartFailure(error) {
    if (webglAvailable()) this.reportError('module-failed', error.message, error.url || null);
    else this.reportError('webgl-unavailable', `No WebGL context could be made (${error.message}).`, null);
  },

  // The module runs but has no graphics; it shows its own message in the area.
  reportNoGraphics() {
    this.reportError('webgl-unavailable', 'No WebGL context could be made: the viewer cannot draw.', null);
  },
});
