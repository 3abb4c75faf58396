// Runs tools/region.mjs as a user would, in a scratch folder, and compares
// the files it writes, what it prints and its exit status.
//
// Most cases use a small hand-made atlas: Tallland, a rectangle on the
// equator 4 degrees wide and 16.3 degrees tall, so the box's height less its
// margins (16.3 map units) makes one map unit exactly one degree (111.32 km)
// and every projected point can be worked out by hand:
//   x = 4.5 + (lon - 12),  y = 7.75 + lat.
// The last cases remake the bundled samples from world-atlas and are skipped
// where that package cannot be found (set NMS_WORLD_ATLAS to its
// countries-50m.json, or install it where node finds packages).

import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const toolsDir = path.dirname(fileURLToPath(import.meta.url));
const repo = path.dirname(toolsDir);
const tool = path.join(toolsDir, "region.mjs");

// Quantized as world-atlas is: positions in hundredths of a degree from
// (10 E, 8.15 S), each arc a start and then differences.
const ATLAS = {
  type: "Topology",
  transform: { scale: [0.01, 0.01], translate: [10, -8.15] },
  objects: {
    countries: {
      type: "GeometryCollection",
      geometries: [
        // Tallland: lon 10..14, lat -8.15..8.15, and an island at
        // lon 13..13.5, lat -7.15..-6.65.
        { type: "MultiPolygon", arcs: [[[0]], [[1]]], properties: { name: "Tallland" } },
        // Squareland: one polygon, lon 10.5..11, lat -8.15..-7.65.
        { type: "Polygon", arcs: [[2]], properties: { name: "Squareland" } },
        // Far Isle: a feature of its own, lon 10..10.5, lat 7.65..8.15,
        // drawn with arc 3 walked backwards.
        { type: "Polygon", arcs: [[~3]], properties: { name: "Far Isle" } },
      ],
    },
  },
  arcs: [
    [[0, 0], [400, 0], [0, 1630], [-400, 0], [0, -1630]],
    [[300, 100], [50, 0], [0, 50], [-50, 0], [0, -50]],
    [[50, 0], [50, 0], [0, 50], [-50, 0], [0, -50]],
    [[0, 1580], [0, 50], [50, 0], [0, -50], [-50, 0]],
  ],
};

const HEADER = "name,latitude,longitude,temperature,role\n";

const scratchDirs = [];
process.on("exit", () => {
  for (const dir of scratchDirs) fs.rmSync(dir, { recursive: true, force: true });
});

function scratch() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "region-test-"));
  scratchDirs.push(dir);
  fs.writeFileSync(path.join(dir, "atlas.json"), JSON.stringify(ATLAS));
  return dir;
}

function run(dir, args) {
  const r = spawnSync(process.execPath, [tool, ...args], { cwd: dir, encoding: "utf8" });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

// Runs the tool on Tallland (or COUNTRY) with the given station lines.
function runStations(lines, { country = "Tallland", extra = [] } = {}) {
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + lines.join("\n") + "\n");
  const r = run(dir, ["--atlas", "atlas.json", ...extra, country, "stations.csv", "out"]);
  const read = (f) => {
    const p = path.join(dir, "out", f);
    return fs.existsSync(p) ? fs.readFileSync(p, "utf8") : null;
  };
  return { ...r, read, dir };
}

test("stations and outlines land where the projection puts them", () => {
  const r = runStations([
    "Centre,0,12,6.2,data",
    "North East,8.15,14,-1.5,data",
    "South West,-8.15,10,10.25,data",
    "Island,-6.9,13.25,7,check",
  ]);
  assert.equal(r.err, "");
  assert.equal(r.status, 0);
  assert.equal(r.read("initdata.dat"),
    "3\n" +
    "Centre          4.50  7.75   6.2\n" +
    "North_East      6.50 15.90  -1.5\n" +
    "South_West      2.50 -0.40 10.25\n");
  assert.equal(r.read("resdata.dat"), "1\nIsland          5.75  0.85     7\n");
  // The mainland is the larger polygon, the island goes to bordala.dat.
  assert.equal(r.read("bordfin.dat"),
    "2.500 -0.400\n6.500 -0.400\n6.500 15.900\n2.500 15.900\n2.500 -0.400\n\n");
  assert.equal(r.read("bordala.dat"),
    "5.500 0.600\n6.000 0.600\n6.000 1.100\n5.500 1.100\n5.500 0.600\n\n");
  assert.equal(r.out,
    "Tallland: lat -8.15..8.15, lon 10.00..14.00\n" +
    "projection: x = 4.5 + (lon - 12) * cos(0 deg) * 111.32 / 111.32, " +
    "y = 7.75 + (lat - 0) * 111.32 / 111.32\n" +
    "scale: 111.32 km per map unit\n" +
    "initdata.dat: 3 data stations\n" +
    "resdata.dat: 1 check stations\n" +
    "bordfin.dat: 1 rings, x 2.50..6.50, y -0.40..15.90\n" +
    "bordala.dat: 1 rings, x 5.50..6.00, y 0.60..1.10\n");
});

test("a one-part country gets an empty bordala.dat", () => {
  const r = runStations(["Middle,-7.9,10.75,5,data"], { country: "Squareland" });
  assert.equal(r.status, 0, r.err);
  assert.equal(r.read("bordala.dat"), "");
  assert.equal(r.read("resdata.dat"), "0\n");
  // The square fills the box's width less the margins: 8.8 units for half a
  // degree of longitude at 7.9 S, 0.5 * cos(7.9 deg) * 111.32 km = 55.13 km.
  assert.match(r.out, /scale: 6\.27 km per map unit/);
});

test("a second feature becomes bordala.dat", () => {
  const r = runStations(["Centre,0,12,6.2,data", "Isle,7.9,10.25,1,data"],
                        { extra: ["--second", "Far Isle"] });
  assert.equal(r.status, 0, r.err);
  // Both of Tallland's parts in bordfin.dat, in the atlas's order.
  assert.equal(r.read("bordfin.dat").split("\n\n").length - 1, 2);
  // Far Isle's ring, walked backwards as its arc index says.
  assert.equal(r.read("bordala.dat"),
    "2.500 15.400\n3.000 15.400\n3.000 15.900\n2.500 15.900\n2.500 15.400\n\n");
});

test("names become one word of at most 19 bytes", () => {
  const cases = [
    // [name in the CSV, name in the city file]
    ["Rio de Janeiro", "Rio_de_Janeiro"],
    ["  Padded  ", "Padded"],
    ['"Quoted, with comma"', "Quoted,_with_comma"],
    ['"Say ""hi"""', 'Say_"hi"'],
    ["Tab\there", "Tab_here"],
    ["Nineteen_Bytes_Long", "Nineteen_Bytes_Long"],
    ["Jyväskylä", "Jyväskylä"],
  ];
  for (const [given, written] of cases) {
    const r = runStations([`${given},0,12,5,data`]);
    assert.equal(r.status, 0, `${given}: ${r.err}`);
    assert.equal(r.read("initdata.dat").split("\n")[1].split(/ +/)[0], written, given);
  }
});

test("faults in the stations end the run with a message and write nothing", () => {
  const cases = [
    // [station line, message after "region.mjs: stations.csv, line 2: "]
    ["Twenty_Bytes_Is_Long,0,12,5,data",
     'the name "Twenty_Bytes_Is_Long" is 20 bytes long; varmik keeps at most 19'],
    ["Ääääääääää,0,12,5,data", 'the name "Ääääääääää" is 20 bytes long; varmik keeps at most 19'],
    ["  ,0,12,5,data", "the name is empty"],
    ["Outside,8.2,12,5,data",
     "Outside (lat 8.2, lon 12) lies outside the bounds of Tallland " +
     "(lat -8.15..8.15, lon 10.00..14.00)"],
    ["West,0,9.99,5,data",
     "West (lat 0, lon 9.99) lies outside the bounds of Tallland " +
     "(lat -8.15..8.15, lon 10.00..14.00)"],
    ["Bad,north,12,5,data", 'the latitude "north" is not a number from -90 to 90'],
    ["Bad,0,12,warm,data", 'the temperature "warm" is not a number'],
    ["Bad,0,12,5,both", 'the role "both" is neither data nor check'],
    ["Short,0,12,5", "expected 5 fields: name,latitude,longitude,temperature,role"],
  ];
  for (const [line, message] of cases) {
    const r = runStations([line]);
    assert.equal(r.status, 1, line);
    assert.equal(r.err, `region.mjs: stations.csv, line 2: ${message}\n`, line);
    assert.equal(r.read("initdata.dat"), null, line);
  }
});

test("faults in the whole run", () => {
  const cases = [
    // [station lines, options, stderr]
    [["Twice,0,12,5,data", "Twice,1,12,5,check"], {},
     "region.mjs: stations.csv, line 2: Twice is both a data and a check station\n"],
    [["Only,0,12,5,check"], {},
     "region.mjs: stations.csv has no data station; varmik needs at least one\n"],
    [["Centre,0,12,5,data"], { country: "Talland" },
     'region.mjs: no country named "Talland" in atlas.json\n'],
    [["Centre,0,12,5,data"], { country: "tallland" },
     'region.mjs: no country named "tallland" in atlas.json (did you mean "Tallland"?)\n'],
  ];
  for (const [lines, options, err] of cases) {
    const r = runStations(lines, options);
    assert.equal(r.status, 1, err);
    assert.equal(r.err, err);
    assert.equal(r.read("initdata.dat"), null, err);
  }
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "stations.csv"), "city,lat,lon,t,role\n");
  const r = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv"]);
  assert.equal(r.status, 1);
  assert.equal(r.err, "region.mjs: stations.csv, line 1: expected the header " +
                      "name,latitude,longitude,temperature,role\n");
  assert.equal(run(dir, ["Tallland"]).status, 2);
  // A byte order mark before the header, as spreadsheets write, is no fault.
  fs.writeFileSync(path.join(dir, "stations.csv"), "\uFEFF" + HEADER + "Centre,0,12,5,data\r\n");
  const bom = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv"]);
  assert.equal(bom.status, 0, bom.err);
  assert.equal(fs.readFileSync(path.join(dir, "initdata.dat"), "utf8"),
               "1\nCentre          4.50  7.75     5\n");
});

test("a country across the date line keeps its parts together", () => {
  const atlas = structuredClone(ATLAS);
  atlas.transform = { scale: [0.01, 0.01], translate: [178, -8.15] };
  // Tallland again, its east half now from 180 E to 178 W.
  atlas.arcs[0] = [[0, 0], [200, 0], [0, 1630], [-200, 0], [0, -1630]];
  atlas.arcs[1] = [[-35800, 0], [200, 0], [0, 1630], [-200, 0], [0, -1630]];
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "atlas.json"), JSON.stringify(atlas));
  fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + "East,0,-179,5,data\n");
  const r = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv"]);
  assert.equal(r.status, 0, r.err);
  assert.match(r.out, /^Tallland: lat -8\.15\.\.8\.15, lon 178\.00\.\.182\.00\n/);
  assert.equal(fs.readFileSync(path.join(dir, "initdata.dat"), "utf8"),
               "1\nEast            5.50  7.75     5\n");
});

// ---- The bundled samples, from world-atlas ----------------------------------

function worldAtlas() {
  if (process.env.NMS_WORLD_ATLAS) return process.env.NMS_WORLD_ATLAS;
  for (const base of [repo, process.cwd()]) {
    try {
      return createRequire(path.join(base, "noop.js")).resolve("world-atlas/countries-50m.json");
    } catch {
      // try the next folder
    }
  }
  return null;
}

const atlasFile = worldAtlas();
const noAtlas = atlasFile ? false : "world-atlas not found (set NMS_WORLD_ATLAS)";

for (const [folder, args] of [
  ["finland", ["--second", "Åland", "Finland"]],
  ["sweden", ["Sweden"]],
]) {
  test(`the ${folder} sample is what the tool makes of its stations`, { skip: noAtlas }, () => {
    const dir = scratch();
    const sample = path.join(repo, "examples", folder);
    const r = run(dir, ["--atlas", atlasFile, ...args, path.join(sample, "stations.csv"), "."]);
    assert.equal(r.status, 0, r.err);
    for (const f of ["initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"]) {
      assert.equal(fs.readFileSync(path.join(dir, f), "utf8"),
                   fs.readFileSync(path.join(sample, f), "utf8"), `${folder}/${f}`);
    }
  });
}
