// <tamo-viewer src="scenarios/demo/" autoplay>: a viewer as an element of its own, beside the
// <object> form. Made by the parser or by a script, it answers at once as an upgraded <object>
// does (actions wait for the module); its area and module come when it joins a document and go
// when it leaves it (a move within the same task keeps them). src loads a scenario, again
// whenever it changes; autoplay lets the scenario's auto-play sequence play, as <video> does.
import { adoptViewerStyles } from './styles.mjs';
import { Viewer } from './viewer.mjs';

export const VIEWER_ELEMENT = 'tamo-viewer';
// Properties a page may have set on the element before its definition, which would hide ours.
const REFLECTED = ['src', 'autoplay'];
const viewerOf = new WeakMap();

function loadSource(element) {
  // A failure is told by the "error" event.
  element.load(element.getAttribute('src')).catch(() => {});
}

class TamoViewerElement extends HTMLElement {
  static get observedAttributes() {
    return ['src', 'autoplay'];
  }

  constructor() {
    super();
    viewerOf.set(this, new Viewer(this, { attachLater: true, autoplay: false }));
  }

  get src() {
    return this.getAttribute('src') ?? '';
  }

  set src(value) {
    this.setAttribute('src', value);
  }

  get autoplay() {
    return this.hasAttribute('autoplay');
  }

  set autoplay(value) {
    this.toggleAttribute('autoplay', Boolean(value));
  }

  connectedCallback() {
    for (const name of REFLECTED) {
      if (!Object.prototype.hasOwnProperty.call(this, name)) continue;
      const value = this[name];
      delete this[name];
      this[name] = value;
    }
    let viewer = viewerOf.get(this);
    if (viewer.attached && !viewer.destroyed) {
      // Moved: the viewer stays, its rules join the new document or shadow root.
      adoptViewerStyles(this);
      return;
    }
    if (viewer.destroyed) {
      viewer = new Viewer(this, { attachLater: true, autoplay: this.autoplay });
      viewerOf.set(this, viewer);
    }
    viewer.attach();
    if (this.hasAttribute('src')) loadSource(this);
  }

  disconnectedCallback() {
    const viewer = viewerOf.get(this);
    queueMicrotask(() => {
      if (!this.isConnected && !viewer.destroyed) viewer.destroy();
    });
  }

  attributeChangedCallback(name, before, after) {
    const viewer = viewerOf.get(this);
    // As <video>: the scenario's auto-play sequence plays only when the page asks for it.
    if (name === 'autoplay') viewer.setAutoplay(after !== null);
    // Before the element is connected, connectedCallback loads it.
    if (name === 'src' && after !== null && after !== before && viewer.attached && !viewer.destroyed) loadSource(this);
  }
}

/// Defines <tamo-viewer> once per page, whichever of the page scripts comes first.
export function defineViewerElement() {
  if (!window.customElements || customElements.get(VIEWER_ELEMENT)) return;
  customElements.define(VIEWER_ELEMENT, TamoViewerElement);
}
