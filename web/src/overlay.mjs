// The overlay: the element the statements call "canvas", in a shadow root of the viewer's area
// so that no scenario style reaches the page, and painted only inside the area (contain: paint
// also holds positioned content in). The page's own $ (jQuery and a transform extension) is
// used only when the element has the attribute data-page-dollar; it then receives the overlay's
// elements (never a selector) and sanitised content only. Captions and annotations are parts of
// the shadow root ("caption", "annotation", see sanitise.mjs): a page styles them with ::part
// rules of its own style sheets, which a strict Content-Security-Policy allows.
import { applyStyle, applyStyles, sanitiseHtml, styleDeclarations, styleText } from './sanitise.mjs';
import { parseStatements, PERCENT } from './statements.mjs';
import { adoptOverlayStyles } from './styles.mjs';
import { safely } from './values.mjs';

export class Overlay {
  constructor(element) {
    this.element = element;
    this.host = document.createElement('div');
    this.host.className = 'tamoviewer-overlay';
    this.root = this.host.attachShadow({ mode: 'open' });
    this.canvas = document.createElement('div');
    this.canvas.id = 'canvas';
    this.root.appendChild(this.canvas);
    adoptOverlayStyles(this.root);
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
        const sanitised = sanitiseHtml(args[0], origins);
        if (!sanitised) continue;
        if ($) $(element).append(sanitised.fragment);
        else element.appendChild(sanitised.fragment);
        applyStyles(sanitised.styles);
      }
    } else if (method === 'remove') {
      // The overlay itself stays.
      const removable = elements.filter((element) => element !== this.canvas);
      if ($) $(removable).remove();
      else removable.forEach((element) => element.remove());
    } else if (method === 'fadeTo') {
      const opacity = String(Math.min(Math.max(args[1], 0), 1));
      if ($) $(elements).fadeTo(0, opacity);
      else elements.forEach((element) => element.style.setProperty('opacity', opacity));
    } else if (method === 'attr') {
      const declarations = styleDeclarations(args[1]);
      if ($) $(elements).attr('style', styleText(declarations));
      else elements.forEach((element) => applyStyle(element, declarations));
    } else if (method === 'transform') {
      const [scale, origin] = [args[0].scale, args[0].origin];
      const validOrigin = origin.every((o) => PERCENT.test(o)) ? origin : null;
      if ($ && $.fn && typeof $.fn.transform === 'function') {
        $(elements).transform(validOrigin ? { scale, origin: validOrigin } : { scale });
        return;
      }
      for (const element of elements) {
        element.style.setProperty('transform', `scale(${scale[0]}, ${scale[1]})`);
        if (validOrigin) element.style.setProperty('transform-origin', `${validOrigin[0]} ${validOrigin[1]}`);
      }
    }
  }
}
