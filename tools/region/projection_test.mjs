// The choice of projection, and the fit of the kept pieces into varmik's
// map box at a stated scale.

import { test } from "node:test";
import assert from "node:assert/strict";

import { BOX, MARGIN } from "./mapbox.mjs";
import { loadD3Geo } from "./packages.mjs";
import { ceil2, fitProjection } from "./projection.mjs";
import { EARTH_RADIUS_KM, angle } from "./sphere.mjs";
import { noPackages, rectangle, station } from "./testing.mjs";

test("a tall region gets a transverse Mercator, a wide one a conic, both filling the box",
     { skip: noPackages }, async () => {
  const d3 = await loadD3Geo();
  const cases = [
    // [west, south, east, north, the projection's name and parameters]
    [-75, -55, -67, -18, "transverse Mercator, central meridian -71, latitude of origin -36.5"],
    [-124, 25, -67, 49, "conic conformal, standard parallels 29 and 45, central meridian -95.5"],
  ];
  for (const [west, south, east, north, text] of cases) {
    const piece = rectangle(west, south, east, north);
    const stations = [station(west + 1, south + 1), station(east - 1, north - 1)];
    const p = fitProjection(d3, [piece], stations, { west, east, south, north }, "R");
    assert.ok(p.text.startsWith(`${text}, scale factor `), p.text);
    // Inside the box less its margins, filling it one way to within the
    // rounding of the scale up to 0.01 km.
    const xy = piece.rings[0].map(([lon, lat]) => p.project(lon, lat));
    const xs = xy.map(([x]) => x);
    const ys = xy.map(([, y]) => y);
    const [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
    assert.ok(x0 >= BOX.x0 + MARGIN && x1 <= BOX.x1 - MARGIN, `x ${x0}..${x1}`);
    assert.ok(y0 >= BOX.y0 + MARGIN && y1 <= BOX.y1 - MARGIN, `y ${y0}..${y1}`);
    const fill = Math.max((x1 - x0) / (BOX.x1 - BOX.x0 - 2 * MARGIN),
                          (y1 - y0) / (BOX.y1 - BOX.y0 - 2 * MARGIN));
    assert.ok(fill > 1 - 0.01 / p.kmPerUnit - 1e-9, `${text}: fills ${fill}`);
    // North up, and the stations' map distance at the stated scale within
    // 3 % of their great-circle distance.
    const [a, b] = stations.map((s) => p.project(s.lon, s.lat));
    assert.ok(b[1] > a[1] && b[0] > a[0]);
    const km = angle(stations[0].vector, stations[1].vector) * EARTH_RADIUS_KM;
    const map = Math.hypot(a[0] - b[0], a[1] - b[1]) * p.kmPerUnit;
    assert.ok(Math.abs(map / km - 1) < 0.03, `${text}: ${map} km against ${km}`);
  }
});

test("the scale is rounded up to two decimals, a whole hundredth kept", () => {
  for (const [v, up] of [[1.1, 1.1], [72.231, 72.24], [0.004, 0.01], [92.97, 92.97]]) {
    assert.equal(ceil2(v), up, String(v));
  }
});
