// The graticule: its steps and labels, the lines the map box shows, where
// they lie, and the file's layout.

import { test } from "node:test";
import assert from "node:assert/strict";

import { chosen, graticule, graticuleFile, graticuleStep, graticuleSummary, meridianLabel,
         multiples, parallelLabel } from "./graticule.mjs";
import { BOX } from "./mapbox.mjs";
import { loadD3Geo } from "./packages.mjs";
import { makePiece } from "./pieces.mjs";
import { fitProjection } from "./projection.mjs";
import { noPackages, rectangle, station } from "./testing.mjs";

test("the step is the smallest round one that gives at most 8 lines", () => {
  const cases = [
    // [lo, hi, step, lines]
    [10, 14, 1, 5], [58, 71.1, 2, 7], [4.8, 31, 5, 6], [-55, -18, 5, 8], [-124, -67, 10, 6],
    [-180, 180, 15, 25], [0.2, 0.7, 1, 0], [-90, -63.2, 5, 6],
  ];
  for (const [lo, hi, step, lines] of cases) {
    assert.equal(graticuleStep(lo, hi), step, `${lo}..${hi}`);
    assert.equal(multiples(lo, hi, step).length, lines, `${lo}..${hi}`);
  }
  assert.deepEqual(multiples(-10, 10, 5), [-10, -5, 0, 5, 10]);
});

test("the lines within the pieces' bounds, or the three nearest their middle", () => {
  const shown = [7, 8, 9, 10, 11, 12, 13, 14];
  assert.deepEqual(chosen(shown, 9.5, 12.2), [10, 11, 12]);
  assert.deepEqual(chosen(shown, 10.5, 11), [10, 11, 12]);
  assert.deepEqual(chosen(shown, 13.9, 14.1), [12, 13, 14]);
  assert.deepEqual(chosen([5], 4, 6), [5]);
});

test("labels say east, west, north and south, longitudes modulo 360", () => {
  const meridians = [[10, "10°E"], [-10, "10°W"], [0, "0°"], [180, "180°"], [-180, "180°"],
                     [182, "178°W"], [360, "0°"], [-345, "15°E"]];
  for (const [lon, label] of meridians) assert.equal(meridianLabel(lon), label, String(lon));
  const parallels = [[60, "60°N"], [-75, "75°S"], [0, "0°"], [-0, "0°"]];
  for (const [lat, label] of parallels) assert.equal(parallelLabel(lat), label, String(lat));
});

test("the file: a comment with the kind and label, the points, an empty line", () => {
  const lines = [
    { kind: "meridian", value: 10, label: "10°E", runs: [[[1, 2], [1.0004, 3.5]]] },
    { kind: "parallel", value: 60, label: "60°N", runs: [[[0, 1], [2, 1]], [[5, 1], [6, 1.2]]] },
  ];
  assert.equal(graticuleFile(lines),
    "# meridian 10°E\n1.000 2.000\n1.000 3.500\n\n" +
    "# parallel 60°N\n0.000 1.000\n2.000 1.000\n\n" +
    "# parallel 60°N\n5.000 1.000\n6.000 1.200\n\n");
  assert.equal(graticuleFile([]), "");
  assert.equal(graticuleSummary({ lonStep: 1, latStep: 5, lines }),
               "1 meridian every 1°, 1 parallel every 5°");
});

// Every point of every line of G lies in the box, and the projection P
// (d3-geo, to map units) turned back puts it on its line's meridian or
// parallel, within 1e-4 degrees (11 m: the ends at the frame are cut
// between two points of the line).
function assertOnTheirLines(g, p, what) {
  for (const line of g.lines) {
    for (const run of line.runs) {
      for (const [x, y] of run) {
        assert.ok(x >= BOX.x0 - 1e-9 && x <= BOX.x1 + 1e-9 && y >= BOX.y0 - 1e-9 &&
                  y <= BOX.y1 + 1e-9, `${what}: ${line.label} at ${x}, ${y}`);
        const [lon, lat] = p.invert([x, y]);
        const off = line.kind === "meridian"
          ? Math.abs(((lon - line.value + 540) % 360) - 180) * Math.cos(lat * Math.PI / 180)
          : Math.abs(lat - line.value);
        assert.ok(off < 1e-4, `${what}: ${line.label} at ${lon}, ${lat}`);
      }
    }
  }
}

test("meridians and parallels over the box, where the projection puts them",
     { skip: noPackages }, async () => {
  const d3 = await loadD3Geo();
  const cases = [
    // [west, south, east, north, summary]
    [-75, -55, -67, -18, "4 meridians every 2°, 8 parallels every 5°"],
    [-124, 25, -67, 49, "6 meridians every 10°, 5 parallels every 5°"],
    [177, -19, 182, -15.5, "6 meridians every 1°, 4 parallels every 1°"],
  ];
  for (const [west, south, east, north, summary] of cases) {
    const bounds = { west, east, south, north };
    const piece = rectangle(west, south, east, north);
    const p = fitProjection(d3, [piece], [station(west + 1, south + 1)], bounds, "R");
    const g = graticule(d3, bounds, p);
    assertOnTheirLines(g, p.mapProjection(), summary);
    assert.equal(graticuleSummary(g), summary);
    // The projection of d3-geo to map units is the tool's own.
    const [x, y] = p.project(west, south);
    const [dx, dy] = p.mapProjection()([west, south]);
    assert.ok(Math.abs(x - dx) < 1e-9 && Math.abs(y - dy) < 1e-9);
  }
});

test("around a pole: every meridian once, ending at the parallel nearest the pole",
     { skip: noPackages }, async () => {
  const d3 = await loadD3Geo();
  const coast = Array.from({ length: 37 }, (_, i) => [-180 + 10 * i, -65]);
  coast[36] = [-180, -65];
  const cap = makePiece([coast], 0, (lon) => lon);
  const bounds = { west: cap.west, east: cap.east, south: cap.south, north: cap.north };
  const p = fitProjection(d3, [cap], [station(0, -90)], bounds, "Cap");
  assert.match(p.text, /^polar stereographic, south pole, /);
  const g = graticule(d3, bounds, p);
  assertOnTheirLines(g, p.mapProjection(), "cap");
  const meridians = g.lines.filter((l) => l.kind === "meridian");
  assert.equal(meridians.length, 24);
  assert.equal(new Set(meridians.map((l) => l.label)).size, 24);
  const parallels = g.lines.filter((l) => l.kind === "parallel").map((l) => l.value);
  assert.ok(!parallels.includes(-90));
  const innermost = Math.min(...parallels);
  assert.equal(innermost, -85);
  for (const m of meridians) {
    for (const run of m.runs) {
      for (const xy of run) {
        const [, lat] = p.mapProjection().invert(xy);
        assert.ok(lat >= innermost - 1e-6, `${m.label} reaches ${lat}`);
      }
    }
  }
});
