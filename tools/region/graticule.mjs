// The graticule of the map: meridians and parallels at a round step over
// the kept pieces, projected as the outlines are and clipped to varmik's
// map box, written as gnuplot line data under a label for each line.

import { BOX } from "./mapbox.mjs";

// The steps a graticule may have, in degrees: round numbers a reader can
// count on.
export const STEPS = [1, 2, 5, 10, 15];
// The most lines a step may give each way over the kept pieces: more crowd
// the labels at the frame.
export const MOST_LINES = 8;
// Lines are drawn through points this far apart, in degrees: short enough
// that the polyline keeps to the projected curve well within a printed
// line's width.
const SAMPLE_DEG = 0.1;
// Points of each edge of the map box turned back into longitude and
// latitude, to find which lines the box shows.
const EDGE_SAMPLES = 64;
// Slack in comparing multiples of a step, in units of the step.
const SLACK = 1e-9;

// The multiples of STEP from LO to HI, both ends included.
export function multiples(lo, hi, step) {
  const out = [];
  for (let k = Math.ceil(lo / step - SLACK); k * step <= hi + step * SLACK; ++k) out.push(k * step);
  return out;
}

// The step of STEPS for lines over LO..HI degrees: the smallest that gives
// at most MOST_LINES lines there, or the largest where none does.
export function graticuleStep(lo, hi) {
  for (const step of STEPS) if (multiples(lo, hi, step).length <= MOST_LINES) return step;
  return STEPS[STEPS.length - 1];
}

// A meridian's label, its longitude LON taken modulo 360: "10°E", "10°W",
// "0°" or "180°".
export function meridianLabel(lon) {
  const l = ((((lon + 180) % 360) + 360) % 360) - 180;
  const a = Math.abs(l);
  if (a < SLACK || Math.abs(a - 180) < SLACK) return `${Math.round(a)}°`;
  return `${Number(a.toFixed(6))}°${l > 0 ? "E" : "W"}`;
}

// A parallel's label: "60°N", "60°S" or "0°".
export function parallelLabel(lat) {
  const a = Math.abs(lat);
  if (a < SLACK) return "0°";
  return `${Number(a.toFixed(6))}°${lat > 0 ? "N" : "S"}`;
}

// The fewest lines a graticule has each way where the map box shows them.
export const FEWEST_LINES = 3;

// Of VALUES (ascending), those from LO to HI, or where fewer than
// FEWEST_LINES lie there, that many of those nearest to its middle;
// ascending.
export function chosen(values, lo, hi) {
  const inside = values.filter((v) => v >= lo - SLACK && v <= hi + SLACK);
  if (inside.length >= FEWEST_LINES) return inside;
  const middle = (lo + hi) / 2;
  return [...values].sort((a, b) => Math.abs(a - middle) - Math.abs(b - middle) || a - b)
    .slice(0, FEWEST_LINES).sort((a, b) => a - b);
}

// The longitudes and latitudes the map box shows through the d3-geo
// projection P (to map units, with an inverse), longitudes counted about
// LON0: { west, east, south, north }. A pole inside the box gives every
// longitude and latitudes up to that pole.
export function boxExtent(p, lon0) {
  const e = { west: Infinity, east: -Infinity, south: Infinity, north: -Infinity };
  const near = (lon) => lon0 + ((((lon - lon0 + 180) % 360) + 360) % 360) - 180;
  const inBox = ([x, y]) => x >= BOX.x0 && x <= BOX.x1 && y >= BOX.y0 && y <= BOX.y1;
  for (let i = 0; i <= EDGE_SAMPLES; ++i) {
    const t = i / EDGE_SAMPLES;
    const x = BOX.x0 + t * (BOX.x1 - BOX.x0);
    const y = BOX.y0 + t * (BOX.y1 - BOX.y0);
    for (const point of [[x, BOX.y0], [x, BOX.y1], [BOX.x0, y], [BOX.x1, y]]) {
      const ll = p.invert(point);
      if (!ll || !Number.isFinite(ll[0]) || !Number.isFinite(ll[1])) continue;
      const lon = near(ll[0]);
      e.west = Math.min(e.west, lon); e.east = Math.max(e.east, lon);
      e.south = Math.min(e.south, ll[1]); e.north = Math.max(e.north, ll[1]);
    }
  }
  for (const lat of [-90, 90]) {
    const xy = p([lon0, lat]);
    if (xy && inBox(xy)) {
      [e.west, e.east] = [lon0 - 180, lon0 + 180];
      if (lat < 0) e.south = -90; else e.north = 90;
    }
  }
  return e;
}

// The graticule of the kept pieces within BOUNDS ({ west, east, south,
// north }, longitudes as the pieces count them) on the map of PROJECTION
// (fitProjection's), clipped to the map box by d3-geo (D3): { lonStep,
// latStep, lines }, the steps of meridians and parallels (each
// graticuleStep over BOUNDS) and the lines [{ kind, value, label, runs }],
// meridians west to east and then parallels south to north, each with its
// value in degrees and its runs inside the box as lists of map [x, y];
// the lines are those at the step's multiples within BOUNDS (chosen's
// rule), each drawn across the whole box; lines that miss the box are left
// out. Around a pole
// the meridians end at the parallel nearest to it.
export function graticule(d3, bounds, projection) {
  const lon0 = (bounds.west + bounds.east) / 2;
  const box = boxExtent(projection.mapProjection(), lon0);
  const lonStep = graticuleStep(bounds.west, bounds.east);
  const latStep = graticuleStep(bounds.south, bounds.north);
  const lats = chosen(multiples(box.south, box.north, latStep).filter((lat) => Math.abs(lat) < 90),
                      bounds.south, bounds.north);
  let [south, north] = [box.south, box.north];
  if (lats.length > 0 && south <= -90) south = lats[0];
  if (lats.length > 0 && north >= 90) north = lats[lats.length - 1];
  const seen = new Set();
  const lons = chosen(multiples(box.west, box.east, lonStep), bounds.west, bounds.east)
    .filter((lon) => {
      const key = meridianLabel(lon);
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
  const clip = d3.geoClipRectangle(BOX.x0, BOX.y0, BOX.x1, BOX.y1);
  // The runs of the polyline through POINTS ([lon, lat]) inside the box.
  const runs = (points) => {
    const out = [];
    let run = null;
    const stream = clip({
      lineStart: () => { run = []; },
      point: (x, y) => { run.push([x, y]); },
      lineEnd: () => { if (run.length > 1) out.push(run); run = null; },
      polygonStart: () => {}, polygonEnd: () => {}, sphere: () => {},
    });
    stream.lineStart();
    for (const [lon, lat] of points) stream.point(...projection.project(lon, lat));
    stream.lineEnd();
    return out;
  };
  const along = (lo, hi) => {
    const n = Math.max(1, Math.ceil((hi - lo) / SAMPLE_DEG));
    return Array.from({ length: n + 1 }, (_, i) => lo + ((hi - lo) * i) / n);
  };
  const lines = [];
  for (const lon of lons) {
    const r = runs(along(south, north).map((lat) => [lon, lat]));
    if (r.length > 0) lines.push({ kind: "meridian", value: lon, label: meridianLabel(lon), runs: r });
  }
  for (const lat of lats) {
    const r = runs(along(box.west, box.east).map((lon) => [lon, lat]));
    if (r.length > 0) lines.push({ kind: "parallel", value: lat, label: parallelLabel(lat), runs: r });
  }
  return { lonStep, latStep, lines };
}

// The text of graticule.dat: for each of LINES (graticule's), one block
// per run, headed by the comment line "# meridian LABEL" or
// "# parallel LABEL", then one "x y" line a point (three decimals), then an
// empty line.
export function graticuleFile(lines) {
  const out = [];
  for (const { kind, label, runs } of lines) {
    for (const run of runs) {
      out.push(`# ${kind} ${label}\n`);
      for (const [x, y] of run) out.push(`${x.toFixed(3)} ${y.toFixed(3)}\n`);
      out.push("\n");
    }
  }
  return out.join("");
}

// How many meridians and parallels graticule's G holds and their steps,
// as the report states it: "5 meridians every 2°, 4 parallels every 5°".
export function graticuleSummary(g) {
  const part = (kind, step) => {
    const n = g.lines.filter((l) => l.kind === kind).length;
    return `${n} ${kind}${n === 1 ? "" : "s"} every ${step}°`;
  };
  return `${part("meridian", g.lonStep)}, ${part("parallel", g.latStep)}`;
}
