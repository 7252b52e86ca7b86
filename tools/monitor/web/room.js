// The live room: follows /frames (one JSON object per frame, as --json prints
// them) and draws every device the monitor reports at its pose.
// three.js by its URL: OrbitControls imports the same URL relative to itself,
// so the page holds one three.js, and no inline import map is needed.
import * as THREE from '/build/three.module.js';
import { OrbitControls } from '/examples/jsm/controls/OrbitControls.js';
import { floorFor, scaleText } from '/floor_grid.js';

const TRAIL_POINTS = 90;      // positions kept per tracker
const PRESS_SECONDS = 3;      // a trigger press marker fades out over this time
const MAX_PRESSES = 64;       // markers shown at once; the oldest goes first
const RATE_WINDOW = 2;        // seconds of the monitor's frame times the rate is taken over
const NARROW = 600;           // px: below this width the panel starts folded, along the bottom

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
} catch {
  $('nogl').hidden = false;
}

const scene = new THREE.Scene();
scene.background = new THREE.Color(0x14181f);
const camera = new THREE.PerspectiveCamera(55, 1, 0.01, 100);
camera.position.set(1.5, 1.7, 2.1);
// The direction the room is first seen from, which "reset view" returns to.
const FIRST_DIRECTION = new THREE.Vector3(1.4, 0.95, 2.1).normalize();

let controls = null;
if (renderer) {
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  $('view').appendChild(renderer.domElement);
  controls = new OrbitControls(camera, renderer.domElement);
  controls.target.set(0.1, 0.75, 0);
  controls.enableDamping = true;
  controls.update();
  // Once the viewer turns or zooms, new devices no longer move the camera.
  controls.addEventListener('start', () => { camera.userData.moved = true; });
}

// Floor: at least 10 m by 10 m, grown to lie under every device seen, a
// line every round number of metres (floor_grid.js), the origin's axes half a
// step long. The scale is written in the corner of the view.
const floor = new THREE.Mesh(new THREE.PlaneGeometry(1, 1),
  new THREE.MeshBasicMaterial({ color: 0x1b212b }));
floor.rotation.x = -Math.PI / 2;
floor.position.y = -0.002;
scene.add(floor);
const originAxes = new THREE.AxesHelper(1);
scene.add(originAxes);
let grid = null;      // the GridHelper of the floor now
let floorSize = { size: 0, cell: 0 };

function layFloor(places) {
  const wanted = floorFor(places);
  if (wanted.size === floorSize.size && wanted.cell === floorSize.cell) return;
  floorSize = wanted;
  if (grid) {
    scene.remove(grid);
    grid.geometry.dispose();
    grid.material.dispose();
  }
  grid = new THREE.GridHelper(wanted.size, wanted.size / wanted.cell, 0x56657a, 0x323c4a);
  scene.add(grid);
  floor.scale.set(wanted.size, wanted.size, 1);
  originAxes.scale.setScalar(wanted.cell / 2);
  $('scale').textContent = scaleText(wanted);
}
layFloor([]);

// Labels are text over the canvas, placed each frame so that none covers
// another.
const labelLayer = $('labels');
const LABEL_LIFT = 0.12;  // m above the device the label's foot points at

function labelElement(text, color) {
  const label = document.createElement('span');
  label.className = 'label';
  label.textContent = text;
  label.style.color = '#' + color.toString(16).padStart(6, '0');
  labelLayer.appendChild(label);
  return label;
}

// A line from the device down to the floor and a shadow on it, so that height
// reads as height and not as distance. Both hang from the device's group,
// which only moves: scaled to its height each frame.
const dropGeometry = new THREE.BufferGeometry().setFromPoints(
  [new THREE.Vector3(0, 0, 0), new THREE.Vector3(0, -1, 0)]);
const shadowGeometry = new THREE.CircleGeometry(0.05, 24);
const shadowMaterial = new THREE.MeshBasicMaterial(
  { color: 0x000000, transparent: true, opacity: 0.45, depthWrite: false });

function dropTo(color) {
  const line = new THREE.Line(dropGeometry,
    new THREE.LineBasicMaterial({ color, transparent: true, opacity: 0.55 }));
  const shadow = new THREE.Mesh(shadowGeometry, shadowMaterial);
  shadow.rotation.x = -Math.PI / 2;
  return { line, shadow };
}

function bodyFor(kind, color) {
  const material = new THREE.MeshBasicMaterial({ color });
  if (kind === 'tracker') {
    return new THREE.Mesh(new THREE.CylinderGeometry(0.035, 0.035, 0.02, 20), material);
  }
  if (kind === 'device') return new THREE.Mesh(new THREE.BoxGeometry(0.06, 0.04, 0.06), material);
  return new THREE.Mesh(new THREE.SphereGeometry(0.025, 16, 12), material);
}

// Serial numbers by device index, from the stream's `devices` event: text as
// the server escaped it, only ever shown as text.
const serials = new Map();

// One object per device and role: axes and a body turned to the pose, a line
// down to the floor with a shadow there, and a label above it.
const shown = new Map();  // "left:3" -> { group, turned, drop, label, kind, index }
let newDevice = false;    // one appeared since the camera last framed them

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
    const drop = dropTo(color);
    group.add(drop.line, drop.shadow);
    scene.add(group);
    const label = labelElement(tag + ' ' + index, color);
    entry = { group, turned, drop, label, kind, index, place: null };
    shown.set(key, entry);
    newDevice = true;
  }
  return entry;
}

// The line and the shadow for a device at height `y` above the floor.
function dropFrom(entry, y) {
  entry.drop.line.scale.y = Math.abs(y) > 1e-4 ? y : 1e-4;
  entry.drop.shadow.position.y = 0.003 - y;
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

// --- the camera --------------------------------------------------------------

// Every device seen so far (at its latest place) and its foot on the floor.
function devicePoints() {
  const points = [];
  for (const entry of shown.values()) {
    const p = entry.group.position;
    points.push(p.clone(), new THREE.Vector3(p.x, 0, p.z),
      new THREE.Vector3(p.x, p.y + LABEL_LIFT + 0.08, p.z));
  }
  return points;
}

// Puts the camera on `direction` from the devices' centre, just far enough
// for all of them, their feet and their labels to be in view with a margin.
function frameDevices(direction) {
  const points = devicePoints();
  if (!points.length) return false;
  const sphere = new THREE.Box3().setFromPoints(points).getBoundingSphere(new THREE.Sphere());
  const radius = Math.max(sphere.radius, 0.6) * 1.1;
  const vertical = (camera.fov * Math.PI) / 360;
  const horizontal = Math.atan(Math.tan(vertical) * camera.aspect);
  const distance = radius / Math.sin(Math.min(vertical, horizontal));
  camera.position.copy(sphere.center).addScaledVector(direction, distance);
  camera.near = Math.max(0.01, (distance - radius) / 10);
  camera.far = Math.max(100, (distance + radius) * 4);
  camera.updateProjectionMatrix();
  if (controls) {
    controls.target.copy(sphere.center);
    controls.update();
  }
  return true;
}

// "fit": all devices in view, seen from where the viewer looks from now.
function fit() {
  const target = controls ? controls.target : new THREE.Vector3();
  const direction = camera.position.clone().sub(target);
  if (direction.lengthSq() < 1e-12) direction.copy(FIRST_DIRECTION);
  return frameDevices(direction.normalize());
}

// "reset view": all devices in view from the direction the page started with.
function resetView() {
  camera.userData.moved = false;
  return frameDevices(FIRST_DIRECTION);
}

// Where each device's label goes: above the device, or else moved up or down
// by whole label heights to the nearest place that covers no label placed
// before it. Those nearer the camera are placed first.
function placeLabels() {
  const w = window.innerWidth, h = window.innerHeight;
  const placed = [];
  const entries = [...shown.values()].filter((e) => e.group.visible);
  const at = new Map();
  for (const entry of entries) {
    const p = entry.group.position.clone();
    p.y += LABEL_LIFT;
    at.set(entry, p.project(camera));
  }
  entries.sort((a, b) => at.get(a).z - at.get(b).z);
  for (const entry of shown.values()) if (!entry.group.visible) entry.label.hidden = true;
  for (const entry of entries) {
    const p = at.get(entry);
    const label = entry.label;
    if (p.z > 1 || p.z < -1) {
      label.hidden = true;
      entry.place = null;
      continue;
    }
    label.hidden = false;
    if (!entry.size) entry.size = { w: label.offsetWidth, h: label.offsetHeight };
    const { w: lw, h: lh } = entry.size;
    const x = ((p.x + 1) / 2) * w - lw / 2;
    const y = ((1 - p.y) / 2) * h - lh;
    let place = { left: x, top: y, width: lw, height: lh };
    for (const step of [0, -1, 1, -2, 2, -3, 3, -4, 4]) {
      const tried = { left: x, top: y + step * (lh + 1), width: lw, height: lh };
      if (!placed.some((o) => overlaps(o, tried))) {
        place = tried;
        break;
      }
    }
    placed.push(place);
    entry.place = place;
    label.style.transform = `translate(${Math.round(place.left)}px, ${Math.round(place.top)}px)`;
  }
}

function overlaps(a, b) {
  return a.left < b.left + b.width && b.left < a.left + a.width &&
    a.top < b.top + b.height && b.top < a.top + a.height;
}

// Where a device is in the picture: x and y from -1 to 1 across the canvas
// when it is in view.
function inView(d) {
  const p = new THREE.Vector3(d.x, d.y, d.z).project(camera);
  return { x: Number(p.x.toFixed(3)), y: Number(p.y.toFixed(3)),
    inside: Math.abs(p.x) <= 1 && Math.abs(p.y) <= 1 && Math.abs(p.z) <= 1 };
}

function showTable(list) {
  const body = $('devices').tBodies[0];
  const rows = list.map(([kind, d]) => {
    const row = document.createElement('tr');
    const serial = serials.get(d.index) || '–';
    for (const text of [KINDS[kind].tag + ' ' + d.index, serial, fixed(d.x), fixed(d.y),
      fixed(d.z)]) {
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
    dropFrom(entry, d.y);
    if ([d.qw, d.qx, d.qy, d.qz].every(finite)) entry.turned.quaternion.set(d.qx, d.qy, d.qz, d.qw);
    entry.group.visible = true;
    seen.add(kind + ':' + d.index);
    if (kind === 'tracker') addToTrail(d.index, d);
  }
  for (const [key, entry] of shown) if (!seen.has(key)) entry.group.visible = false;
  layFloor([...shown.values()].map((e) => e.group.position));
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
  // Once the run ended, nothing is connected and nothing comes at any rate;
  // its last frame stays shown, marked as the last.
  const ended = state.stream === 'ended';
  const f = ended ? null : state.frame;
  const last = state.frame;
  if (ended) state.times.length = 0;
  $('runtime').textContent = 'runtime: ' + (f ? (f.connected ? 'connected' : 'not connected') : '–');
  $('rate').textContent = (ended ? 'run ended · last frame ' : rate().toFixed(1) + ' frames/s · frame ') +
    (last ? last.frame : '–') + ' · ' + (last && finite(last.time) ? last.time.toFixed(1) : '–') +
    ' s';
  $('panel').classList.toggle('ended', ended);
  $('legend').textContent = JSON.stringify({
    stream: state.stream,
    renderer: renderer ? 'webgl' : 'none',
    frames: state.frames,
    frame: state.frame ? state.frame.frame : null,
    connected: f ? f.connected : null,
    rate: Number(rate().toFixed(2)),
    ended,
    grid: floorSize,
    drawn: state.drawn.map((d) => ({ ...d, serial: serials.get(d.index) || null, view: inView(d) })),
    labels: [...shown.values()].filter((e) => e.place && !e.label.hidden).map((e) => ({
      text: e.label.textContent, left: Math.round(e.place.left), top: Math.round(e.place.top),
      width: e.place.width, height: e.place.height })),
    trails: [...trails].map(([index, t]) => ({ index, points: t.points.length })),
    presses: { shown: presses.length, seen: pressesSeen },
  });
}

// A view beyond the loopback asks for its token: the page's own ?token= goes on to the stream.
const token = new URLSearchParams(window.location.search).get('token');
const streamPath = token === null ? '/frames' : `/frames?token=${encodeURIComponent(token)}`;
const source = new EventSource(streamPath);
source.onopen = () => { state.stream = 'open'; showStatus(); };
source.onerror = () => {
  if (state.stream !== 'ended') state.stream = 'closed';
  showStatus();
};
// Which device is which: serials as text, by index, for the table.
source.addEventListener('devices', (event) => {
  let devices;
  try {
    devices = JSON.parse(event.data).devices;
  } catch {
    return;
  }
  if (!Array.isArray(devices)) return;
  serials.clear();
  for (const d of devices) {
    if (d && Number.isInteger(d.index) && typeof d.serial === 'string' && d.serial !== '') {
      serials.set(d.index, d.serial);
    }
  }
  if (state.frame) showTable(devicesOf(state.frame));
  showStatus();
});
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
  } catch {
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
  // New devices are framed as they first appear, until the viewer takes the camera.
  if (newDevice && !camera.userData.moved) fit();
  newDevice = false;
  if (renderer) {
    controls.update();
    renderer.render(scene, camera);
  }
  placeLabels();
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
showStatus();

// --- the panel and the keys --------------------------------------------------

function fold(folded) {
  $('panel').classList.toggle('folded', folded);
  const button = $('fold');
  button.textContent = folded ? 'show' : 'hide';
  button.setAttribute('aria-expanded', String(!folded));
}
fold(window.innerWidth < NARROW);
$('fold').addEventListener('click', () => fold(!$('panel').classList.contains('folded')));
$('fit').addEventListener('click', () => { fit(); });
$('reset').addEventListener('click', () => { resetView(); });
window.addEventListener('keydown', (event) => {
  if (event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.key === 'f' || event.key === 'F') fit();
  else if (event.key === 'r' || event.key === 'R') resetView();
  else return;
  event.preventDefault();
});
