// For page authors and their visitors: annotation content that takes clicks, touch and pen,
// high-density displays, a lost WebGL context, and pictures of the view.
import { safely } from './values.mjs';
import { Viewer, WHEEL_NOTCH } from './viewer.mjs';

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
    if (this.holdsContent(event)) return true;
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
    this.abandonWaits('The WebGL context was lost.');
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
    if (load) safely(load[0], () => this.perform(load[0], load[1]));
    for (const [name, args] of this.queued.splice(0)) safely(name, () => this.perform(name, args));
  },
});
