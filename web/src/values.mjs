// Values between the page and the module

export function toModuleArg(value) {
  if (value === undefined || value === null) return null;
  if (typeof value === 'boolean' || typeof value === 'number' || typeof value === 'string') return value;
  try {
    return String(value);
  } catch {
    return null;
  }
}

export function safely(what, body) {
  try {
    return body();
  } catch (error) {
    console.warn(`tamoviewer: ${what}:`, error);
    return undefined;
  }
}
