// Types of tamoviewer.mjs, the viewer as an ES module for applications and bundlers. Importing it
// defines <tamo-viewer> and upgrades no <object>: the application calls upgrade() on its elements
// or observe() for the document.
import type { TamoViewerElement } from './tamoviewer.js';

export type {
  TamoViewerApplication, TamoViewerCamera, TamoViewerCredit, TamoViewerCustomElement, TamoViewerElement,
  TamoViewerErrorCode, TamoViewerErrorDetail, TamoViewerEventMap, TamoViewerFeature, TamoViewerFlyToOptions,
  TamoViewerLoadError, TamoViewerLoadProgressDetail, TamoViewerLogDetail, TamoViewerMethod, TamoViewerNeutral,
  TamoViewerPickDetail, TamoViewerScenario, TamoViewerSequenceChangeDetail,
} from './tamoviewer.js';

/** "application/x-tamoviewerweb": the type of the <object> and <embed> elements that observe() upgrades. */
export declare const MIME_TYPE: string;

/**
 * Makes element a viewer over a canvas of its size and answers it; its methods answer at once
 * (actions wait for the module, questions answer their neutral values). Again later does nothing;
 * a <tamo-viewer> is answered as it is. (The viewer's type comes first: its events' overloads are
 * the ones that give their detail.)
 */
export declare function upgrade<E extends Element>(element: E): TamoViewerElement & E;

/** Lets go of the viewer of an element that has left the document: its module and scenario. */
export declare function release(element: Element): void;

/** Upgrades the document's viewer elements now and as they are added; releases them when removed. */
export declare function observe(): void;

/**
 * The folder of the module files (tamoweb-*.js, .wasm). Beside tamoviewer.mjs by default; an
 * application whose bundler moved the script names where it copied them. Relative addresses are
 * read against the page.
 */
export declare function setBaseUrl(url: string | URL): void;

/** The folder the module files are loaded from, ending with "/". */
export declare function baseUrl(): string;
