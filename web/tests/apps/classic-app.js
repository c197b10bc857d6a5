// The page's own script after the viewer's: listens and loads the scenario the address names.
(function () {
  'use strict';
  const viewer = document.getElementById('viewer');
  window.logLines = [];
  viewer.addEventListener('log', (event) => window.logLines.push(event.detail.message));
  viewer.addEventListener('scenarioloaded', () => { window.scenarioLoaded = true; });
  viewer.loadRemoteScenario(new URLSearchParams(location.search).get('scenario'));
}());
