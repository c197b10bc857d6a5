// The three.js peer of tamo bench --browser: draws the meshes the viewer draws along the same
// flight (flight.json and flight.bin, written by tamo render --export-flight), as a plain three.js
// page would: one object per mesh and instance, the scene's frustum culling, Lambert materials with
// the scenario's DDS textures, the whole height-field mesh as the terrain.
import * as THREE from 'three';
import { DDSLoader } from './DDSLoader.js';

const query = new URLSearchParams(location.search);
const dataUrl = query.get('data');
const antialias = query.get('aa') === 'on';

const [flight, bin] = await Promise.all([
  fetch('flight/flight.json').then((r) => r.json()),
  fetch('flight/flight.bin').then((r) => r.arrayBuffer()),
]);

const renderer = new THREE.WebGLRenderer({ canvas: document.getElementById('peer'), antialias });
renderer.setPixelRatio(1);
renderer.setSize(1280, 720, false);
const scene = new THREE.Scene();
scene.background = new THREE.Color(0.55, 0.7, 0.9);
scene.add(new THREE.AmbientLight(0xffffff, 0.6));
const sun = new THREE.DirectionalLight(0xffffff, 0.8);
sun.position.set(0.3, 0.5, 1);
scene.add(sun);

// Vertex patterns: bit 0 position (3 floats), 1 normal (3), 2 colour (4), 3 uv (2).
const geometries = flight.meshes.map((m) => {
  const vertices = new Float32Array(bin, m.vertexOffset, m.vertexFloats);
  const buffer = new THREE.InterleavedBuffer(vertices, m.stride);
  const geometry = new THREE.BufferGeometry();
  let offset = 0;
  for (const [bit, name, size] of [[1, 'position', 3], [2, 'normal', 3], [4, 'color', 4], [8, 'uv', 2]]) {
    if (!(m.pattern & bit)) continue;
    geometry.setAttribute(name, new THREE.InterleavedBufferAttribute(buffer, size, offset));
    offset += size;
  }
  geometry.setIndex(new THREE.BufferAttribute(new Uint32Array(bin, m.indexOffset, m.indexCount), 1));
  geometry.computeBoundingSphere();
  return { geometry, colours: Boolean(m.pattern & 4) };
});

// Every texture first: DXT ones as compressed textures, any other format (which the loader does not
// read) left out.
const loader = new DDSLoader();
const textures = new Map();
const names = new Set(Object.values(flight.scenes).flatMap((scene) => scene.items.map((item) => item.texture)));
if (flight.terrain) names.add(flight.terrain.texture);
await Promise.all([...names].filter((name) => name && !name.startsWith('BUILTIN_WATER_SHADER')).map(async (name) => {
  const response = await fetch(dataUrl + name);
  if (!response.ok) return;
  const dds = loader.parse(await response.arrayBuffer(), true);
  if (!dds.mipmaps || dds.mipmaps.length === 0 || !dds.format) return;
  const t = new THREE.CompressedTexture(dds.mipmaps, dds.width, dds.height, dds.format);
  if (dds.mipmapCount === 1) t.minFilter = THREE.LinearFilter;
  t.wrapS = t.wrapT = THREE.RepeatWrapping;
  t.needsUpdate = true;
  textures.set(name, t);
}));
const texture = (name) => textures.get(name) || null;
const materials = new Map();
function material(item, colours) {
  const key = `${item.texture}|${item.color}|${colours}`;
  if (!materials.has(key)) {
    const water = item.texture.startsWith('BUILTIN_WATER_SHADER');
    const [r, g, b, a] = water ? [0.2, 0.4, 0.7, 0.8] : item.color;
    const map = texture(item.texture);
    materials.set(key, new THREE.MeshLambertMaterial({
      map, color: map ? 0xffffff : new THREE.Color(r, g, b), vertexColors: colours,
      transparent: a < 0.95 || /\.dds$/i.test(item.texture) && !/\.rgb\.dds$/i.test(item.texture), opacity: map ? 1 : a,
    }));
  }
  return materials.get(key);
}

// A scene file as a group: its items, and its instances as groups of their own.
function group(name, depth = 0) {
  const g = new THREE.Group();
  const record = flight.scenes[name];
  if (!record || depth > 8) return g;
  for (const item of record.items) {
    const { geometry, colours } = geometries[item.mesh];
    const mesh = new THREE.Mesh(geometry, material(item, colours));
    mesh.matrixAutoUpdate = false;
    mesh.matrix.fromArray(item.matrix);
    g.add(mesh);
  }
  for (const instance of record.instances) {
    const child = group(instance.scene, depth + 1);
    child.matrixAutoUpdate = false;
    child.matrix.fromArray(instance.matrix);
    g.add(child);
  }
  return g;
}

const tiles = new Map();
for (const frame of flight.frames) {
  for (const name of frame.scenes) {
    if (tiles.has(name)) continue;
    const g = group(name);
    g.visible = false;
    tiles.set(name, g);
    scene.add(g);
  }
}
if (flight.terrain) {
  const terrain = new THREE.Mesh(geometries[flight.terrain.mesh].geometry, new THREE.MeshLambertMaterial({
    map: texture(flight.terrain.texture), polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1,
  }));
  terrain.matrixAutoUpdate = false;
  scene.add(terrain);
}
scene.updateMatrixWorld(true);
scene.matrixWorldAutoUpdate = false;

const camera = new THREE.Camera();
camera.matrixAutoUpdate = false;
const step = flight.frames.length > 1 ? flight.frames[1].t - flight.frames[0].t : 1;
const duration = flight.frames.length * step;
let shown = null;
function show(frame) {
  if (shown === frame) return;
  const names = new Set(frame.scenes);
  for (const [name, g] of tiles) g.visible = names.has(name);
  camera.projectionMatrix.fromArray(frame.viewProj);
  camera.projectionMatrixInverse.copy(camera.projectionMatrix).invert();
  shown = frame;
}

let start = null;
function draw(time) {
  if (start === null) start = time;
  const t = ((time - start) / 1000) % duration;
  show(flight.frames[Math.min(flight.frames.length - 1, Math.floor(t / step))]);
  renderer.render(scene, camera);
  requestAnimationFrame(draw);
}
window.peerReady = true;
requestAnimationFrame(draw);
