// Facts of the sample city in the test site, read from its files.
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { SITE } from './browser.mjs';

export const DEMO = path.join(SITE, 'scenarios/demo');
export const scenario = JSON.parse(readFileSync(path.join(DEMO, 'scenario.json'), 'utf8'));
export const facts = JSON.parse(readFileSync(path.join(DEMO, 'demo-facts.json'), 'utf8'));

/// The point of interest whose annotation shows only when it is selected (proximity 0), from the
/// scenario's annotation files.
export function selectOnlyAnnotation() {
  const data = path.join(DEMO, facts.dataFolder);
  for (const name of readdirSync(data).filter((n) => /^_POIS_\d+_\d+\.json$/.test(n))) {
    const found = JSON.parse(readFileSync(path.join(data, name), 'utf8')).Annotations.find((a) => a.Proximity === 0);
    if (found) return found;
  }
  throw new Error('the sample has no point of interest shown only when selected');
}
