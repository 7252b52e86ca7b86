// The floor under every device: a square grid centred on the origin, as wide
// as the devices farthest out need, its lines a round number of metres apart.

const SMALLEST_HALF = 5;   // m: the floor is at least 10 m across
const MARGIN = 1;          // m beyond the farthest device
const MOST_CELLS = 20;     // lines across, at most
const FARTHEST = 1e6;      // m: beyond this a coordinate is no place in a room

// The grid step: the smallest of 1, 2, 5, 10, 20, 50... m that gives at most
// MOST_CELLS cells across a floor `across` metres wide.
function stepFor(across) {
  for (let decade = 1; ; decade *= 10) {
    for (const leading of [1, 2, 5]) {
      if (across / (leading * decade) <= MOST_CELLS) return leading * decade;
    }
  }
}

// {size, cell}: the floor's width in metres and its grid step, for the places
// (objects with x and z) it must cover. The origin's lines stay on the grid.
export function floorFor(places) {
  let reach = 0;
  for (const p of places) {
    for (const v of [p.x, p.z]) {
      if (Number.isFinite(v) && Math.abs(v) < FARTHEST) reach = Math.max(reach, Math.abs(v));
    }
  }
  const half = Math.max(SMALLEST_HALF, Math.ceil(reach + MARGIN));
  let cell = stepFor(2 * half);
  let size = 2 * Math.ceil(half / cell) * cell;
  // Rounding the half up to the step may take one cell more than allowed.
  while (size / cell > MOST_CELLS) {
    cell = stepFor(size);
    size = 2 * Math.ceil(half / cell) * cell;
  }
  return { size, cell };
}

// "a line every 2 m, floor 40 m × 40 m"
export function scaleText({ size, cell }) {
  return `grid: a line every ${cell} m · floor ${size} m × ${size} m`;
}
