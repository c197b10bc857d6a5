// An application as a bundler sees it: the viewer imported by its package name, its module files
// and the scenario at addresses the page gives (?base=...&scenario=...).
import { setBaseUrl, upgrade } from 'tamoviewer';

const query = new URLSearchParams(location.search);
setBaseUrl(query.get('base'));
const viewer = upgrade(document.getElementById('viewer'));
window.logLines = [];
viewer.addEventListener('log', (event) => window.logLines.push(event.detail.message));
viewer.addEventListener('scenarioloaded', () => { window.scenarioLoaded = true; });
viewer.loadRemoteScenario(query.get('scenario'));
