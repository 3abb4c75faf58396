// Geometry on the sphere: great-circle angles, the distance to an arc, the
// date line, and the inside test.

import { test } from "node:test";
import assert from "node:assert/strict";

import { EARTH_RADIUS_KM, RAD, angle, arcAngle, cross, dot, edgeBands, insideBands,
         longitudeWrap, planeAbout, unit, withoutPoleCut } from "./sphere.mjs";

// The great-circle distance in km of two [lon, lat] points by the
// haversine formula, a second method.
function haversine([lon1, lat1], [lon2, lat2]) {
  const h = Math.sin(((lat2 - lat1) * RAD) / 2) ** 2 +
    Math.cos(lat1 * RAD) * Math.cos(lat2 * RAD) * Math.sin(((lon2 - lon1) * RAD) / 2) ** 2;
  return 2 * EARTH_RADIUS_KM * Math.asin(Math.sqrt(h));
}

test("angles between points agree with the haversine, small and large", () => {
  const pairs = [
    [[24.94, 60.17], [18.07, 59.33]],
    [[0, 0], [1e-7, 0]],
    [[179.9, 10], [-179.9, 10]],
    [[0, 89.5], [180, 89.5]],
    [[10, 20], [-170, -20]],
  ];
  for (const [a, b] of pairs) {
    const km = angle(unit(...a), unit(...b)) * EARTH_RADIUS_KM;
    assert.ok(Math.abs(km - haversine(a, b)) <= 1e-6 * Math.max(1, km), `${a} ${b}: ${km}`);
  }
});

test("the distance to an arc is to its foot inside it, else to the nearer end", () => {
  // The arc along the equator from 10 E to 20 E.
  const [a, b] = [unit(10, 0), unit(20, 0)];
  const cases = [
    // [point, km to the arc]
    [[15, 1], haversine([15, 1], [15, 0])],
    [[15, -2], haversine([15, -2], [15, 0])],
    [[25, 1], haversine([25, 1], [20, 0])],
    [[5, 0], haversine([5, 0], [10, 0])],
    [[12, 0], 0],
  ];
  for (const [p, km] of cases) {
    const got = arcAngle(unit(...p), a, b) * EARTH_RADIUS_KM;
    assert.ok(Math.abs(got - km) < 1e-6, `${p}: ${got} km, not ${km}`);
  }
});

test("a region across the date line counts west longitudes on past 180", () => {
  const ring = (lons) => [lons.map((lon) => [lon, 0])];
  const cases = [
    // [outer rings' longitudes, longitudes mapped, what they become]
    [[[177, 179], [-179, -178]], [-179.5, 178], [180.5, 178]],
    [[[10, 20], [-5, 0]], [-5, 15], [-5, 15]],
    // Around the globe either way: left as it is.
    [[[-180, -60, 60, 180]], [-90], [-90]],
    // Written from 177 to 182: a longitude is moved by whole turns into
    // the outline's range where it can be, else left as it is.
    [[[177, 182]], [-179.9, 178, 541, -160], [180.1, 178, 181, -160]],
    [[[-190, -170]], [175, -180, 10], [-185, -180, 10]],
  ];
  for (const [polygons, lons, mapped] of cases) {
    const wrap = longitudeWrap(polygons.map(ring));
    assert.deepEqual(lons.map(wrap), mapped, JSON.stringify(polygons));
  }
});

test("inside a ring and outside its hole, whatever the number of bands", () => {
  const outer = [[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]];
  const hole = [[4, 4], [6, 4], [6, 6], [4, 6], [4, 4]];
  // A fine ring of the same square, so the index has many bands.
  const fine = [];
  for (let i = 0; i < 400; ++i) fine.push([i / 40, 0]);
  for (let i = 0; i < 400; ++i) fine.push([10, i / 40]);
  fine.push([10, 10], [0, 10], [0, 0]);
  for (const rings of [[outer, hole], [fine, hole]]) {
    const index = edgeBands(rings, 0, 10);
    const cases = [[[1, 1], true], [[5, 5], false], [[3.9, 5], true], [[11, 5], false],
                   [[-1, 5], false], [[9.99, 9.99], true]];
    for (const [[lon, lat], inside] of cases) {
      assert.equal(insideBands(index, lon, lat), inside, `${rings[0].length}: ${lon}, ${lat}`);
    }
  }
});

test("a cut down to a pole and back is taken out of a ring", () => {
  const parallel = Array.from({ length: 13 }, (_, i) => [180 - 30 * i, -70]);
  const cases = [
    // [ring, the ring left]
    // As Natural Earth draws Antarctica: down the date line to the pole,
    // along it and back up.
    [[[-180, -90], [180, -90], ...parallel, [-180, -90]], [...parallel.slice(0, -1), [180, -70]]],
    // Down and up the date line by steps, the cut in the ring's middle.
    [[[0, -70], [120, -70], [180, -70], [180, -80], [180, -89.999], [-180, -89.999],
      [-180, -80], [-180, -70], [-120, -70], [0, -70]],
     [[0, -70], [120, -70], [180, -70], [-120, -70], [0, -70]]],
    // A ring along -89.999 (world-atlas's cut of Antarctica): nothing left.
    [[[-180, -89.999], [60, -89.999], [-60, -89.999], [-180, -89.999]], null],
  ];
  for (const [ring, left] of cases) assert.deepEqual(withoutPoleCut(ring), left);
  // A ring that comes nowhere near a pole is the same ring.
  const square = [[0, 0], [1, 0], [1, 1], [0, 0]];
  assert.equal(withoutPoleCut(square), square);
});

test("the plane of the inside test draws great circles straight, or holds the whole sphere", () => {
  const c = unit(30, -60);
  const plane = planeAbout(c, 0.5);
  // Points on one great circle (through two given points) fall on a line.
  const [a, b] = [unit(10, -50), unit(60, -75)];
  const n = cross(a, b);
  const points = [0.1, 0.4, 0.7, 0.9].map((t) => {
    const v = a.map((x, i) => x * (1 - t) + b[i] * t);
    const len = Math.hypot(...v);
    return plane(v.map((x) => x / len));
  });
  const [p, q] = [plane(a), plane(b)];
  for (const r of points) {
    const area = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    assert.ok(Math.abs(area) < 1e-12, String(area));
  }
  assert.ok(Math.abs(dot(n, c)) > 0);
  // Beyond a quarter turn from the centre it holds no point.
  assert.equal(plane(unit(-150, 60)), null);
  // A piece too large for it is drawn stereographic: all but the antipode.
  const wide = planeAbout(c, 100 * RAD);
  assert.notEqual(wide(unit(-150, 50)), null);
  assert.equal(wide(unit(-150, 60)), null);
});
