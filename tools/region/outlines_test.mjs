// Reading outlines: GeoJSON in its nestings and TopoJSON decoded, each
// region with its name and its rings of [lon, lat].

import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";

import { RegionError } from "./messages.mjs";
import { loadOutline } from "./outlines.mjs";
import { noPackages, scratchDir } from "./testing.mjs";

// The regions of an outline file named NAME holding JSON.
function regionsOf(json, name = "shapes.geojson") {
  const file = path.join(scratchDir(), name);
  fs.writeFileSync(file, typeof json === "string" ? json : JSON.stringify(json));
  return loadOutline(file);
}

// An open square ring of side 1 from (lon, lat).
const square = (lon, lat) => [[lon, lat], [lon + 1, lat], [lon + 1, lat + 1], [lon, lat + 1]];
const closed = (ring) => [...ring, ring[0]];

test("GeoJSON: features, collections and bare geometries, rings closed", () => {
  const json = { type: "FeatureCollection", features: [
    { type: "Feature", properties: { name: "One" },
      geometry: { type: "Polygon", coordinates: [square(0, 0)] } },
    { type: "Feature", properties: null, geometry: { type: "GeometryCollection", geometries: [
      { type: "MultiPolygon", coordinates: [[closed(square(5, 5))], [square(7, 7)]] },
      { type: "LineString", coordinates: [[0, 0], [1, 1]] },
    ] } },
    { type: "Feature", properties: { name: "Nothing" }, geometry: null },
  ] };
  assert.deepEqual(regionsOf(json), [
    { name: "One", object: "", polygons: [[closed(square(0, 0))]] },
    // Without a name, a geometry goes by the file's name without extension.
    { name: "shapes", object: "", polygons: [[closed(square(5, 5))], [closed(square(7, 7))]] },
  ]);
});

test("TopoJSON: arcs decoded through the transform, reversed arcs walked back",
     { skip: noPackages }, () => {
  const topology = {
    type: "Topology",
    transform: { scale: [0.5, 0.25], translate: [10, 20] },
    objects: { land: { type: "GeometryCollection", geometries: [
      { type: "Polygon", arcs: [[0]], properties: { name: "Here" } },
      { type: "Polygon", arcs: [[~0]], properties: { name: "Back" } },
    ] } },
    arcs: [[[0, 0], [2, 0], [0, 4], [-2, 0], [0, -4]]],
  };
  const ring = [[10, 20], [11, 20], [11, 21], [10, 21], [10, 20]];
  assert.deepEqual(regionsOf(topology, "t.json"), [
    { name: "Here", object: "land", polygons: [[ring]] },
    { name: "Back", object: "land", polygons: [[[...ring].reverse()]] },
  ]);
});

test("malformed outlines are refused naming what is wrong", () => {
  const cases = [
    // [file text, message after the file's name]
    ["[1]", ": not a GeoJSON or TopoJSON object"],
    [{ type: "FeatureCollection", features: {} }, ": the file: its features are not a list"],
    [{ type: "Polygon", coordinates: [[[0, 0], [1, 1]]] },
     ": the file: a ring has fewer than 3 positions"],
    [{ type: "Polygon", coordinates: [[[0, 0], [1, 95], [1, 0]]] },
     ": shapes has the position (1, 95), not a longitude and latitude in degrees"],
    [{ type: "Feature", properties: { name: 3 }, geometry: null },
     ": the file: the name is not text"],
  ];
  for (const [json, message] of cases) {
    assert.throws(() => regionsOf(json),
      (e) => e instanceof RegionError && e.message.endsWith(`shapes.geojson${message}`),
      JSON.stringify(json));
  }
});
