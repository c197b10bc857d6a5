// The scenario's credits, small in the bottom-left corner of the viewer's area: who owns the data,
// as their licences ask. Texts are plain text; a link opens in a new tab and only ever leads to an
// http(s) address (the module checked it; checked again here, where it becomes an element).

/// link as an absolute http(s) address, or null.
export function webLink(link) {
  if (typeof link !== 'string' || link === '') return null;
  try {
    const url = new URL(link);
    return /^https?:$/.test(url.protocol) && url.host ? url.href : null;
  } catch {
    return null;
  }
}

export class Credits {
  constructor() {
    this.box = document.createElement('div');
    this.box.className = 'tamoviewer-credits';
    this.shown = [];
  }

  /// Shows list ([{text, link}]) in place of what was shown.
  show(list) {
    this.clear();
    for (const { text, link } of list) {
      if (typeof text !== 'string' || text.trim() === '') continue;
      const credit = { text, link: webLink(link) };
      const item = document.createElement('span');
      item.className = 'tamoviewer-credit';
      if (credit.link) {
        const anchor = document.createElement('a');
        anchor.href = credit.link;
        anchor.target = '_blank';
        anchor.rel = 'noopener noreferrer';
        anchor.textContent = text;
        item.appendChild(anchor);
      } else {
        item.textContent = text;
      }
      this.box.appendChild(item);
      this.shown.push(credit);
    }
  }

  clear() {
    this.box.replaceChildren();
    this.shown = [];
  }

  /// What is shown, as [{text, link}] (link null when there is none).
  list() {
    return this.shown.map((credit) => ({ ...credit }));
  }

  /// Whether a pointer event happened on the credits, whose links must have their clicks.
  holds(event) {
    return this.box.contains(event.target);
  }
}
