// Elements that become viewers: <object type="application/x-tamoviewerweb"> and <embed> of that
// type, upgraded on request or, once observe() runs, as they appear in the document; and
// <tamo-viewer>, a viewer by itself once defined.
import './viewer-app.mjs';
import './viewer-display.mjs';
import { VIEWER_ELEMENT } from './viewer-element.mjs';
import { Viewer } from './viewer.mjs';

export { defineViewerElement } from './viewer-element.mjs';

export const MIME_TYPE = 'application/x-tamoviewerweb';
const SELECTOR = `object[type="${MIME_TYPE}"], embed[type="${MIME_TYPE}"]`;
const viewers = new WeakMap();

/// Makes element a viewer (once; again later does nothing) and answers element, whose methods the
/// page may call at once.
export function upgrade(element) {
  if (!(element instanceof Element)) throw new TypeError('upgrade needs an element');
  if (element.localName === VIEWER_ELEMENT) return element;
  if (!viewers.has(element)) viewers.set(element, new Viewer(element));
  return element;
}

function adoptWithin(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) return;
  if (node.matches(SELECTOR)) upgrade(node);
  node.querySelectorAll(SELECTOR).forEach(upgrade);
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

/// Lets go of element's viewer (its module and scenario) when element has left the document.
export function release(element) {
  dropWithin(element);
}

let observing = false;
/// Upgrades the document's viewer elements now and whenever they are added, and releases them
/// when they are removed.
export function observe() {
  if (observing) return;
  observing = true;
  // Elements parsed before this script answer the scripts after it at once; the parser's later
  // elements and the page's own insertions arrive through the observer.
  const scan = () => document.querySelectorAll(SELECTOR).forEach(upgrade);
  scan();
  new MutationObserver((records) => {
    for (const record of records) {
      record.addedNodes.forEach(adoptWithin);
      record.removedNodes.forEach(dropWithin);
    }
  }).observe(document.documentElement, { childList: true, subtree: true });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', scan);
}
