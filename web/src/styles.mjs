// The viewer's own styles, as constructed style sheets: a page whose Content-Security-Policy has
// no 'unsafe-inline' for styles blocks <style> elements and style attributes, not these. Values
// that change (sizes from attributes, a caption's fading) are set through the CSS object model,
// which such a policy allows as well. A <tamo-viewer> has the size of an iframe unless the page's
// rules say otherwise (:where() gives way to any of them).

const LIGHT_RULES = `
:where(tamo-viewer) { display: inline-block; width: 300px; height: 150px; }
.tamoviewer-area { position: absolute; left: 0; top: 0; width: 100%; height: 100%; overflow: hidden;
  outline: none; background: #000; user-select: none; -webkit-user-select: none; touch-action: none; }
.tamoviewer-canvas { position: absolute; left: 0; top: 0; width: 100%; height: 100%; display: block; }
.tamoviewer-overlay { position: absolute; left: 0; top: 0; width: 100%; height: 100%; overflow: hidden;
  pointer-events: none; contain: strict; }
.tamoviewer-message { position: absolute; left: 0; right: 0; top: 50%; text-align: center; color: #ddd;
  font: 14px sans-serif; pointer-events: none; }
.tamoviewer-credits { position: absolute; left: 4px; bottom: 4px; max-width: calc(100% - 8px); box-sizing: border-box;
  padding: 1px 5px; border-radius: 3px; background: rgba(0, 0, 0, 0.45); color: #eee; font: 11px/1.4 sans-serif;
  user-select: text; -webkit-user-select: text; }
.tamoviewer-credits:empty { display: none; }
.tamoviewer-credits a { color: inherit; }
.tamoviewer-credit + .tamoviewer-credit::before { content: " \\00b7  "; }
.tamoviewer-inline-box { display: inline-block; }
.tamoviewer-positioned { position: relative; }
.tamoviewer-replaced { display: none !important; }
`;

// Inside the overlay's shadow root: annotations are HTML from the scenario whose links must open;
// captions stay click-through.
const OVERLAY_RULES = `
#canvas { position: absolute; left: 0; top: 0; width: 100%; height: 100%; overflow: hidden; contain: strict; }
[id^="annotation_"] { pointer-events: auto; }
`;

const sheets = new Map();
function sheet(rules) {
  if (!sheets.has(rules)) {
    const made = new CSSStyleSheet();
    made.replaceSync(rules);
    sheets.set(rules, made);
  }
  return sheets.get(rules);
}

function adopt(root, rules) {
  const wanted = sheet(rules);
  if (!root || !('adoptedStyleSheets' in root) || root.adoptedStyleSheets.includes(wanted)) return;
  root.adoptedStyleSheets = [...root.adoptedStyleSheets, wanted];
}

/// The viewer's rules for its area, in the document or shadow root that holds element.
export function adoptViewerStyles(element) {
  adopt(element.getRootNode(), LIGHT_RULES);
}

/// The overlay's rules, in its shadow root.
export function adoptOverlayStyles(shadowRoot) {
  adopt(shadowRoot, OVERLAY_RULES);
}
