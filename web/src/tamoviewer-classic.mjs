// The classic page script (tamoviewer.js): include it once and every viewer element of the page,
// present or added later, becomes a viewer, and <tamo-viewer> is defined. The module files lie
// beside the script, or at the address of its data-base-url attribute.
import { defineViewerElement, observe } from './elements.mjs';
import { setBaseUrl } from './modules.mjs';

const script = document.currentScript;
if (script && script.dataset.baseUrl) setBaseUrl(new URL(script.dataset.baseUrl, document.baseURI).href);
else setBaseUrl(new URL('.', script ? script.src : document.baseURI).href);
observe();
defineViewerElement();
