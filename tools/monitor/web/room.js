// The live room: follows /frames (one JSON object per frame, as --json prints
// them) and draws every device the monitor reports at its pose.
import * as THREE from 'three';
import { OrbitControls } from '/examples/jsm/controls/OrbitControls.js';

const TRAIL_POINTS = 90;      // positions kept per tracker
const PRESS_SECONDS = 3;      // a trigger press marker fades out over this time
const MAX_PRESSES = 64;       // markers shown at once; the oldest goes first
const RATE_WINDOW = 2;        // seconds of the monitor's frame times the rate is taken over

const KINDS = {
  left: { color: 0x4aa3ff, tag: 'L' },
  right: { color: 0xff9f43, tag: 'R' },
  tracker: { color: 0x5ee08a, tag: 'T' },
  device: { color: 0xc7a6ff, tag: 'D' },
};

const $ = (id) => document.getElementById(id);
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const hasPosition = (d) => d && finite(d.x) && finite(d.y) && finite(d.z);

// --- the scene -------------------------------------------------------------

let renderer = null;
try {
  renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
} catch (error) {
  $('nogl').hidden = false;
}

const scene = new THREE.Scene();
scene.background = new THREE.Color(0x14181f);
const camera = new THREE.PerspectiveCamera(55, 1, 0.01, 100);
camera.position.set(1.5, 1.7, 2.1);

let controls = null;
if (renderer) {
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  $('view').appendChild(renderer.domElement);
  controls = new OrbitControls(camera, renderer.domElement);
  controls.target.set(0.1, 0.75, 0);
  controls.enableDamping = true;
  controls.update();
}

// Floor: 10 m by 10 m, a line every metre, the origin's axes a little longer.
const floor = new THREE.Mesh(new THREE.PlaneGeometry(10, 10),
  new THREE.MeshBasicMaterial({ color: 0x1b212b }));
floor.rotation.x = -Math.PI / 2;
floor.position.y = -0.002;
scene.add(floor);
scene.add(new THREE.GridHelper(10, 10, 0x56657a, 0x323c4a));
scene.add(new THREE.AxesHelper(0.5));

function labelSprite(text, color) {
  const canvas = document.createElement('canvas');
  canvas.width = 128;
  canvas.height = 64;
  const g = canvas.getContext('2d');
  g.font = 'bold 40px sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.lineWidth = 8;
  g.strokeStyle = 'rgba(10, 12, 16, 0.9)';
  g.strokeText(text, 64, 32);
  g.fillStyle = '#' + color.toString(16).padStart(6, '0');
  g.fillText(text, 64, 32);
  const sprite = new THREE.Sprite(new THREE.SpriteMaterial({
    map: new THREE.CanvasTexture(canvas), depthTest: false, transparent: true }));
  sprite.scale.set(0.3, 0.15, 1);
  sprite.position.y = 0.14;
  sprite.renderOrder = 2;
  return sprite;
}

function bodyFor(kind, color) {
  const material = new THREE.MeshBasicMaterial({ color });
  if (kind === 'tracker') {
    return new THREE.Mesh(new THREE.CylinderGeometry(0.035, 0.035, 0.02, 20), material);
  }
  if (kind === 'device') return new THREE.Mesh(new THREE.BoxGeometry(0.06, 0.04, 0.06), material);
  return new THREE.Mesh(new THREE.SphereGeometry(0.025, 16, 12), material);
}

// One object per device and role: axes and a body turned to the pose, and a
// label kept above it.
const shown = new Map();  // "left:3" -> { group, kind, index }

function deviceObject(kind, index) {
  const key = kind + ':' + index;
  let entry = shown.get(key);
  if (!entry) {
    const { color, tag } = KINDS[kind];
    const group = new THREE.Group();
    const turned = new THREE.Group();
    turned.add(new THREE.AxesHelper(0.15));
    turned.add(bodyFor(kind, color));
    group.add(turned);
    group.add(labelSprite(tag + ' ' + index, color));
    scene.add(group);
    entry = { group, turned, kind, index };
    shown.set(key, entry);
  }
  return entry;
}

// A short trail of each tracker's recent positions.
const trails = new Map();  // tracker index -> { line, points: [[x, y, z]...] }

function addToTrail(index, d) {
  let trail = trails.get(index);
  if (!trail) {
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position',
      new THREE.BufferAttribute(new Float32Array(TRAIL_POINTS * 3), 3));
    const line = new THREE.Line(geometry,
      new THREE.LineBasicMaterial({ color: KINDS.tracker.color, transparent: true, opacity: 0.6 }));
    line.frustumCulled = false;
    scene.add(line);
    trail = { line, points: [] };
    trails.set(index, trail);
  }
  trail.points.push([d.x, d.y, d.z]);
  if (trail.points.length > TRAIL_POINTS) trail.points.shift();
  const array = trail.line.geometry.attributes.position.array;
  trail.points.forEach((p, i) => array.set(p, i * 3));
  trail.line.geometry.attributes.position.needsUpdate = true;
  trail.line.geometry.setDrawRange(0, trail.points.length);
}

// Trigger presses: a marker where the device was, fading away.
const presses = [];  // { mesh, born }
let pressesSeen = 0;
const pressGeometry = new THREE.SphereGeometry(0.03, 16, 12);

function addPress(p) {
  const mesh = new THREE.Mesh(pressGeometry,
    new THREE.MeshBasicMaterial({ color: 0xff4d6d, transparent: true, opacity: 1 }));
  mesh.position.set(p.x, p.y, p.z);
  scene.add(mesh);
  presses.push({ mesh, born: performance.now() });
  pressesSeen += 1;
  if (presses.length > MAX_PRESSES) removePress(0);
}

function removePress(i) {
  const [gone] = presses.splice(i, 1);
  scene.remove(gone.mesh);
  gone.mesh.material.dispose();
}

function fadePresses(now) {
  for (let i = presses.length - 1; i >= 0; i--) {
    const age = (now - presses[i].born) / 1000;
    if (age >= PRESS_SECONDS) removePress(i);
    else presses[i].mesh.material.opacity = 1 - age / PRESS_SECONDS;
  }
}

// --- the frames ------------------------------------------------------------

const state = {
  stream: 'connecting',
  frames: 0,       // received since the page was opened
  frame: null,     // the latest one
  times: [],       // the monitor's times of recent frames, for the rate
  drawn: [],
};

function devicesOf(frame) {
  const list = [];
  if (hasPosition(frame.left)) list.push(['left', frame.left]);
  if (hasPosition(frame.right)) list.push(['right', frame.right]);
  const trackers = (frame.trackers && frame.trackers.devices) || [];
  for (const d of trackers) if (hasPosition(d)) list.push(['tracker', d]);
  for (const d of frame.devices || []) if (hasPosition(d)) list.push(['device', d]);
  return list;
}

function fixed(v) { return finite(v) ? v.toFixed(3) : '–'; }

function showTable(list) {
  const body = $('devices').tBodies[0];
  const rows = list.map(([kind, d]) => {
    const row = document.createElement('tr');
    for (const text of [KINDS[kind].tag + ' ' + d.index, fixed(d.x), fixed(d.y), fixed(d.z)]) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.appendChild(cell);
    }
    return row;
  });
  body.replaceChildren(...rows);
}

function onFrame(frame) {
  state.frames += 1;
  state.frame = frame;
  if (finite(frame.time)) {
    const t = state.times;
    if (t.length && frame.time < t[t.length - 1]) t.length = 0;  // a new connection
    t.push(frame.time);
    while (t.length > 2 && frame.time - t[0] > RATE_WINDOW) t.shift();
  }

  const list = devicesOf(frame);
  const seen = new Set();
  for (const [kind, d] of list) {
    const entry = deviceObject(kind, d.index);
    entry.group.position.set(d.x, d.y, d.z);
    if ([d.qw, d.qx, d.qy, d.qz].every(finite)) entry.turned.quaternion.set(d.qx, d.qy, d.qz, d.qw);
    entry.group.visible = true;
    seen.add(kind + ':' + d.index);
    if (kind === 'tracker') addToTrail(d.index, d);
  }
  for (const [key, entry] of shown) if (!seen.has(key)) entry.group.visible = false;
  for (const p of frame.trigger || []) if (hasPosition(p)) addPress(p);

  state.drawn = list.map(([kind, d]) => ({ kind, index: d.index, x: d.x, y: d.y, z: d.z }));
  showTable(list);
  showStatus();
}

// Frames per second of the monitor's clock, as they arrive here.
function rate() {
  const t = state.times;
  const span = t.length < 2 ? 0 : t[t.length - 1] - t[0];
  return span > 0 ? (t.length - 1) / span : 0;
}

function showStatus() {
  const stream = $('stream');
  stream.textContent = { open: 'stream open', closed: 'stream closed, retrying',
    connecting: 'connecting…', ended: 'ended' }[state.stream];
  stream.className = 'status ' + (state.stream === 'open' ? 'open' : 'closed');
  // Once the run ended, nothing is connected and nothing comes at any rate.
  const f = state.stream === 'ended' ? null : state.frame;
  if (!f) state.times.length = 0;
  $('runtime').textContent = 'runtime: ' + (f ? (f.connected ? 'connected' : 'not connected') : '–');
  $('rate').textContent = rate().toFixed(1) + ' frames/s · frame ' + (f ? f.frame : '–') +
    ' · ' + (f && finite(f.time) ? f.time.toFixed(1) : '–') + ' s';
  $('legend').textContent = JSON.stringify({
    stream: state.stream,
    renderer: renderer ? 'webgl' : 'none',
    frames: state.frames,
    frame: state.frame ? state.frame.frame : null,
    connected: f ? f.connected : null,
    rate: Number(rate().toFixed(2)),
    grid: { size: 10, cell: 1 },
    drawn: state.drawn,
    trails: [...trails].map(([index, t]) => ({ index, points: t.points.length })),
    presses: { shown: presses.length, seen: pressesSeen },
  });
}

const source = new EventSource('/frames');
source.onopen = () => { state.stream = 'open'; showStatus(); };
source.onerror = () => {
  if (state.stream !== 'ended') state.stream = 'closed';
  showStatus();
};
// The monitor's run ended: no more frames come, so no reconnecting either.
source.addEventListener('end', () => {
  source.close();
  state.stream = 'ended';
  showStatus();
});
source.onmessage = (event) => {
  let frame;
  try {
    frame = JSON.parse(event.data);
  } catch (error) {
    return;  // not a frame
  }
  onFrame(frame);
};

// --- drawing ---------------------------------------------------------------

function resize() {
  if (!renderer) return;
  const w = window.innerWidth, h = window.innerHeight;
  renderer.setSize(w, h);
  camera.aspect = w / Math.max(h, 1);
  camera.updateProjectionMatrix();
}
window.addEventListener('resize', resize);
resize();

function draw() {
  fadePresses(performance.now());
  if (renderer) {
    controls.update();
    renderer.render(scene, camera);
  }
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
showStatus();
