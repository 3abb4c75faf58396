// The pieces rule: which pieces go on the map, what is said of the others,
// and which stations lie close enough to a kept piece.

import { test } from "node:test";
import assert from "node:assert/strict";

import { RegionError } from "./messages.mjs";
import { COAST_ALLOWANCE_KM, PIECE_KEEP_KM, checkStationsInside, choosePieces, distanceToPiece,
         insidePiece, makePiece, pieceArea } from "./pieces.mjs";
import { EARTH_RADIUS_KM, RAD, longitudeWrap, unit } from "./sphere.mjs";

const same = (lon) => lon;
// A piece from (lon, lat), WIDTH degrees east and one degree north.
const square = (lon, lat, width = 1) => makePiece([[[lon, lat], [lon + width, lat],
  [lon + width, lat + 1], [lon, lat + 1], [lon, lat]]], 0, same);
// A station as the CSV reader and the run make it.
const station = (lon, lat, name = "S") =>
  ({ name, lon, lat, wlon: lon, vector: unit(lon, lat), where: "s.csv, line 2" });
// The longitude KM east of longitude LON along the equator.
const east = (lon, km) => lon + km / (EARTH_RADIUS_KM * RAD);

test("pieces within 100 km of a station are kept, the others named", () => {
  const home = square(10, 0);
  const near = square(east(11, PIECE_KEEP_KM - 1), 0, 0.1);
  const far = square(east(11, PIECE_KEEP_KM + 1), 0, 0.5);
  const farther = square(30, 0, 0.1);
  const stations = [station(10.999, 0.5)];
  const { kept, note } = choosePieces([home, near, far, farther], stations, false);
  assert.deepEqual(kept, [home, near]);
  // Those left out are named by their middle, latitude first, and area,
  // the largest first; the distance is that of the nearest, rounded down.
  const middle = ((east(11, PIECE_KEEP_KM + 1) * 2 + 0.5) / 2).toFixed(2);
  assert.equal(note, `left out: 2 pieces, ${PIECE_KEEP_KM + 1} km and more from every ` +
                     `station: (0.50, ${middle}) ${Math.round(pieceArea(far))} km², ` +
                     `(0.50, 30.05) ${Math.round(pieceArea(farther))} km²; ` +
                     "--all-pieces keeps them");
  assert.deepEqual(choosePieces([home, far], stations, true), { kept: [home, far], note: null });
  assert.deepEqual(choosePieces([home, near], stations, false), { kept: [home, near], note: null });
});

test("pieces inside the stations' bounds grown by 100 km are kept", () => {
  // Stations at the corners of 10..12 E, 0..2 N; pieces 1 degree (111 km)
  // from every station, inside the bounds, just inside them grown, and
  // half outside them grown.
  const stations = [station(10, 0), station(12, 2)];
  const inside = square(11.4, 0.8, 0.2);
  const grown = square(east(12, PIECE_KEEP_KM - 5) - 0.1, 0.5, 0.1);
  const across = square(east(12, PIECE_KEEP_KM - 5) - 0.1, 0.5, 0.2);
  const { kept } = choosePieces([inside, grown, across], stations, false);
  assert.deepEqual(kept, [inside, grown]);
});

test("areas on the sphere, holes taken off, either winding", () => {
  // Between two meridians and two parallels: R² times the longitude step
  // times the step of sin(latitude).
  const R2 = EARTH_RADIUS_KM ** 2;
  const band = (w, s, e, n) => R2 * (e - w) * RAD * (Math.sin(n * RAD) - Math.sin(s * RAD));
  const ring = (w, s, e, n) => [[w, s], [e, s], [e, n], [w, n], [w, s]];
  const cases = [
    [[ring(10, 0, 11, 1)], band(10, 0, 11, 1)],
    [[ring(10, 60, 12, 61).reverse()], band(10, 60, 12, 61)],
    [[ring(0, 0, 4, 4), ring(1, 1, 2, 2)], band(0, 0, 4, 4) - band(1, 1, 2, 2)],
  ];
  for (const [rings, area] of cases) {
    assert.ok(Math.abs(pieceArea(makePiece(rings, 0, same)) / area - 1) < 1e-9, String(area));
  }
});

test("a station within 25 km of a kept piece is inside it, one further off refused", () => {
  const pieces = [square(10, 0)];
  const ok = [station(10.5, 0.5), station(east(11, COAST_ALLOWANCE_KM - 1), 0.5)];
  checkStationsInside(ok, pieces, [], same, "Here's outline");
  const off = station(east(11, 40), 0.5, "Off");
  const other = { name: "There", object: "",
                  polygons: [[[[11.2, 0], [12, 0], [12, 1], [11.2, 0]]]] };
  assert.throws(() => checkStationsInside([off], pieces, [other], same, "Here's outline"),
    (e) => e instanceof RegionError &&
      e.message === `s.csv, line 2: Off (0.50, ${off.lon.toFixed(2)}) lies in There, 40 km ` +
                    "from Here's outline; a station must lie inside it or within 25 km " +
                    "of its coast");
});

// A cap about the south pole as world-atlas draws Antarctica: a ring along
// -89.999 (the cut), then the coast at 70 S across the date line, every
// 10 degrees of longitude.
function southCap() {
  const cut = Array.from({ length: 37 }, (_, i) => [i === 36 ? -180 : 180 - 10 * i, -89.999]);
  cut[0] = [-180, -89.999];
  const coast = Array.from({ length: 37 }, (_, i) => [-180 + 10 * i, -70]);
  coast[36] = [-180, -70];
  return makePiece([cut, coast], 0, same);
}

test("a piece that holds a pole is judged on the sphere", () => {
  const cap = southCap();
  assert.equal(cap.pole, -1);
  assert.deepEqual([cap.south, cap.north, cap.west, cap.east], [-90, -70, -180, 180]);
  // The cut is no ring of the piece: the pole lies inside it.
  assert.equal(cap.rings.length, 1);
  const cases = [
    // [lon, lat, inside]
    [106.84, -78.46, true], [123.35, -75.1, true], [-119.4, -80.01, true], [0, -90, true],
    [179.99, -75, true], [-179.99, -75, true], [500, -75, true], [60, -69, false], [0, 0, false],
    [0, 90, false],
  ];
  for (const [lon, lat, inside] of cases) {
    assert.equal(insidePiece(cap, lon, lat), inside, `${lon}, ${lat}`);
  }
  // Distances to the coast (from its vertices) are great-circle ones,
  // whatever the longitude.
  for (const lon of [-170, 0, 60, 170]) {
    const km = distanceToPiece(cap, unit(lon, -67.6));
    assert.ok(Math.abs(km - 2.4 * RAD * EARTH_RADIUS_KM) < 1, `${lon}: ${km}`);
  }
  assert.equal(square(10, 0).pole, 0);
});

test("longitudes are angles: an outline from 177 to 182 holds a station at -179.9", () => {
  const ring = [[177, -17], [182, -17], [182, -16], [177, -16], [177, -17]];
  const wrap = longitudeWrap([[ring]]);
  const fiji = makePiece([ring], 0, wrap);
  const s = station(-179.9, -16.5);
  s.wlon = wrap(s.lon);
  assert.equal(s.wlon, 180.1);
  assert.equal(insidePiece(fiji, s.lon, s.lat), true);
  assert.equal(insidePiece(fiji, s.wlon, s.lat), true);
  checkStationsInside([s], [fiji], [], wrap, "Fiji's outline");
  assert.equal(insidePiece(fiji, 176.9, -16.5), false);
});
