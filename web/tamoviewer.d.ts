// Types of the Tamo Web Viewer's page interface: the element's methods, "version", and its events
// with their detail. Include tamoviewer.js as a script (every <object type="application/x-tamoviewerweb">
// or <embed> of the page becomes a TamoViewerElement, and <tamo-viewer> is one), or import
// tamoviewer.mjs (tamoviewer.d.mts).

/** A question's answer before the module has loaded and while there is nothing to ask. */
export type TamoViewerNeutral = number | string | boolean;

export interface TamoViewerMethod {
  name: string;
  /** A question answers a value at once; an action changes something and answers nothing. */
  kind: 'question' | 'action';
  /** A question's answer before the module has loaded (and with nothing loaded). */
  neutral?: TamoViewerNeutral;
}

export interface TamoViewerLogDetail {
  /** The message's level: 1 error, 2 information. */
  level: number;
  message: string;
}

export interface TamoViewerLoadProgressDetail {
  /** Requests of the scenario whose data has not arrived yet (runningRequests()). */
  outstanding: number;
  /** Requests of the scenario no longer on their way, since it was loaded. */
  completed: number;
}

/** The camera on the globe, and its eye in scene coordinates. */
export interface TamoViewerCamera {
  /** WGS 84 degrees. */
  lat: number;
  lon: number;
  /** Metres, as the scenario's heights (its terrain's). */
  height: number;
  /** Degrees clockwise from true north, 0 to 360. */
  heading: number;
  /** Degrees; negative looking down. */
  pitch: number;
  /** Scene metres (see latLonToScene). */
  x: number;
  y: number;
  z: number;
}

export interface TamoViewerFlyToOptions {
  lat: number;
  lon: number;
  /** Metres; the camera's height when missing. */
  height?: number;
  /** Degrees clockwise from true north; the camera's when missing. */
  heading?: number;
  /** Degrees, negative looking down; the camera's when missing. */
  pitch?: number;
  /** Seconds; 0 jumps there at once; chosen by the distance when missing. */
  duration?: number;
}

export interface TamoViewerFeature {
  classId: number;
  featureId: number;
}

/** What lies under a point of the view. The place is where its ray meets the terrain; all null when it meets none. */
export interface TamoViewerPickDetail {
  /** The feature hit, null for none (the ground, the sky). */
  feature: TamoViewerFeature | null;
  /** The key of the feature's layer in the scenario's "layers" ("Buildings"); null without a feature. */
  layer: string | null;
  lat: number | null;
  lon: number | null;
  /** Metres, as the scenario's heights. */
  height: number | null;
  /** Scene metres. */
  x: number | null;
  y: number | null;
}

/**
 * What went wrong: the scenario's description is missing (scenario-not-found) or unusable
 * (scenario-invalid), one of its files did not load (resource-failed), the viewer ran out of memory
 * and dropped the scenario (out-of-memory), the browser has no WebGL (webgl-unavailable), or the
 * module's files could not be loaded or started (module-failed).
 */
export type TamoViewerErrorCode = 'scenario-not-found' | 'scenario-invalid' | 'resource-failed' | 'out-of-memory'
  | 'webgl-unavailable' | 'module-failed';

export interface TamoViewerErrorDetail {
  code: TamoViewerErrorCode;
  message: string;
  /** The scenario's or the file's address; null when none is concerned. */
  url: string | null;
}

export interface TamoViewerSequenceChangeDetail {
  /** The sequence's index. */
  index: number;
  state: 'playing' | 'paused' | 'ended';
  /** Seconds into the sequence. */
  time: number;
}

/** The scenario as load() answers it, once its description has loaded. */
export interface TamoViewerScenario {
  layers: { name: string; visible: boolean }[];
  sequences: { label: string; duration: number; previewPath: string }[];
}

/** load()'s rejection when the scenario cannot be shown. */
export interface TamoViewerLoadError extends Error {
  code: 'scenario-not-found' | 'scenario-invalid' | 'out-of-memory';
  url: string | null;
}

/** Who owns the scenario's data: a text, and an http(s) address or null. */
export interface TamoViewerCredit {
  text: string;
  link: string | null;
}

/** "error" has the viewer's detail, not the ErrorEvent of a script or resource. */
export interface TamoViewerEventMap extends Omit<HTMLElementEventMap, 'error'> {
  /** The scenario's description has been loaded: its layers and sequences can be asked for. */
  scenarioloaded: CustomEvent<{ args: [] }>;
  log: CustomEvent<TamoViewerLogDetail>;
  /** The counts of outstanding or completed requests changed. */
  loadprogress: CustomEvent<TamoViewerLoadProgressDetail>;
  /** The view has everything it needs; again after the camera or layers change and it completes anew. */
  viewcomplete: CustomEvent<Record<string, never>>;
  /** The camera moved (at most once a frame). */
  camerachange: CustomEvent<TamoViewerCamera>;
  /** The camera has come to rest after it moved. */
  cameraidle: CustomEvent<TamoViewerCamera>;
  /** A click or tap on the view picked what lies there. */
  pick: CustomEvent<TamoViewerPickDetail>;
  error: CustomEvent<TamoViewerErrorDetail>;
  /** A sequence started playing, was paused, or ended. */
  sequencechange: CustomEvent<TamoViewerSequenceChangeDetail>;
}

type TamoViewerHandler<K extends keyof TamoViewerEventMap> =
  ((this: TamoViewerElement, event: TamoViewerEventMap[K]) => unknown) | null;

/**
 * The application interface, which the page script adds beside the module's scripting methods:
 * the camera on the globe, flights, picking, the terrain's height, playing, loads as promises and
 * the scenario's credits. Methods that answer promises reject when the viewer is released or its
 * WebGL context is lost meanwhile.
 */
export interface TamoViewerApplication {
  /** The camera; null before the module and a scenario with a geographic reference have loaded. */
  getCamera: () => TamoViewerCamera | null;
  /**
   * Flies the camera to a place: resolves with the camera on arrival; rejects with a DOMException
   * "AbortError" when the visitor's input or another call (flyTo, a load, setCameraPos, resetCamera,
   * playSequence, play...) interrupts the flight, with a TypeError without finite lat and lon, and
   * with an Error before the module and a scenario with a geographic reference have loaded.
   */
  flyTo: (options: TamoViewerFlyToOptions) => Promise<TamoViewerCamera>;
  /**
   * What lies under (x, y), CSS pixels of the element, as a click would pick it (without selecting
   * it); rejects before a scenario has loaded.
   */
  pickAt: (x: number, y: number) => Promise<TamoViewerPickDetail>;
  /** The terrain's height in metres; null outside its height field or before a scenario has loaded. */
  heightAt: (lat: number, lon: number) => number | null;
  /**
   * loadRemoteScenario(url), answered at its "scenarioloaded" with the scenario's layers and
   * sequences; rejects with a TamoViewerLoadError when it cannot be shown, and with a DOMException
   * "AbortError" when another load replaces it.
   */
  load: (url: string) => Promise<TamoViewerScenario>;
  /**
   * Plays sequence index: on from where it stands when it is the selected one, from its start
   * otherwise. False for an index without a sequence and before a scenario has loaded.
   */
  play: (index: number) => boolean;
  /** Pauses the sequence playing where it stands. */
  pause: () => void;
  /** The credits shown in the bottom-left corner; [] before a scenario has loaded. */
  getCredits: () => TamoViewerCredit[];

  /** Called with the event, as the DOM calls onclick (and as it calls onerror, the element's own). */
  oncamerachange: TamoViewerHandler<'camerachange'>;
  oncameraidle: TamoViewerHandler<'cameraidle'>;
  onpick: TamoViewerHandler<'pick'>;
  onsequencechange: TamoViewerHandler<'sequencechange'>;
}

export interface TamoViewerElement extends HTMLElement, TamoViewerApplication {
  /** "1.0.0", also before the module has loaded. */
  readonly version: string;
  /** Settles when the WebAssembly module has loaded; rejects when it cannot (the reason is shown in the element). */
  readonly viewerReady: Promise<void>;
  /** Every method with its kind: the page script's list before load, the module's after. */
  readonly viewerMethods: readonly TamoViewerMethod[];
  /**
   * The WebAssembly build that runs this viewer: "threads" in a cross-origin isolated page whose
   * browser has WebAssembly threads, "single" elsewhere; null before the module has loaded.
   */
  readonly viewerBuild: 'threads' | 'single' | null;

  // Camera (scene coordinates, metres).
  setCameraPos(x: number, y: number, z: number): void;
  setLookAt(x: number, y: number, z: number): void;
  /** Orbits the camera by angle degrees around the point it looks at. */
  rotateCamera(angle: number): void;
  resetCamera(): void;

  // Loading.
  /** A folder of the module's file system (see mountLocalFiles), ending with "/". */
  loadLocalScenario(path: string): void;
  /** The scenario's address, ending with "/"; the second argument is accepted and not used. */
  loadRemoteScenario(url: string, unused?: unknown): void;
  /** Requests whose data has not arrived yet; 0 once nothing is outstanding. */
  runningRequests(): number;

  // Layers and tiles.
  getLayerCount(): number;
  getLayerName(index: number): string;
  getLayerVisibility(index: number): boolean;
  setLayerVisibility(index: number, visible: boolean): void;
  getNumberOfTilesToDraw(): number;
  /** 9. */
  getDefaultNumberOfTilesToDraw(): number;
  setNumberOfTilesToDraw(count: number): void;

  // Show-motion sequences.
  getSequenceCount(): number;
  getSequencePreviewPath(index: number): string;
  getSequenceLabel(index: number): string;
  /** Seconds. */
  getSequenceDuration(index: number): number;
  /** Selects sequence index paused at its start; the same index again toggles pause and play. */
  playSequence(index: number): void;
  /** The index of the sequence playing, -1 when none is. */
  playingSequence(): number;
  timeInCurrentSequence(): number;
  setTimeInCurrentSequence(seconds: number): void;

  // Drawing settings.
  toggleBackfaces(): void;
  getDrawWatermarks(): boolean;
  setDrawWatermarks(draw: boolean): void;
  canUpdateWatermarkSettings(): boolean;

  // Input and earlier pages.
  /** A wheel turn at (x, y) in CSS pixels of the element; 120 per notch, positive away from the user. */
  onMouseWheel(x: number, y: number, dx: number, dy: number): void;
  /** Does nothing; kept for pages written for earlier versions. */
  setDrawBackground(...args: unknown[]): void;
  /** Does nothing; kept for pages written for earlier versions. */
  requestBinaryResource(...args: unknown[]): void;

  // The page script's own.
  /** Copies files the user opened into the module's file system under path; answers the folder. */
  mountLocalFiles(path: string, files: Iterable<File | { path: string; file: Blob }>): Promise<string>;
  /** The current view as a PNG (drawing-buffer pixels). */
  captureView(): Promise<Blob>;
  /**
   * WGS 84 degrees to scene metres through the loaded scenario's UTM zone and origin; null before
   * the module and a scenario have loaded, without a UTM coordinate system, or for arguments that
   * are not finite numbers.
   */
  latLonToScene(lat: number, lon: number): { x: number; y: number } | null;
  /** Scene metres to WGS 84 degrees; null as for latLonToScene, or outside the globe's range. */
  sceneToLatLon(x: number, y: number): { lat: number; lon: number } | null;

  onscenarioloaded: (() => void) | null;
  onlog: ((level: number, message: string) => void) | null;
  onloadprogress: ((outstanding: number, completed: number) => void) | null;
  onviewcomplete: (() => void) | null;

  addEventListener<K extends keyof TamoViewerEventMap>(type: K,
    listener: (this: TamoViewerElement, event: TamoViewerEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | AddEventListenerOptions): void;
  removeEventListener<K extends keyof TamoViewerEventMap>(type: K,
    listener: (this: TamoViewerElement, event: TamoViewerEventMap[K]) => unknown,
    options?: boolean | EventListenerOptions): void;
  removeEventListener(type: string, listener: EventListenerOrEventListenerObject,
    options?: boolean | EventListenerOptions): void;
}

/**
 * <tamo-viewer src="scenarios/demo/" autoplay>: defined by both page scripts. Its methods answer as
 * soon as it is made; its module starts when it joins a document and is released when it leaves.
 */
export interface TamoViewerCustomElement extends TamoViewerElement {
  /** The scenario's address, ending with "/": setting it (or the attribute) loads that scenario. */
  src: string;
  /** As on a video: with it, the scenario's auto-play sequence plays once loaded; without, none does. */
  autoplay: boolean;
}

declare global {
  interface HTMLElementTagNameMap {
    'tamo-viewer': TamoViewerCustomElement;
  }
}
