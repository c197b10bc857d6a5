// The demo page: the viewer over the whole window and a panel that drives it through the element's
// methods and follows its events. ?scenario=<address> picks the remote scenario loaded first
// (default: the sample city); only addresses of the page's own origin are taken. The address's
// #lat,lon,height,heading,pitch keeps the camera: a link to the page shows the same view.
(function () {
  'use strict';

  const viewer = document.getElementById('viewer');
  const byId = (id) => document.getElementById(id);
  const MAX_LOG_LINES = 300;
  const MAX_PICKS = 8;
  // The go-to box looks at the place from this far south and this high above its ground (metres).
  const GOTO_DISTANCE = 300;

  // For tests and screenshots: how many scenarios have loaded so far.
  window.tamoDemo = { scenariosLoaded: 0 };

  // ---------------------------------------------------------------------------------------------
  // Log

  viewer.onlog = (level, message) => {
    const log = byId('log');
    const line = document.createElement('li');
    line.textContent = String(message).replace(/\n$/, '');
    if (level <= 1) line.className = 'error';
    log.appendChild(line);
    while (log.children.length > MAX_LOG_LINES) log.firstChild.remove();
    log.scrollTop = log.scrollHeight;
  };

  // ---------------------------------------------------------------------------------------------
  // Loading

  let localMounts = 0;

  function loadRemote(address) {
    const url = address.endsWith('/') ? address : address + '/';
    byId('remote-url').value = url;
    showError(null);
    viewer.loadRemoteScenario(url);
  }

  async function loadLocal(entries) {
    const description = entries.find((e) => e.path.split('/').pop() === 'scenario.json' &&
      e.path.split('/').length <= 2);
    if (!description) {
      viewer.onlog(1, 'The opened folder holds no scenario.json.');
      return;
    }
    const folder = description.path.split('/').slice(0, -1).join('/');
    showError(null);
    const mount = await viewer.mountLocalFiles(`/local/${++localMounts}`, entries);
    viewer.loadLocalScenario(folder ? `${mount}${folder}/` : mount);
  }

  byId('remote-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const address = byId('remote-url').value.trim();
    if (address) loadRemote(address);
  });

  byId('folder-input').addEventListener('change', (event) => {
    const files = Array.from(event.target.files || []);
    loadLocal(files.map((file) => ({ path: file.webkitRelativePath || file.name, file })));
    event.target.value = '';
  });

  // Dropped folders arrive as file system entries, read here into {path, file} records.
  function readEntry(entry, prefix, out) {
    return new Promise((resolve) => {
      if (entry.isFile) {
        entry.file((file) => { out.push({ path: prefix + entry.name, file }); resolve(); }, () => resolve());
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        const children = [];
        const next = () => reader.readEntries((batch) => {
          if (batch.length === 0) {
            Promise.all(children.map((c) => readEntry(c, `${prefix}${entry.name}/`, out))).then(resolve);
          } else {
            children.push(...batch);
            next();
          }
        }, () => resolve());
        next();
      } else {
        resolve();
      }
    });
  }

  const dropZone = byId('drop-zone');
  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.hidden = false;
  });
  window.addEventListener('dragleave', (event) => {
    if (!event.relatedTarget) dropZone.hidden = true;
  });
  window.addEventListener('drop', async (event) => {
    event.preventDefault();
    dropZone.hidden = true;
    const entries = [];
    const roots = Array.from(event.dataTransfer.items || [])
      .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null))
      .filter(Boolean);
    await Promise.all(roots.map((root) => readEntry(root, '', entries)));
    loadLocal(entries);
  });

  // ---------------------------------------------------------------------------------------------
  // Panel

  function clear(list) {
    while (list.firstChild) list.firstChild.remove();
  }

  function buildLayers() {
    const list = byId('layers');
    clear(list);
    for (let i = 0; i < viewer.getLayerCount(); ++i) {
      const item = document.createElement('li');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = viewer.getLayerVisibility(i);
      box.addEventListener('change', () => viewer.setLayerVisibility(i, box.checked));
      const name = document.createElement('label');
      name.className = 'name';
      name.textContent = viewer.getLayerName(i);
      name.prepend(box);
      item.appendChild(name);
      list.appendChild(item);
    }
  }

  const sequenceRows = [];
  // The sequence the seek bars follow: the one last chosen or seen playing.
  let current = -1;
  // The sequence playing, and when it would have started had it played without a pause: its seek
  // bar moves on with the clock between the viewer's "sequencechange" events.
  let playing = null;
  function buildSequences() {
    const list = byId('sequences');
    clear(list);
    sequenceRows.length = 0;
    for (let i = 0; i < viewer.getSequenceCount(); ++i) {
      const duration = viewer.getSequenceDuration(i);
      const item = document.createElement('li');
      item.className = 'sequence';
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'play';
      button.textContent = 'Play';
      const name = document.createElement('span');
      name.className = 'name';
      name.textContent = `${viewer.getSequenceLabel(i)} (${duration.toFixed(1)} s)`;
      const seek = document.createElement('input');
      seek.type = 'range';
      seek.min = '0';
      seek.max = String(duration);
      seek.step = '0.1';
      seek.value = '0';
      button.addEventListener('click', () => {
        if (playing && playing.index === i) viewer.pause();
        else viewer.play(i);
      });
      seek.addEventListener('input', () => {
        if (current !== i) {
          // A sequence chosen anew waits paused at its start.
          viewer.playSequence(i);
          current = i;
        }
        viewer.setTimeInCurrentSequence(Number(seek.value));
        if (playing && playing.index === i) playing.startedAt = performance.now() - Number(seek.value) * 1000;
      });
      item.append(button, name, seek);
      list.appendChild(item);
      sequenceRows.push({ button, seek });
    }
  }

  function buildView() {
    byId('tiles').value = viewer.getNumberOfTilesToDraw();
    const canUpdate = viewer.canUpdateWatermarkSettings();
    byId('watermarks-row').hidden = !canUpdate;
    byId('watermarks').checked = viewer.getDrawWatermarks();
  }

  byId('tiles').addEventListener('change', (event) => {
    const count = Math.round(Number(event.target.value));
    if (Number.isFinite(count)) viewer.setNumberOfTilesToDraw(count);
    event.target.value = viewer.getNumberOfTilesToDraw();
  });
  byId('tiles-default').addEventListener('click', () => {
    viewer.setNumberOfTilesToDraw(viewer.getDefaultNumberOfTilesToDraw());
    byId('tiles').value = viewer.getNumberOfTilesToDraw();
  });
  byId('watermarks').addEventListener('change', (event) => viewer.setDrawWatermarks(event.target.checked));
  byId('backfaces').addEventListener('click', () => viewer.toggleBackfaces());
  byId('reset-camera').addEventListener('click', () => viewer.resetCamera());

  // A flight the visitor or another call interrupts is no failure.
  function fly(target) {
    viewer.flyTo(target).catch((error) => {
      if (error.name !== 'AbortError') byId('goto-message').textContent = error.message;
    });
  }

  byId('goto-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const message = byId('goto-message');
    const lat = Number(byId('goto-lat').value);
    const lon = Number(byId('goto-lon').value);
    if (!Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 84 || Math.abs(lon) > 180) {
      message.textContent = 'Latitude and longitude in degrees, please.';
      return;
    }
    const scene = viewer.latLonToScene(lat, lon);
    if (!scene) {
      message.textContent = 'The scenario has no UTM coordinate system.';
      return;
    }
    const { x, y } = scene;
    message.textContent = `Scene position ${x.toFixed(0)}, ${y.toFixed(0)}.`;
    // Looking north at the place, 45 degrees down; outside the terrain its ground counts as 0.
    const ground = viewer.heightAt(lat, lon) ?? 0;
    const eye = viewer.sceneToLatLon(x, y - GOTO_DISTANCE);
    if (eye) fly({ lat: eye.lat, lon: eye.lon, height: ground + GOTO_DISTANCE, heading: 0, pitch: -45 });
  });

  // ---------------------------------------------------------------------------------------------
  // The camera in the address: #lat,lon,height,heading,pitch (height, heading and pitch may be left
  // out), kept as the camera comes to rest, restored once the first scenario has loaded.

  const NUMBER = /^-?\d+(\.\d+)?$/;
  function cameraInAddress() {
    const parts = location.hash.slice(1).split(',');
    if (parts.length < 2 || parts.length > 5 || !parts.every((part) => NUMBER.test(part))) return null;
    const [lat, lon, height, heading, pitch] = parts.map(Number);
    return { lat, lon, height, heading, pitch };
  }

  const cameraAtStart = cameraInAddress();
  viewer.addEventListener('cameraidle', (event) => {
    const camera = event.detail;
    if (!camera) return;
    const fields = [camera.lat.toFixed(7), camera.lon.toFixed(7), camera.height.toFixed(2),
      camera.heading.toFixed(2), camera.pitch.toFixed(2)];
    history.replaceState(null, '', `#${fields.join(',')}`);
  });
  // A link followed within the page.
  window.addEventListener('hashchange', () => {
    const camera = cameraInAddress();
    if (camera) fly(camera);
  });

  // ---------------------------------------------------------------------------------------------
  // Picks and errors

  const format = (value, digits) => (value === null ? '?' : value.toFixed(digits));
  viewer.addEventListener('pick', (event) => {
    const { feature, layer, lat, lon, height } = event.detail;
    const list = byId('picks');
    const item = document.createElement('li');
    const what = feature ? `${layer ?? 'Feature'} ${feature.classId}/${feature.featureId}` : 'Ground';
    item.textContent = lat === null ? `${what}, off the terrain`
      : `${what} at ${format(lat, 6)}, ${format(lon, 6)}, ${format(height, 1)} m`;
    list.prepend(item);
    while (list.children.length > MAX_PICKS) list.lastChild.remove();
  });

  // The last error until another scenario is loaded; null hides it.
  function showError(detail) {
    const line = byId('error');
    line.hidden = !detail;
    line.textContent = detail ? detail.message : '';
    line.title = detail ? [detail.code, detail.url].filter(Boolean).join(' ') : '';
  }
  viewer.addEventListener('error', (event) => showError(event.detail));

  // The loading indicator follows the viewer's progress events: on while requests are on their
  // way, off once the view is complete.
  viewer.addEventListener('loadprogress', (event) => {
    byId('requests').textContent = event.detail.outstanding;
    byId('loading').hidden = event.detail.outstanding === 0;
  });
  viewer.addEventListener('viewcomplete', () => {
    byId('loading').hidden = true;
  });

  // The sequence controls follow the viewer: also a sequence started by the scenario's auto-play
  // or by another script.
  function showTime(index, time) {
    const row = sequenceRows[index];
    if (row && document.activeElement !== row.seek) row.seek.value = String(time);
  }
  function followPlaying() {
    if (!playing) return;
    showTime(playing.index, (performance.now() - playing.startedAt) / 1000);
    requestAnimationFrame(followPlaying);
  }
  viewer.addEventListener('sequencechange', (event) => {
    const { index, state, time } = event.detail;
    current = index;
    sequenceRows.forEach((row, i) => { row.button.textContent = i === index && state === 'playing' ? 'Pause' : 'Play'; });
    showTime(index, time);
    const wasPlaying = playing !== null;
    playing = state === 'playing' ? { index, startedAt: performance.now() - time * 1000 } : null;
    if (playing && !wasPlaying) requestAnimationFrame(followPlaying);
  });

  viewer.addEventListener('scenarioloaded', () => {
    current = -1;
    playing = null;
    buildLayers();
    buildSequences();
    buildView();
    window.tamoDemo.scenariosLoaded += 1;
    document.body.dataset.scenariosLoaded = String(window.tamoDemo.scenariosLoaded);
    if (window.tamoDemo.scenariosLoaded === 1 && cameraAtStart) fly({ ...cameraAtStart, duration: 0 });
  });

  // Only a scenario of this site: an address from the page's own URL must not make it load (and
  // show the captions of) a scenario from anywhere a link points to.
  function sameOrigin(address) {
    try {
      return new URL(address, document.baseURI).origin === location.origin;
    } catch {
      return false;
    }
  }

  const asked = new URLSearchParams(location.search).get('scenario');
  if (asked && !sameOrigin(asked)) viewer.onlog(1, `Only scenarios of this site can be named in ?scenario=: ${asked}`);
  loadRemote(asked && sameOrigin(asked) ? asked : 'scenarios/demo/');
})();
