// Sanitising: scenario HTML and styles keep what presents text and pictures, nothing that acts.
// DOMPurify is the package's own copy, used through an instance of its own: a page's DOMPurify
// (global or not) and its settings stay untouched. Styles are never written as style attributes
// or style text, which a page's Content-Security-Policy without 'unsafe-inline' refuses, nor even
// parsed as such: they are read in a constructed style sheet and set property by property.
import DOMPurify from 'dompurify';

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
let parser = null;

/// The presentational declarations of a style text, as [name, value, priority]: no fixed or
/// sticky positioning, nothing loaded. Read by the browser's own CSS parser: whatever follows a
/// closing brace in the text lands in rules that are never looked at.
export function styleDeclarations(text) {
  parser = parser || new CSSStyleSheet();
  try {
    parser.replaceSync(`x{${String(text)}}`);
  } catch {
    return [];
  }
  const rule = parser.cssRules[0];
  const style = rule && rule.style;
  const kept = [];
  const count = style ? style.length : 0;
  for (let i = 0; i < count; ++i) {
    const name = style[i];
    const value = style.getPropertyValue(name);
    if (!STYLE_PROPERTY.test(name) || STYLE_VALUE_FORBIDDEN.test(value)) continue;
    if (name === 'position' && !STYLE_POSITION.test(value)) continue;
    kept.push([name, value, style.getPropertyPriority(name)]);
  }
  parser.replaceSync('');
  return kept;
}

/// The declarations as style text (for a page's own $, which takes text).
export function styleText(declarations) {
  return declarations.map(([name, value, priority]) => `${name}: ${value}${priority ? ' !' + priority : ''};`)
    .join(' ');
}

/// Replaces element's inline style with the declarations, through the CSS object model.
export function applyStyle(element, declarations) {
  const style = element.style;
  while (style.length > 0) style.removeProperty(style[0]);
  for (const [name, value, priority] of declarations) style.setProperty(name, value, priority);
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
/// The viewer's own DOMPurify instance, with its hook; null where DOMPurify cannot work.
function strictPurifier() {
  if (purifier !== undefined) return purifier;
  const instance = DOMPurify(window);
  if (!instance.isSupported) return (purifier = null);
  instance.addHook('uponSanitizeAttribute', (node, data) => {
    if (LINK_ATTRIBUTES.has(data.attrName)) data.keepAttr = allowedUrl(node, data.attrName, data.attrValue);
  });
  return (purifier = instance);
}

// The classes of the viewer's fragments that a page may style, from outside the shadow root, as
// .tamoviewer-overlay::part(caption) and so on; annotations are the part "annotation" too.
const STYLED_CLASSES = ['caption', 'canvas-overlay', 'annotationBg'];
const ANNOTATION_ID = /^annotation_\d+$/;

function markParts(fragment) {
  for (const element of fragment.querySelectorAll('*')) {
    const parts = STYLED_CLASSES.filter((c) => element.classList.contains(c));
    if (ANNOTATION_ID.test(element.id)) parts.push('annotation');
    if (parts.length > 0) element.setAttribute('part', parts.join(' '));
  }
}

// A browser reports every style attribute it parses under a policy without 'unsafe-inline' for
// styles, also in a document that never shows (DOMParser's, DOMPurify's): a console error and a
// report per attribute, though nothing is applied. So the text is parsed with every "style" marked
// (no attribute is a style attribute then), and the marks come off again in the parsed tree: text
// and values as they were, each style attribute's declarations kept aside under STYLE_INDEX.
const MARK = '\uE000';
const MARKED_STYLE = MARK + 'style';
const STYLE_INDEX = 'data-tamoviewer-style';
const unmark = (text) => text.split(MARK).join('');

// The body of html parsed without style attributes, and their declarations in index order.
function parseWithoutStyles(html) {
  const marked = String(html).split(MARK).join('').replace(/style/gi, (found) => MARK + found);
  const body = new DOMParser().parseFromString(marked, 'text/html').body;
  const declarations = [];
  const walker = body.ownerDocument.createTreeWalker(body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT | NodeFilter.SHOW_COMMENT);
  const doomed = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType !== Node.ELEMENT_NODE) {
      node.nodeValue = unmark(node.nodeValue);
      continue;
    }
    // <style> and other elements whose name holds a mark: no element the viewer keeps.
    if (node.localName.includes(MARK)) {
      doomed.push(node);
      continue;
    }
    for (const attribute of Array.from(node.attributes)) {
      const name = attribute.name;
      if (name === MARKED_STYLE) {
        const kept = styleDeclarations(unmark(attribute.value));
        if (kept.length > 0) {
          node.setAttribute(STYLE_INDEX, String(declarations.length));
          declarations.push(kept);
        }
        node.removeAttribute(name);
      } else if (name.includes(MARK) || name === STYLE_INDEX) {
        node.removeAttribute(name);
      } else if (attribute.value.includes(MARK)) {
        node.setAttribute(name, unmark(attribute.value));
      }
    }
  }
  for (const node of doomed) node.remove();
  return { body, declarations };
}

/// What html may show: {fragment, styles}, or null where DOMPurify cannot work (then nothing is
/// inserted). The fragment carries no style attribute: styles lists [element, declarations] to
/// apply with applyStyles once the fragment is in the page.
export function sanitiseHtml(html, origins) {
  const instance = strictPurifier();
  if (!instance) return null;
  const { body, declarations } = parseWithoutStyles(html);
  pictureOrigins = origins;
  let fragment;
  try {
    fragment = instance.sanitize(body, { ...PURIFY_PROFILE, ADD_ATTR: [STYLE_INDEX] });
  } finally {
    pictureOrigins = [];
  }
  markParts(fragment);
  const styles = [];
  for (const element of fragment.querySelectorAll(`[${STYLE_INDEX}]`)) {
    const kept = declarations[Number(element.getAttribute(STYLE_INDEX))];
    element.removeAttribute(STYLE_INDEX);
    if (kept) styles.push([element, kept]);
  }
  return { fragment, styles };
}

export function applyStyles(styles) {
  for (const [element, declarations] of styles) applyStyle(element, declarations);
}
