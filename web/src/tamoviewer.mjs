// The viewer as an ES module, for applications and bundlers: importing it defines <tamo-viewer>
// and upgrades no <object>. An application upgrades its elements (or lets observe() do it for the
// whole document) and says where the module files are when they do not lie beside this file (in
// the task of the import, before a <tamo-viewer> of the page starts its module).
//   import { setBaseUrl, upgrade } from 'tamoviewer';
//   setBaseUrl('/assets/tamoviewer/');
//   upgrade(document.querySelector('#map')).loadRemoteScenario('scenarios/demo/');
import { defineViewerElement } from './elements.mjs';
import { setBaseUrl } from './modules.mjs';

export { MIME_TYPE, observe, release, upgrade } from './elements.mjs';
export { baseUrl, setBaseUrl } from './modules.mjs';

// Beside this file, unless a bundler has moved it (then the application calls setBaseUrl).
setBaseUrl(new URL('.', import.meta.url).href);
defineViewerElement();
