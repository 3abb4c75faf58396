// Stations in groups far apart: single linkage, the groups' counts and
// middles, and the work on a dense network.

import { test } from "node:test";
import assert from "node:assert/strict";

import { GROUP_GAP_KM, groupsWarning, stationGroups } from "./groups.mjs";
import { EARTH_RADIUS_KM, RAD, unit } from "./sphere.mjs";

const station = (lon, lat) => ({ lon, lat, wlon: lon, vector: unit(lon, lat) });
// Degrees of a great circle for KM.
const deg = (km) => km / (EARTH_RADIUS_KM * RAD);

test("a chain within the gap is one group, a gap wider than it makes two", () => {
  const step = deg(GROUP_GAP_KM - 1);
  const cases = [
    // [stations, groups]
    [[station(0, 0)], [{ count: 1, lat: 0, lon: 0 }]],
    // Each within the gap of the next, the ends four gaps apart.
    [[0, 1, 2, 3, 4].map((k) => station(10, k * step)),
     [{ count: 5, lat: 2 * step, lon: 10 }]],
    // A gap just wider than the limit; the larger group first.
    [[station(10, 0), station(20, 0), station(20 + deg(GROUP_GAP_KM + 1), 0), station(10.5, 0),
      station(10.2, 0.1)],
     [{ count: 3, lat: 0.05, lon: 10.25 }, { count: 1, lat: 0, lon: 20 },
      { count: 1, lat: 0, lon: 20 + deg(GROUP_GAP_KM + 1) }]],
    // Across the date line, in wrapped longitudes, stated in ordinary ones.
    [[{ ...station(179.9, 0), wlon: 179.9 }, { ...station(-179.9, 0), wlon: 180.1 }],
     [{ count: 2, lat: 0, lon: -180 }]],
  ];
  for (const [stations, groups] of cases) {
    const got = stationGroups(stations);
    assert.equal(got.length, groups.length, JSON.stringify(got));
    got.forEach((g, i) => {
      assert.equal(g.count, groups[i].count);
      assert.ok(Math.abs(g.lat - groups[i].lat) < 1e-9 && Math.abs(g.lon - groups[i].lon) < 1e-9,
                JSON.stringify(g));
    });
  }
  assert.equal(groupsWarning([station(0, 0), station(0, 1)]), null);
});

test("the warning names ten groups at most, then counts the others", () => {
  const stations = Array.from({ length: 12 }, (_, k) => station(10 * k, 0));
  const warning = groupsWarning(stations);
  assert.ok(warning.startsWith("warning: the stations fall into 12 groups more than 500 km " +
                               "apart: 1 station around (0.00, 0.00), 1 station around (0.00, " +
                               "10.00), "), warning);
  assert.ok(warning.includes(", 1 station around (0.00, 90.00), and 2 more; one surface"),
            warning);
});

test("100,000 stations in two dense clusters are grouped in moments", () => {
  const stations = [];
  for (let i = 0; i < 100000; ++i) {
    const [lon, lat] = [(i % 400) / 100, Math.floor(i / 400) / 100];
    stations.push(station((i % 2 ? 0 : 30) + lon, lat));
  }
  const start = process.hrtime.bigint();
  const groups = stationGroups(stations);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  assert.deepEqual(groups.map((g) => g.count), [50000, 50000]);
  assert.ok(seconds < 5, `${seconds} s`);
});
