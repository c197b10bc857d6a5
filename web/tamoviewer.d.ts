// Types of the Tamo Web Viewer's page interface: the element's methods, "version", and its events
// with their detail. Include tamoviewer.js as a script (every <object type="application/x-tamoviewerweb">
// or <embed> of the page becomes a TamoViewerElement), or import tamoviewer.mjs (tamoviewer.d.mts).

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

export interface TamoViewerEventMap extends HTMLElementEventMap {
  /** The scenario's description has been loaded: its layers and sequences can be asked for. */
  scenarioloaded: CustomEvent<{ args: [] }>;
  log: CustomEvent<TamoViewerLogDetail>;
  /** The counts of outstanding or completed requests changed. */
  loadprogress: CustomEvent<TamoViewerLoadProgressDetail>;
  /** The view has everything it needs; again after the camera or layers change and it completes anew. */
  viewcomplete: CustomEvent<Record<string, never>>;
}

export interface TamoViewerElement extends HTMLElement {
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
