// Runs tools/region.mjs as a user would, in a scratch folder, and compares
// the files it writes, what it prints and its exit status.
//
// Most cases use a small hand-made atlas: Tallland, a rectangle on the
// equator from 10 to 14 E and 8.15 S to 8.15 N with an island, so the
// transverse Mercator about its central meridian (12 E) can be checked by
// hand: a point on that meridian lies at y = 7.75 + R * lat * k0 / S (the
// projection is true to scale k0 there), with R the Earth's radius, k0
// the printed scale factor and S the printed km per map unit.
// The last cases use the npm packages world-atlas and us-atlas and are
// skipped where they are not installed (scripts/deps.sh installs them).

import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { loadD3Geo, resolvePackage } from "./region/packages.mjs";
import { noPackages, scratchDir } from "./region/testing.mjs";

const toolsDir = path.dirname(fileURLToPath(import.meta.url));
const repo = path.dirname(toolsDir);
const tool = path.join(toolsDir, "region.mjs");
const R = 6371.0088;
const RAD = Math.PI / 180;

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
const OUTPUTS = ["initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat", "graticule.dat"];

const worldAtlas = process.env.NMS_WORLD_ATLAS ||
  resolvePackage("world-atlas/countries-50m.json");
const usStates = resolvePackage("us-atlas/states-10m.json");
const noWorld = noPackages || (worldAtlas ? false : "world-atlas is not installed");
const noUs = noPackages || (usStates ? false : "us-atlas is not installed");

function scratch(atlas = ATLAS) {
  const dir = scratchDir();
  fs.writeFileSync(path.join(dir, "atlas.json"), JSON.stringify(atlas));
  return dir;
}

function run(dir, args, { shell = null } = {}) {
  const r = shell
    ? spawnSync("/bin/bash", ["-c", `${shell}; exec "$0" "$@"`, process.execPath, tool, ...args],
                { cwd: dir, encoding: "utf8" })
    : spawnSync(process.execPath, [tool, ...args], { cwd: dir, encoding: "utf8" });
  return { status: r.status, out: r.stdout, err: r.stderr };
}

const readOr = (p) => (fs.existsSync(p) ? fs.readFileSync(p, "utf8") : null);

// Runs the tool on Tallland (or COUNTRY) with the given station lines (or
// the whole CSV TEXT) and the given atlas.
function runStations(lines, { country = "Tallland", extra = [], text = null, atlas = ATLAS } = {}) {
  const dir = scratch(atlas);
  fs.writeFileSync(path.join(dir, "stations.csv"), text ?? HEADER + lines.join("\n") + "\n");
  const r = run(dir, ["--atlas", "atlas.json", ...extra, country, "stations.csv", "out"]);
  return { ...r, read: (f) => readOr(path.join(dir, "out", f)), dir };
}

// Great-circle distance in km of two [lat, lon] points, by the haversine.
function greatCircle([lat1, lon1], [lat2, lon2]) {
  const h = Math.sin(((lat2 - lat1) * RAD) / 2) ** 2 +
    Math.cos(lat1 * RAD) * Math.cos(lat2 * RAD) * Math.sin(((lon2 - lon1) * RAD) / 2) ** 2;
  return 2 * R * Math.asin(Math.sqrt(h));
}

// The city file's records as [name, x, y, temperature].
const records = (text) => text.trim().split("\n").slice(1)
  .map((l) => l.trim().split(/ +/)).map(([n, x, y, t]) => [n, Number(x), Number(y), t]);
const scaleOf = (out) => Number(/^scale: ([\d.]+) km per map unit$/m.exec(out)[1]);

// One line on standard error, status 1, no stack trace, nothing written.
function assertRefused(r, what) {
  assert.equal(r.status, 1, `${what}: ${r.err}`);
  assert.match(r.err, /^region\.mjs: [^\n]+\n$/, what);
  assert.doesNotMatch(r.err, /\n\s+at |TypeError|RangeError|NaN/, what);
  assert.equal(r.read("initdata.dat"), null, what);
}

test("stations and outlines land where the transverse Mercator puts them", { skip: noPackages },
     () => {
  const r = runStations([
    "Centre,0,12,6.2,data",
    "North,8.15,12,-1.5,data",
    "South West,-8.15,10,10.25,data",
    "Island,-6.9,13.25,7,check",
  ]);
  // 900 km and more apart: the groups warning and nothing else.
  assert.match(r.err, /^region\.mjs: warning: the stations fall into 3 groups [^\n]*\n$/);
  assert.equal(r.status, 0);
  const S = scaleOf(r.out);
  const k0 = Number(/scale factor ([\d.]+)/.exec(r.out)[1]);
  const [centre, north, southWest] = records(r.read("initdata.dat"));
  assert.deepEqual(centre, ["Centre", 4.5, 7.75, "6.2"]);
  assert.equal(north[1], 4.5);
  // Within the rounding to two decimals and that of k0 to four.
  assert.ok(Math.abs(north[2] - (7.75 + (R * 8.15 * RAD * k0) / S)) <= 0.0055, String(north));
  // The outline fills the box's height less the margins and is centred.
  assert.deepEqual(southWest.slice(2), [-0.4, "10.25"]);
  assert.equal(r.read("resdata.dat").split("\n")[0], "1");
  // The mainland is the larger polygon, the island goes to bordala.dat.
  assert.equal(r.read("bordfin.dat").split("\n\n").length - 1, 1);
  assert.equal(r.read("bordala.dat").split("\n").length - 2, 5);
  assert.equal(r.out,
    "Tallland: 2 of 2 pieces, lat -8.15..8.15, lon 10.00..14.00\n" +
    `projection: transverse Mercator, central meridian 12, latitude of origin 0, ` +
    `scale factor ${k0.toFixed(4)}\n` +
    `scale: ${S} km per map unit\n` +
    "initdata.dat: 3 data stations\n" +
    "resdata.dat: 1 check stations\n" +
    "bordfin.dat: 1 rings, x 2.52..6.48, y -0.40..15.90\n" +
    /bordala\.dat: 1 rings, x [\d.]+\.\.[\d.]+, y [\d.]+\.\.[\d.]+\n/.exec(r.out)[0] +
    "graticule.dat: 5 meridians every 1°, 3 parallels every 5°\n" +
    `draw the map: cd 'out' && varmik --picture map.png --title 'Tallland' --km-per-unit ${S} ` +
    "--graticule graticule.dat\n");
  // Map distances against great-circle ones, the corner to the centre.
  const map = Math.hypot(southWest[1] - 4.5, southWest[2] - 7.75) * S;
  const km = greatCircle([-8.15, 10], [0, 12]);
  assert.ok(Math.abs(map / km - 1) < 0.003, `${map} km on the map, ${km} km`);
});

test("graticule.dat: meridians and parallels where d3-geo of the printed projection puts them",
     { skip: noPackages }, async () => {
  const r = runStations(["Centre,0,12,6.2,data", "North,8.15,12,-1.5,data"]);
  assert.equal(r.status, 0, r.err);
  const [, lon0, lat0] = /^projection: transverse Mercator, central meridian ([-\d.]+), latitude of origin ([-\d.]+),/m.exec(r.out) ?? [];
  assert.ok(lon0 !== undefined, r.out);
  const d3 = await loadD3Geo();
  const p = d3.geoTransverseMercator().rotate([-Number(lon0), -Number(lat0)]).scale(1)
    .translate([0, 0]);
  // The map is p scaled by u, turned y up and moved: found from two
  // corners of Tallland, the first and third vertices of bordfin.dat.
  const border = r.read("bordfin.dat").split("\n").map((l) => l.split(" ").map(Number));
  const [[xa, ya], [xb, yb]] = [border[0], border[2]];
  const [ra, rb] = [p([10, -8.15]), p([14, 8.15])];
  const u = Math.hypot(xb - xa, yb - ya) / Math.hypot(rb[0] - ra[0], rb[1] - ra[1]);
  const back = ([x, y]) => p.invert([ra[0] + (x - xa) / u, ra[1] - (y - ya) / u]);
  const text = r.read("graticule.dat");
  const blocks = text.split("\n\n").filter((b) => b !== "").map((b) => b.split("\n"));
  const labels = [];
  for (const [head, ...points] of blocks) {
    const [, kind, value, side] = /^# (meridian|parallel) (\d+)°([EWNS]?)$/.exec(head) ?? [];
    assert.ok(kind, head);
    labels.push(`${kind} ${value}°${side}`);
    const degrees = Number(value) * (side === "W" || side === "S" ? -1 : 1);
    assert.ok(points.length > 10, head);
    for (const line of points) {
      const [lon, lat] = back(line.split(" ").map(Number));
      assert.ok(Math.abs((kind === "meridian" ? lon : lat) - degrees) < 0.01, `${head}: ${line}`);
    }
    // Each line runs from one side of the frame to the other.
    const ends = [points[0], points[points.length - 1]].map((l) => l.split(" ").map(Number));
    for (const [x, y] of ends) {
      assert.ok([x - 0, 9 - x, y + 0.5, 16 - y].some((d) => Math.abs(d) < 1e-3), `${head}: ${x} ${y}`);
    }
  }
  assert.deepEqual(labels, ["meridian 10°E", "meridian 11°E", "meridian 12°E", "meridian 13°E",
                            "meridian 14°E", "parallel 5°S", "parallel 0°", "parallel 5°N"]);
});

test("a one-part country gets an empty bordala.dat", { skip: noPackages }, () => {
  const r = runStations(["Middle,-7.9,10.75,5,data"], { country: "Squareland" });
  assert.equal(r.status, 0, r.err);
  assert.equal(r.read("bordala.dat"), "");
  assert.equal(r.read("resdata.dat"), "0\n");
  // The square fills the box's width less the margins: 8.8 units for half
  // a degree of longitude at 7.9 S (55.1 km), so about 6.26 km a unit.
  assert.ok(Math.abs(scaleOf(r.out) - greatCircle([-7.9, 10.5], [-7.9, 11]) / 8.8) < 0.02);
});

test("a second feature becomes bordala.dat", { skip: noPackages }, () => {
  const r = runStations(
    ["Centre,0,12,6.2,data", "Isle,7.9,10.25,1,data", "South,-6.9,13.25,1,data"],
    { extra: ["--second", "Far Isle"] });
  assert.equal(r.status, 0, r.err);
  // Both of Tallland's parts in bordfin.dat.
  assert.equal(r.read("bordfin.dat").split("\n\n").length - 1, 2);
  assert.equal(r.read("bordala.dat").split("\n").length, 7);
});

test("names become one word of at most 19 bytes", { skip: noPackages }, () => {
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

test("faults in the stations end the run with a message and write nothing", { skip: noPackages },
     () => {
  const cases = [
    // [station line, message after "region.mjs: stations.csv, line 2: "]
    ["Twenty_Bytes_Is_Long,0,12,5,data",
     'the name "Twenty_Bytes_Is_Long" is 20 bytes long; varmik keeps at most 19'],
    ["Ääääääääää,0,12,5,data", 'the name "Ääääääääää" is 20 bytes long; varmik keeps at most 19'],
    ["  ,0,12,5,data", "the name is empty"],
    ["A\x01B,0,12,5,data", 'the name "A\\x01B" holds a control character'],
    ["Esc\x1b[2J,0,12,5,data", 'the name "Esc\\x1b[2J" holds a control character'],
    ["Del\x7f,0,12,5,data", 'the name "Del\\x7f" holds a control character'],
    ["Nul\0,0,12,5,data", 'the name "Nul\\x00" holds a control character'],
    ["Bad,north,12,5,data", 'the latitude "north" is not a number from -90 to 90'],
    ["Bad,0,12,warm,data", 'the temperature "warm" is not a number'],
    ["Hot,0,12,1e39,data",
     'the temperature "1e39" is not a finite number in single precision, as varmik reads it'],
    ["Bad,91,12,5,data", 'the latitude "91" is not from -90 to 90'],
    ["Bad,0,12,5,both", 'the role "both" is neither data nor check'],
    ["Short,0,12,5", "4 fields (separated by ','), so the role is missing"],
    ['"Open,0,12,5,data', "a field in double quotes is not closed where it should be"],
  ];
  for (const [line, message] of cases) {
    const r = runStations([line]);
    assertRefused(r, line);
    assert.equal(r.err, `region.mjs: stations.csv, line 2: ${message}\n`, line);
  }
  // A decimal comma in a comma-separated file is pointed out.
  const comma = runStations(['Comma,0,12,"9,5",data']);
  assertRefused(comma, "decimal comma");
  assert.match(comma.err, /the temperature "9,5" is not a number \(a decimal comma/);
});

test("long names are refused all at once; a short_name column gives the name written",
     { skip: noPackages }, () => {
  const long = runStations(["Santiago de Compostela,0,12,5,data", "Ok,0,12.1,5,data",
                            "Puerto de Navacerrada,0,12.2,5,check"]);
  assertRefused(long, "two long names");
  assert.equal(long.err, "region.mjs: stations.csv: 2 names are longer than the 19 bytes " +
    'varmik keeps: line 2 "Santiago_de_Compostela" (22 bytes), line 4 ' +
    '"Puerto_de_Navacerrada" (21 bytes); shorten them, or give shorter ones in a column ' +
    "short_name\n");
  for (const column of ["short_name", "Label", "abbreviation"]) {
    const r = runStations([], { text: `name,lat,lon,t,role,${column}\n` +
      "Santiago de Compostela,0,12,5,data,Santiago\nOk,0,12.1,5,data,\n" +
      "Puerto de Navacerrada,0,12.2,5,check,Navacerrada\n" });
    assert.equal(r.status, 0, r.err);
    assert.deepEqual(records(r.read("initdata.dat")).map(([n]) => n), ["Santiago", "Ok"]);
    assert.deepEqual(records(r.read("resdata.dat")).map(([n]) => n), ["Navacerrada"]);
  }
  // A short name too long is refused as the name written.
  const still = runStations([], { text: "name,lat,lon,t,role,label\n" +
    "A,0,12,5,data,Still Far Too Long A Name\n" });
  assertRefused(still, "long short name");
  assert.match(still.err, /line 2: the name "Still_Far_Too_Long_A_Name" is 25 bytes long; /);
});

test("a station given twice: the same values taken once, others refused", { skip: noPackages },
     () => {
  const twice = runStations(["Dup,0,12,5,data", "Other,1,12,5,data", "Dup,0.0,12,5.0,data"]);
  assert.equal(twice.status, 0, twice.err);
  assert.match(twice.out, /\nstations\.csv, line 4: Dup again, as on line 2; taken once\n/);
  assert.match(twice.out, /\ninitdata\.dat: 2 data stations\n/);
  assert.deepEqual(records(twice.read("initdata.dat")).map(([n]) => n), ["Dup", "Other"]);
  const cases = [
    // [station lines, what stderr says after "region.mjs: stations.csv, "]
    [["Dup,0,12,5,data", "Dup,0,12,9,data"], "lines 2 and 3: Dup is given twice with " +
     "different values (temperature 5 and 9); give it once, or give each its own name"],
    [["Dup,0,12,5,check", "X,0,12,5,data", "Dup,0.5,12.5,5,check"], "lines 2 and 4: Dup is " +
     "given twice with different values (latitude 0 and 0.5, longitude 12 and 12.5); give it " +
     "once, or give each its own name"],
    [["Dup,0,12,5,data", "Dup,0,12,5,check"], "lines 2 and 3: Dup is both a data and a check " +
     "station"],
  ];
  for (const [lines, err] of cases) {
    const r = runStations(lines);
    assertRefused(r, err);
    assert.equal(r.err, `region.mjs: stations.csv, ${err}\n`);
  }
});

test("a refusal quotes at most 40 characters of a name or field", { skip: noPackages }, () => {
  const big = "x".repeat(10000);
  const clipped = `${"x".repeat(40)}…`;
  const cases = [
    // [station line, stderr after "region.mjs: stations.csv, line 2: "]
    [`A,${big},12,5,data`, `the latitude "${clipped}" is not a number from -90 to 90`],
    [`A,0,12,5,${big}`, `the role "${clipped}" is neither data nor check`],
    [`${big}\x01,0,12,5,data`, `the name "${clipped}" holds a control character`],
    [`${big},0,12,5,data`, `the name "${clipped}" is 10000 bytes long; varmik keeps at most 19`],
    [`A,0,12,1${"0".repeat(60)},data`, `the temperature "1${"0".repeat(39)}…" is not a finite ` +
     "number in single precision, as varmik reads it"],
  ];
  for (const [line, err] of cases) {
    const r = runStations([line]);
    assertRefused(r, err.slice(0, 30));
    assert.equal(r.err, `region.mjs: stations.csv, line 2: ${err}\n`);
  }
});

test("heights: the column in metres or feet goes to heights.dat", { skip: noPackages }, () => {
  const stations = "A,0,12,5,data,{1}\nB,1,12,6,data,{2}\nC,2,12,7,check,{3}\n";
  const cases = [
    // [height headers, the heights of A, B and C in them, heights.dat's heights, the
    //  report's line]
    [["elevation"], [["120", "0", "1500.5"]], ["120", "0", "1500.5"],
     "heights.dat: 3 heights from the column 'elevation', in metres"],
    [["Alt_m"], [["-20", "8848", "3"]], ["-20", "8848", "3"],
     "heights.dat: 3 heights from the column 'Alt_m', in metres"],
    [["Height (m)"], [["1", "2", "3"]], ["1", "2", "3"],
     "heights.dat: 3 heights from the column 'Height (m)', in metres"],
    [["ELEV_FT"], [["1000", "0", "29029"]], ["304.8", "0.0", "8848.0"],
     "heights.dat: 3 heights from the column 'ELEV_FT', converted from feet to metres"],
    [["z (ft)", "z"], [["3281", "3", "4"], ["1000", "1", "2"]], ["1000", "1", "2"],
     "heights.dat: 3 heights from the column 'z', in metres\n" +
     "left alone: the column 'z (ft)' (feet); the heights are from the column 'z'"],
  ];
  for (const [headers, columns, written, report] of cases) {
    let lines = stations;
    for (let i = 0; i < 3; ++i) {
      lines = lines.replace(`{${i + 1}}`, columns.map((c) => c[i]).join(","));
    }
    const r = runStations([], { text: `name,lat,lon,t,role,${headers.join(",")}\n${lines}` });
    assert.equal(r.status, 0, r.err);
    assert.equal(r.read("heights.dat"),
      ["A", "B", "C"].map((n, i) => `${n.padEnd(14)} ${written[i]}\n`).join(""), headers[0]);
    // After the lines of the other files, before the command.
    const after = r.out.slice(r.out.indexOf("\ngraticule.dat: "));
    assert.equal(after.split("\n").slice(2, -2).join("\n"), report, r.out);
    assert.match(r.out,
      / --km-per-unit [\d.]+ --graticule graticule\.dat --heights heights\.dat --stats\n$/);
  }
  // Without a height column: no heights.dat, and the command as before.
  const none = runStations(["A,0,12,5,data"]);
  assert.equal(none.read("heights.dat"), null);
  assert.match(none.out, / --km-per-unit [\d.]+ --graticule graticule\.dat\n$/);
});

test("heights that are missing or ambiguous are refused, nothing written",
     { skip: noPackages }, () => {
  const cases = [
    // [CSV text, stderr after "region.mjs: stations.csv"]
    ["name,lat,lon,t,role,elev\nA,0,12,5,data,\nB,0,12.1,5,data,10\nC,0,12.2,5,data,high\n" +
     "D,0,12.3,5,check,9500\nE,0,12.4,5,data\n",
     ": 4 stations have no height in the column 'elev': line 2 A (empty), line 4 C " +
     '("high"), line 5 D ("9500": not from -500 to 9000 m), line 6 E (empty); each station ' +
     "needs one, in metres"],
    ["name,lat,lon,t,role,alt_ft\nA,0,12,5,data,x\n",
     ": 1 station has no height in the column 'alt_ft': line 2 A (\"x\"); each station needs " +
     "one, in feet"],
    ["name,lat,lon,t,role,altitude,elevation_m\nA,0,12,5,data,1,1\n",
     ", line 1: the columns 'altitude' and 'elevation_m' (6 and 7) both hold heights in " +
     "metres; keep one of them, or rename the other"],
    ["name,lat,lon,t,role,alt_ft,elev (ft)\nA,0,12,5,data,1,1\n",
     ", line 1: the columns 'alt_ft' and 'elev (ft)' (6 and 7) both hold heights in feet; " +
     "keep one of them, or rename the other"],
  ];
  for (const [text, err] of cases) {
    const r = runStations([], { text });
    assertRefused(r, err);
    assert.equal(r.err, `region.mjs: stations.csv${err}\n`);
    assert.equal(r.read("heights.dat"), null);
  }
});

test("x and y have the decimals that keep every station within 0.1 km", { skip: noPackages },
     () => {
  // [stations, country, the decimals written]: Squareland at about 6 km a
  // map unit, Tallland at about 111.
  const cases = [[["Middle,-7.9,10.75,5,data"], "Squareland", 2],
                 [["Centre,0,12,5,data"], "Tallland", 3]];
  for (const [lines, country, decimals] of cases) {
    const r = runStations(lines, { country });
    assert.equal(r.status, 0, r.err);
    const [x, y] = r.read("initdata.dat").split("\n")[1].trim().split(/ +/).slice(1, 3);
    for (const v of [x, y]) assert.equal(v.split(".")[1].length, decimals, `${country}: ${v}`);
    assert.ok(0.5 * 10 ** -decimals * Math.SQRT2 * scaleOf(r.out) <= 0.1, country);
  }
});

test("spreadsheet CSVs are read as they are saved", { skip: noPackages }, () => {
  const cases = [
    // [CSV text, first record of initdata.dat]
    ["name;latitude;longitude;temperature;role\nCentre;0;12;6,5;data\n", "Centre 4.500 7.750 6.5"],
    ["name\tlatitude\tlongitude\ttemperature\trole\nCentre\t0,0\t12\t-1,25\tData\n",
     "Centre 4.500 7.750 -1.25"],
    ["ROLE,Temp,Lon,Lat,Station\ndata,6,12,0,Centre\n", "Centre 4.500 7.750 6"],
    ["name,lat,lng,t,type,elevation\nCentre,0,12,6,DATA,120\n", "Centre 4.500 7.750 6"],
    ["name;lat;long;temp;role;;\nCentre;0;12;6;data;;\n\n;;;;;;\n", null],
    ["name,latitude,longitude,temperature,role,,\r\n\r\nCentre,0,12,6,data,,\r\n\r\n",
     "Centre 4.500 7.750 6"],
    ["\uFEFFname,latitude,longitude,temperature,role\nCentre,0,12,5,data\n",
     "Centre 4.500 7.750 5"],
  ];
  for (const [text, first] of cases) {
    const r = runStations([], { text });
    if (first === null) {
      // A line of empty fields is a station without a name.
      assertRefused(r, text);
      assert.match(r.err, /line 4: the name is empty/);
      continue;
    }
    assert.equal(r.status, 0, `${JSON.stringify(text)}: ${r.err}`);
    assert.equal(r.read("initdata.dat").split("\n")[1].replace(/ +/g, " "), first, text);
  }
});

test("a CSV the tool cannot read says what it found", { skip: noPackages }, () => {
  const cases = [
    // [CSV bytes, stderr after "region.mjs: stations.csv, "]
    ["Helsinki,60.17,24.94,6.5,data\n",
     "line 1: the first line 'Helsinki,60.17,24.94,6.5,data' seems to be a station, not a " +
     "header; begin the file with the line name,latitude,longitude,temperature,role"],
    ["name,lat,lon,temperature\nA,0,12,5\n",
     "line 1: the header's 4 fields are 'name', 'lat', 'lon', 'temperature' (separated by ','): " +
     "no column for role (or type)"],
    ["name,lat,latitude,lon,t,role\nA,0,0,12,5,data\n",
     "line 1: the header names the latitude twice, in columns 2 and 3"],
    [Buffer.concat([Buffer.from(HEADER + "Kiel,0,12,5,data\nL"), Buffer.from([0xfc]),
                    Buffer.from("beck,0,12,5,data\n")]),
     "line 3: the text is not UTF-8; save the file as UTF-8 (in a spreadsheet: CSV UTF-8)"],
    [HEADER + "Semi;0;12;5;data\n",
     "line 2: 1 field (separated by ','), so the latitude and the longitude and the " +
     "temperature and the role are missing; the line seems to be separated by ';'"],
    [HEADER + "Twice,0,12,5,data\nOther,0,12,5,data\nTwice,1,12,5,check\n",
     "lines 2 and 4: Twice is both a data and a check station"],
  ];
  for (const [text, err] of cases) {
    const r = runStations([], { text });
    assertRefused(r, err);
    assert.equal(r.err, `region.mjs: stations.csv, ${err}\n`);
  }
  const semicolons = runStations([], { text: "name;latitude;longitude\nA;0;12\n" });
  assertRefused(semicolons, "semicolons");
  assert.match(semicolons.err, /\(separated by ';'\): no column for temperature .* or role/);
});

test("faults in the whole run", { skip: noPackages }, () => {
  const cases = [
    // [station lines, options, stderr]
    [["Only,0,12,5,check"], {},
     "region.mjs: stations.csv has no data station; varmik needs at least one\n"],
    [["Centre,0,12,5,data"], { country: "Nowhere" },
     'region.mjs: no region named "Nowhere" in atlas.json; region.mjs --list prints the names\n'],
    [["Centre,0,12,5,data"], { country: "Talland" },
     'region.mjs: no region named "Talland" in atlas.json (did you mean "Tallland"?); ' +
     "region.mjs --list prints the names\n"],
    [["Centre,0,12,5,data"], { country: "__proto__" },
     'region.mjs: no region named "__proto__" in atlas.json; region.mjs --list prints the names\n'],
    [["Centre,0,12,5,data"], { country: "constructor" },
     'region.mjs: no region named "constructor" in atlas.json; ' +
     "region.mjs --list prints the names\n"],
  ];
  for (const [lines, options, err] of cases) {
    const r = runStations(lines, options);
    assertRefused(r, err);
    assert.equal(r.err, err);
  }
  // Case and accents do not count.
  for (const name of ["tallland", "TÄLLLAND"]) {
    const r = runStations(["Centre,0,12,5,data"], { country: name });
    assert.equal(r.status, 0, `${name}: ${r.err}`);
  }
});

test("the command line: help, version, list and usage errors", { skip: noPackages }, () => {
  const dir = scratch();
  const help = run(dir, ["--help"]);
  assert.equal(help.status, 0);
  assert.equal(help.err, "");
  assert.match(help.out, /^usage: region\.mjs /);
  assert.match(run(dir, ["--version"]).out, /^region\.mjs \(numsuite\) \d+\.\d+\.\d+\n$/);
  const list = run(dir, ["--list", "--atlas", "atlas.json"]);
  assert.equal(list.out, "Far Isle\nSquareland\nTallland\n");
  for (const args of [["Tallland"], ["--bogus", "A", "b.csv"], ["--atlas"], ["a", "b", "c", "d"],
                      ["--list", "Tallland"]]) {
    const r = run(dir, args);
    assert.equal(r.status, 2, args.join(" "));
    assert.equal(r.out, "");
    assert.match(r.err, /usage: region\.mjs/);
  }
});

test("without its npm packages the tool says which it misses", () => {
  const dir = scratch();
  fs.copyFileSync(tool, path.join(dir, "region.mjs"));
  fs.cpSync(path.join(toolsDir, "region"), path.join(dir, "region"), { recursive: true });
  fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + "Centre,0,12,5,data\n");
  const env = { PATH: process.env.PATH, HOME: dir, NMS_NPM_CACHE: path.join(dir, "none") };
  for (const [args, name] of [[[], "world-atlas"],
                              [["--atlas", "atlas.json"], "topojson-client"]]) {
    const r = spawnSync(process.execPath, ["region.mjs", ...args, "Tallland", "stations.csv"],
                        { cwd: dir, encoding: "utf8", env });
    assert.equal(r.status, 1, r.stderr);
    assert.match(r.stderr, new RegExp(`^region\\.mjs: cannot find the npm package ${name}; `));
  }
});

// Tallland with an island half a degree off its east coast (lon 14.5 to
// 14.6) and a far one at lon 24 to 24.1, both from lat -0.05 to 0.05.
function islandAtlas() {
  const atlas = structuredClone(ATLAS);
  atlas.arcs.push([[450, 810], [10, 0], [0, 10], [-10, 0], [0, -10]]);
  atlas.arcs.push([[1400, 810], [10, 0], [0, 10], [-10, 0], [0, -10]]);
  atlas.objects.countries.geometries[0].arcs.push([[4]], [[5]]);
  return atlas;
}

// The area in km² of the part of the sphere between two meridians and two
// parallels: R² times the longitude step times the step of sin(latitude).
const boxArea = (west, south, east, north) =>
  R * R * (east - west) * RAD * (Math.sin(north * RAD) - Math.sin(south * RAD));
// An area as the left-out note writes it.
const areaText = (km2) => (km2 < 10 ? km2.toFixed(1) : String(Math.round(km2)));

test("pieces far from every station and outside their bounds are left out and named",
     { skip: noPackages }, () => {
  // 67 km from the near island, 741 km from Tallland's own island.
  const lines = ["East,0,13.9,5,data"];
  const r = runStations(lines, { atlas: islandAtlas() });
  assert.equal(r.status, 0, r.err);
  const [, head, km] = new RegExp("^(.*\n)left out: 2 pieces, (\\d+) km and more from every " +
    `station: \\(-6\\.90, 13\\.25\\) ${areaText(boxArea(13, -7.15, 13.5, -6.65))} km², ` +
    `\\(0\\.00, 24\\.05\\) ${areaText(boxArea(24, -0.05, 24.1, 0.05))} km²; ` +
    "--all-pieces keeps them\n").exec(r.out) ?? [];
  assert.equal(head, "Tallland: 2 of 4 pieces, lat -8.15..8.15, lon 10.00..14.60\n", r.out);
  assert.ok(Math.abs(Number(km) - greatCircle([0, 13.9], [-6.65, 13.5])) < 2, km);
  assert.equal(r.read("bordala.dat").split("\n\n").length - 1, 1);
  const all = runStations(lines, { atlas: islandAtlas(), extra: ["--all-pieces"] });
  assert.equal(all.status, 0, all.err);
  assert.match(all.out, /^Tallland: 4 of 4 pieces, lat -8\.15\.\.8\.15, lon 10\.00\.\.24\.10\n/);
  assert.equal(all.read("bordala.dat").split("\n\n").length - 1, 3);
  assert.doesNotMatch(all.out, /left out/);
  // With stations on the west coast in the north and the south too, their
  // bounds hold Tallland's own island, 300 km and more from each of them:
  // it stays, as Ibiza stays with stations on Mallorca and the mainland.
  const wide = runStations([...lines, "North,8,10.2,5,data", "South,-8,10.2,5,data"],
                           { atlas: islandAtlas() });
  assert.equal(wide.status, 0, wide.err);
  assert.match(wide.out, new RegExp("^Tallland: 3 of 4 pieces, .*\nleft out: 1 piece, \\d+ km " +
                                    "and more from every station: \\(0\\.00, 24\\.05\\) "));
});

test("the note names the ten largest pieces left out, then counts the others",
     { skip: noPackages }, () => {
  // A square at 0..1 E, 0..1 N, and twelve islands along 5 N, the k-th
  // 0.02 * k degrees wide.
  const square = (w, s, e, n) => [[[w, s], [e, s], [e, n], [w, n], [w, s]]];
  const polygons = [square(0, 0, 1, 1)];
  for (let k = 1; k <= 12; ++k) polygons.push(square(2 * k, 5, 2 * k + 0.02 * k, 5.1));
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "isles.geojson"), JSON.stringify({ type: "Feature",
    properties: { name: "Isles" }, geometry: { type: "MultiPolygon", coordinates: polygons } }));
  fs.writeFileSync(path.join(dir, "s.csv"), HEADER + "Home,0.5,0.5,9,data\n");
  const r = run(dir, ["--outline", "isles.geojson", "Isles", "s.csv"]);
  assert.equal(r.status, 0, r.err);
  const named = [];
  for (let k = 12; k >= 3; --k) {
    named.push(`(5.05, ${(2 * k + 0.01 * k).toFixed(2)}) ` +
               `${areaText(boxArea(2 * k, 5, 2 * k + 0.02 * k, 5.1))} km²`);
  }
  const far = Math.floor(greatCircle([0.5, 0.5], [5, 2]) - 1);
  const note = /^left out: .*$/m.exec(r.out)[0];
  assert.match(note, new RegExp(`^left out: 12 pieces, (${far}|${far + 1}) km and more from ` +
                                "every station: "));
  assert.equal(note.slice(note.indexOf("station: ") + 9),
               `${named.join(", ")}, and 2 more; --all-pieces keeps them`);
});

test("stations in groups more than 500 km apart are warned of", { skip: noPackages }, () => {
  // Along the meridian 12 E, 4 degrees of latitude are 445 km, 5.5 are 612.
  const at = (lats) => lats.map((lat, i) => `S${i},${lat},12,5,data`);
  const warning = "region.mjs: warning: the stations fall into 2 groups more than 500 km apart: " +
    "2 stations around (-7.50, 12.00), 1 station around (-1.50, 12.00); one surface over all " +
    "of them spans the gap between them and shrinks the map: map each group on its own " +
    "(a stations file for each)\n";
  const cases = [
    // [station latitudes, standard error]
    [[-8, -4, 0, 4, 8], ""],
    [[-8, -7, -1.5], warning],
    [[-1.5, -7, -8], warning],
  ];
  for (const [lats, err] of cases) {
    const r = runStations(at(lats));
    assert.equal(r.status, 0, r.err);
    assert.equal(r.err, err, String(lats));
    assert.equal(r.read("initdata.dat").split("\n")[0], String(lats.length));
  }
});

test("a station must lie inside the outline or within 25 km of its coast", { skip: noPackages },
     () => {
  // West of the west coast (a meridian) on the equator: the distance is
  // the longitude difference along the equator.
  const west = (km) => 10 - km / (R * RAD);
  const near = runStations([`Coast,0,${west(24).toFixed(4)},5,data`]);
  assert.equal(near.status, 0, near.err);
  const off = runStations([`Sea,0,${west(40).toFixed(4)},5,data`]);
  assertRefused(off, "40 km off");
  assert.equal(off.err, `region.mjs: stations.csv, line 2: Sea (0.00, ${west(40).toFixed(2)}) ` +
    "lies 40 km from Tallland's outline; a station must lie inside it or within 25 km " +
    "of its coast\n");
  // A station in a neighbour is named as such.
  const neighbour = runStations(["Here,-7.9,10.75,5,data", "There,0,12,5,data"],
                                { country: "Squareland" });
  assertRefused(neighbour, "neighbour");
  assert.match(neighbour.err, new RegExp("line 3: There \\(0\\.00, 12\\.00\\) lies in Tallland, " +
                                         "\\d+ km from Squareland's outline; "));
  // A station at the pole is judged by its distance, 81.85 degrees of
  // latitude from the south coast.
  const pole = runStations(["Pole,-90,0,5,data"]);
  assertRefused(pole, "pole");
  assert.match(pole.err, new RegExp(`Pole \\(-90\\.00, 0\\.00\\) lies ` +
                                    `${Math.round(81.85 * RAD * R)} km from Tallland's outline`));
});

test("a region around a pole takes a station at the pole", { skip: noPackages }, () => {
  // As Natural Earth draws Antarctica: along a parallel, then down the
  // date line to the pole and back up it.
  const parallel = Array.from({ length: 13 }, (_, i) => [180 - 30 * i, -70]);
  const cap = { type: "Feature", properties: { name: "Southcap" }, geometry: {
    type: "Polygon", coordinates: [[[-180, -90], [180, -90], ...parallel, [-180, -90]]] } };
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "cap.geojson"), JSON.stringify(cap));
  fs.writeFileSync(path.join(dir, "s.csv"), HEADER + "Pole,-90,0,-49,data\nEdge,-75,60,-30,data\n");
  const r = run(dir, ["--outline", "cap.geojson", "Southcap", "s.csv"]);
  assert.equal(r.status, 0, r.err);
  const [pole, edge] = records(fs.readFileSync(path.join(dir, "initdata.dat"), "utf8"));
  const map = Math.hypot(pole[1] - edge[1], pole[2] - edge[2]) * scaleOf(r.out);
  const km = greatCircle([-90, 0], [-75, 60]);
  assert.ok(Math.abs(map / km - 1) < 0.03, `${map} km on the map, ${km} km`);
});

test("outlines of one's own: GeoJSON features, bare geometries, TopoJSON objects",
     { skip: noPackages }, () => {
  const square = [[[5, 45], [7, 45], [7, 47], [5, 47], [5, 45]]];
  const collection = { type: "FeatureCollection", features: [
    { type: "Feature", properties: { name: "Südgau" }, geometry: { type: "Polygon",
      coordinates: square } },
    { type: "Feature", properties: { name: "Other" }, geometry: null },
  ] };
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "gau.geojson"), JSON.stringify(collection));
  fs.writeFileSync(path.join(dir, "home.json"), JSON.stringify({ type: "MultiPolygon",
    coordinates: [square] }));
  fs.writeFileSync(path.join(dir, "s.csv"), HEADER + "Mitte,46,6,9,data\n");
  const byName = run(dir, ["--outline", "gau.geojson", "sudgau", "s.csv"]);
  assert.equal(byName.status, 0, byName.err);
  assert.match(byName.out, /^Südgau: 1 of 1 pieces, lat 45\.00\.\.47\.00, lon 5\.00\.\.7\.00\n/);
  assert.match(byName.out, /--title 'Südgau'/);
  // Only regions with an area are listed.
  assert.equal(run(dir, ["--list", "--outline", "gau.geojson"]).out, "Südgau\n");
  // A geometry without a name goes by the file's name.
  const bare = run(dir, ["--outline", "home.json", "home", "s.csv"]);
  assert.equal(bare.status, 0, bare.err);
  // A title that holds a quote is quoted for the shell.
  collection.features[0].properties.name = "O'Gau";
  fs.writeFileSync(path.join(dir, "gau.geojson"), JSON.stringify(collection));
  const quote = run(dir, ["--outline", "gau.geojson", "O'Gau", "s.csv"]);
  assert.match(quote.out, /--title 'O'\\''Gau' --km-per-unit/);
});

test("malformed outlines are refused with a clear message", { skip: noPackages }, () => {
  const topo = (change) => {
    const atlas = structuredClone(ATLAS);
    change(atlas);
    return JSON.stringify(atlas);
  };
  const cases = [
    // [outline text, what stderr says after "region.mjs: atlas.json"]
    ["null", ": not a GeoJSON or TopoJSON object"],
    ["{", " is not a JSON file"],
    [topo((a) => { a.objects.countries.geometries[0] = null; }),
     ": countries, geometry 1 is not a geometry object"],
    [topo((a) => { a.objects.countries.geometries[0].arcs = [[[7]]]; }),
     ": countries, geometry 1: the arc index 7 is not one of the 4 arcs"],
    [topo((a) => { a.objects.countries.geometries[0].arcs = [[[-9]]]; }),
     ": countries, geometry 1: the arc index -9 is not one of the 4 arcs"],
    [topo((a) => { a.objects.countries.geometries[0].arcs = [[["0"]]]; }),
     ': countries, geometry 1: the arc index "0" is not one of the 4 arcs'],
    [topo((a) => { a.objects.countries.geometries[0].properties.name = 7; }),
     ": countries, geometry 1: the name is not text"],
    [topo((a) => { delete a.transform.scale; }),
     ": the transform needs a scale and a translate of two finite numbers each"],
    [topo((a) => { a.arcs[1] = 5; }), ": arc 1 is not a list of 2 or more positions"],
    [topo((a) => { a.arcs[2][1] = ["x", 0]; }), ": arc 2, position 1 is not two finite numbers"],
    [topo((a) => { a.arcs = {}; }), ": a TopoJSON file whose arcs are not a list"],
    [topo((a) => { a.transform.scale = [1, 1]; }),
     ': Tallland has the position ('],
    [JSON.stringify({ type: "Feature", properties: { name: "Tallland" },
                      geometry: { type: "Polygon", coordinates: [[[1, 2], [3], [4, 5]]] } }),
     ": the file: position 2 of a ring is not two finite numbers"],
    [JSON.stringify({ type: "Feature", properties: { name: "Tallland" }, geometry: {
      type: "Polygon", coordinates: [[[12, 0], [12, 0], [12, 0], [12, 0]]] } }),
     " ... no extent"],
  ];
  for (const [text, err] of cases) {
    const dir = scratch();
    fs.writeFileSync(path.join(dir, "atlas.json"), text);
    fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + "Centre,0,12,5,data\n");
    const r = { ...run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv", "out"]),
                read: (f) => readOr(path.join(dir, "out", f)) };
    assertRefused(r, text);
    if (err.endsWith("no extent")) {
      assert.equal(r.err, "region.mjs: the outline of Tallland has no extent: " +
                          "all its points are one place\n");
    } else {
      assert.ok(r.err.startsWith(`region.mjs: atlas.json${err}`), `${text}: ${r.err}`);
    }
  }
});

test("large inputs: a ring of 300,000 points and 250,000 stations", { skip: noPackages }, () => {
  // A circle of radius 5 degrees about (0, 12), and stations on a grid in it.
  const n = 300000;
  const ring = [];
  for (let i = 0; i <= n; ++i) {
    const a = (2 * Math.PI * (i % n)) / n;
    ring.push([12 + 5 * Math.cos(a), 5 * Math.sin(a)]);
  }
  const lines = [];
  for (let i = 0; lines.length < 250000; ++i) {
    const [x, y] = [(i % 600) / 100 - 3, Math.floor(i / 600) / 150 - 1.5];
    lines.push(`S${i},${y.toFixed(4)},${(12 + x).toFixed(4)},5,${i % 2 ? "check" : "data"}`);
  }
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "disc.geojson"), JSON.stringify({ type: "Feature",
    properties: { name: "Disc" }, geometry: { type: "Polygon", coordinates: [ring] } }));
  fs.writeFileSync(path.join(dir, "s.csv"), HEADER + lines.join("\n") + "\n");
  const r = run(dir, ["--outline", "disc.geojson", "Disc", "s.csv"]);
  assert.equal(r.status, 0, r.err);
  assert.match(r.out, /initdata\.dat: 125000 data stations\nresdata\.dat: 125000 check/);
  assert.equal(fs.readFileSync(path.join(dir, "bordfin.dat"), "utf8").split("\n").length, n + 3);
});

test("a region across the date line keeps its parts together", { skip: noPackages }, () => {
  const atlas = structuredClone(ATLAS);
  atlas.transform = { scale: [0.01, 0.01], translate: [178, -8.15] };
  // Tallland again, its east half now from 180 E to 178 W.
  atlas.arcs[0] = [[0, 0], [200, 0], [0, 1630], [-200, 0], [0, -1630]];
  atlas.arcs[1] = [[-35800, 0], [200, 0], [0, 1630], [-200, 0], [0, -1630]];
  const r = runStations(["East,0,-179.5,5,data", "West,0,179.5,5,data"], { atlas });
  assert.equal(r.status, 0, r.err);
  assert.match(r.out, /^Tallland: 2 of 2 pieces, lat -8\.15\.\.8\.15, lon 178\.00\.\.182\.00\n/);
  assert.match(r.out, /central meridian 180,/);
  const [east, west] = records(r.read("initdata.dat"));
  assert.ok(east[1] > 4.5 && Math.abs(east[1] - 4.5 - (4.5 - west[1])) < 0.011, `${east} ${west}`);
});

test("an outline written with longitudes past 180 holds stations west of the date line",
     { skip: noPackages }, () => {
  // Fiji's main islands as a user may write them: from 177 E to 182 E.
  const fiji = { type: "Feature", properties: { name: "Fiji" }, geometry: { type: "Polygon",
    coordinates: [[[177, -19], [182, -19], [182, -15.5], [177, -15.5], [177, -19]]] } };
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "fiji.geojson"), JSON.stringify(fiji));
  fs.writeFileSync(path.join(dir, "s.csv"), HEADER +
    "Suva,-18.14,178.44,25.5,data\nEast,-16.8,-179.9,25,data\nLakeba,-18.2,-178.8,25.8,check\n" +
    "Taveuni,-16.85,180.1,25.2,data\n");
  const r = run(dir, ["--outline", "fiji.geojson", "Fiji", "s.csv"]);
  assert.equal(r.err, "");
  assert.equal(r.status, 0);
  assert.match(r.out, /^Fiji: 1 of 1 pieces, lat -19\.00\.\.-15\.50, lon 177\.00\.\.182\.00\n/);
  // -179.9 and 180.1 are one longitude: the station lies where 180.1 would.
  const [suva, east] = records(fs.readFileSync(path.join(dir, "initdata.dat"), "utf8"));
  const km = greatCircle([-18.14, 178.44], [-16.8, -179.9]);
  const map = Math.hypot(suva[1] - east[1], suva[2] - east[2]) * scaleOf(r.out);
  assert.ok(Math.abs(map / km - 1) < 0.01, `${map} km on the map, ${km} km`);
  assert.ok(east[1] > suva[1], String(east));
  // A station may write its longitude past 180 as well: 180.1 is -179.9.
  const taveuni = records(fs.readFileSync(path.join(dir, "initdata.dat"), "utf8"))[2];
  const along = greatCircle([-18.14, 178.44], [-16.85, -179.9]);
  const drawn = Math.hypot(suva[1] - taveuni[1], suva[2] - taveuni[2]) * scaleOf(r.out);
  assert.ok(Math.abs(drawn / along - 1) < 0.01, `${drawn} km on the map, ${along} km`);
});

// ---- Writing ---------------------------------------------------------------

test("the printed command goes to the output folder, whatever its name", { skip: noPackages },
     () => {
  for (const name of ["new\nline", "tab\tand 'quote'", "esc\x1b[1m\\", "-dash", "plain dir"]) {
    const dir = scratch();
    fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + "Centre,0,12,5,data\n");
    const r = run(dir, ["--atlas", "atlas.json", "--", "Tallland", "stations.csv", name]);
    assert.equal(r.status, 0, r.err);
    const [, cd] = /^draw the map: (cd .*) && varmik /m.exec(r.out) ?? [];
    assert.ok(cd, r.out);
    // The cd part, run by bash, lands in the folder the files are in.
    const b = spawnSync("/bin/bash", ["-c", `${cd} && pwd -P`], { cwd: dir, encoding: "utf8" });
    assert.equal(b.status, 0, b.stderr);
    assert.equal(b.stdout, `${fs.realpathSync(path.join(dir, name))}\n`, JSON.stringify(name));
    assert.ok(fs.existsSync(path.join(dir, name, "initdata.dat")));
  }
});

// A folder with an older set of the four files made by a first run.
function olderSet() {
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + "Centre,0,12,5,data\n");
  const r = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv", "out"]);
  assert.equal(r.status, 0, r.err);
  const older = Object.fromEntries(OUTPUTS.map((f) => [f, readOr(path.join(dir, "out", f))]));
  const unchanged = (what) => {
    for (const f of OUTPUTS) {
      assert.equal(readOr(path.join(dir, "out", f)), older[f], `${what}: ${f}`);
    }
    assert.deepEqual(fs.readdirSync(path.join(dir, "out")).sort(), [...OUTPUTS].sort(), what);
  };
  return { dir, unchanged };
}

test("a signal while the files are written removes the temporaries and ends the run by it",
     { skip: noPackages }, async () => {
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
    const { dir, unchanged } = olderSet();
    fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + "Other,1,12,7,data\n");
    // The writer waits after each temporary file (a hook for this test).
    const child = spawn(process.execPath,
      [tool, "--atlas", "atlas.json", "Tallland", "stations.csv", "out"],
      { cwd: dir, env: { ...process.env, NMS_REGION_TEST_WRITE_PAUSE_MS: "20000" } });
    let err = "";
    child.stderr.on("data", (d) => { err += d; });
    const ended = new Promise((resolve) => child.on("exit", (code, sig) => resolve({ code, sig })));
    const temp = path.join(dir, "out", `.initdata.dat.${child.pid}.0`);
    const started = Date.now();
    while (!fs.existsSync(temp)) {
      assert.ok(Date.now() - started < 20000, `${signal}: no temporary file was written`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    child.kill(signal);
    const { code, sig } = await ended;
    assert.deepEqual({ code, sig }, { code: null, sig: signal }, err);
    assert.equal(err, "", signal);
    unchanged(signal);
  }
});

test("a replaced file keeps its permission bits", { skip: noPackages }, () => {
  const { dir } = olderSet();
  const out = (f) => path.join(dir, "out", f);
  fs.chmodSync(out("initdata.dat"), 0o600);
  fs.chmodSync(out("bordfin.dat"), 0o640);
  const usual = fs.statSync(out("resdata.dat")).mode & 0o777;
  const r = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv", "out"]);
  assert.equal(r.status, 0, r.err);
  assert.equal(fs.statSync(out("initdata.dat")).mode & 0o777, 0o600);
  assert.equal(fs.statSync(out("bordfin.dat")).mode & 0o777, 0o640);
  assert.equal(fs.statSync(out("resdata.dat")).mode & 0o777, usual);
});

test("links at output names are replaced, not written through", { skip: noPackages }, () => {
  const { dir } = olderSet();
  const out = path.join(dir, "out");
  fs.writeFileSync(path.join(dir, "elsewhere"), "keep me\n");
  fs.writeFileSync(path.join(dir, "hard"), "keep me too\n");
  fs.rmSync(path.join(out, "resdata.dat"));
  fs.symlinkSync(path.join(dir, "elsewhere"), path.join(out, "resdata.dat"));
  fs.rmSync(path.join(out, "bordala.dat"));
  fs.linkSync(path.join(dir, "hard"), path.join(out, "bordala.dat"));
  fs.rmSync(path.join(out, "bordfin.dat"));
  fs.symlinkSync(path.join(dir, "missing"), path.join(out, "bordfin.dat"));
  const r = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv", "out"]);
  assert.equal(r.status, 0, r.err);
  assert.equal(fs.readFileSync(path.join(dir, "elsewhere"), "utf8"), "keep me\n");
  assert.equal(fs.readFileSync(path.join(dir, "hard"), "utf8"), "keep me too\n");
  assert.equal(fs.existsSync(path.join(dir, "missing")), false);
  for (const f of OUTPUTS) assert.ok(fs.lstatSync(path.join(out, f)).isFile(), f);
  assert.equal(fs.readFileSync(path.join(out, "resdata.dat"), "utf8"), "0\n");
});

test("an output that is an input is refused before anything is written", { skip: noPackages },
     () => {
  const out = (d, f) => path.join(d, "out", f);
  // Output F made a link (by LINK: fs.symlinkSync or fs.linkSync) to TARGET.
  const relink = (d, f, link, target) => {
    fs.rmSync(out(d, f));
    link(target, out(d, f));
  };
  const cases = [
    // [what to do in the folder of an older set, the input's name, its
    //  place on the command line, the output named]
    [(d) => fs.copyFileSync(path.join(d, "stations.csv"), out(d, "initdata.dat")),
     "out/initdata.dat", "csv", "out/initdata.dat"],
    [(d) => relink(d, "resdata.dat", fs.symlinkSync, "../stations.csv"),
     "stations.csv", "csv", "out/resdata.dat"],
    [(d) => relink(d, "bordala.dat", fs.linkSync, path.join(d, "stations.csv")),
     "stations.csv", "csv", "out/bordala.dat"],
    [(d) => fs.copyFileSync(path.join(d, "atlas.json"), out(d, "bordfin.dat")),
     "out/bordfin.dat", "atlas", "out/bordfin.dat"],
  ];
  for (const [prepare, input, place, output] of cases) {
    const { dir } = olderSet();
    prepare(dir);
    const before = OUTPUTS.map((f) => readOr(out(dir, f)));
    const csv = place === "csv" ? input : "stations.csv";
    const atlas = place === "atlas" ? input : "atlas.json";
    const r = run(dir, ["--atlas", atlas, "Tallland", csv, "out"]);
    assert.equal(r.status, 1, output);
    assert.equal(r.err, `region.mjs: ${output} is the same file as the input ${input}; ` +
                        "give another output folder\n");
    assert.deepEqual(OUTPUTS.map((f) => readOr(out(dir, f))), before, output);
  }
});

test("a failed write leaves the older set whole", { skip: noPackages }, () => {
  // A full disk, as a file-size limit of 1 KiB: initdata.dat needs more.
  const { dir, unchanged } = olderSet();
  const lines = Array.from({ length: 60 }, (_, i) => `Station${i},0,12,5,data`);
  fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + lines.join("\n") + "\n");
  const full = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv", "out"],
                   { shell: "ulimit -f 1" });
  assert.equal(full.status, 1);
  assert.equal(full.err, "region.mjs: cannot write out/initdata.dat: File too large; " +
                         "the older files are left as they were\n");
  unchanged("file-size limit");
  // bordfin.dat a folder: refused before the others are written.
  fs.rmSync(path.join(dir, "out", "bordfin.dat"));
  fs.mkdirSync(path.join(dir, "out", "bordfin.dat"));
  const folder = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv", "out"]);
  assert.equal(folder.status, 1);
  assert.equal(folder.err, "region.mjs: cannot write out/bordfin.dat: Is a directory\n");
});

test("an output folder that cannot be a folder is a clear error", { skip: noPackages }, () => {
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "stations.csv"), HEADER + "Centre,0,12,5,data\n");
  fs.writeFileSync(path.join(dir, "afile"), "");
  fs.symlinkSync(path.join(dir, "nothing"), path.join(dir, "dangling"));
  const cases = [
    ["afile", "region.mjs: the output folder afile is not a folder\n"],
    ["afile/sub", "region.mjs: cannot use the output folder afile/sub: Not a directory\n"],
    ["dangling", "region.mjs: the output folder dangling is a link to nothing usable: " +
                 "No such file or directory\n"],
    ["", 'region.mjs: the output folder "" is no folder name; give "." for the current one\n'],
  ];
  for (const [outDir, err] of cases) {
    const r = run(dir, ["--atlas", "atlas.json", "Tallland", "stations.csv", outDir]);
    assert.equal(r.status, 1, outDir);
    assert.equal(r.err, err);
    assert.equal(fs.existsSync(path.join(dir, "initdata.dat")), false);
  }
});

// ---- The real outlines -----------------------------------------------------

// Stations of five regions up to about 4,500 km across: [name, lat, lon].
const STATIONS = {
  Chile: [["Arica", -18.48, -70.31], ["Iquique", -20.21, -70.15], ["Antofagasta", -23.65, -70.4],
          ["Copiapo", -27.37, -70.33], ["La Serena", -29.9, -71.25], ["Santiago", -33.45, -70.67],
          ["Concepcion", -36.83, -73.05], ["Puerto Montt", -41.47, -72.94],
          ["Coyhaique", -45.57, -72.07], ["Punta Arenas", -53.16, -70.92],
          ["Puerto Williams", -54.93, -67.61]],
  Japan: [["Sapporo", 43.06, 141.35], ["Kushiro", 42.98, 144.38], ["Sendai", 38.27, 140.87],
          ["Niigata", 37.92, 139.04], ["Tokyo", 35.68, 139.69], ["Osaka", 34.69, 135.5],
          ["Hiroshima", 34.39, 132.46], ["Fukuoka", 33.59, 130.4], ["Kagoshima", 31.6, 130.56],
          ["Naha", 26.21, 127.68]],
  Norway: [["Oslo", 59.91, 10.75], ["Bergen", 60.39, 5.32], ["Stavanger", 58.97, 5.73],
           ["Trondheim", 63.43, 10.39], ["Bodo", 67.28, 14.4], ["Tromso", 69.65, 18.96],
           ["Alta", 69.97, 23.27], ["Kirkenes", 69.73, 30.05]],
  Germany: [["Berlin", 52.52, 13.4], ["Hamburg", 53.55, 9.99], ["Kiel", 54.32, 10.13],
            ["Cologne", 50.94, 6.96], ["Aachen", 50.78, 6.08], ["Freiburg", 47.99, 7.85],
            ["Munich", 48.14, 11.58], ["Passau", 48.57, 13.43], ["Dresden", 51.05, 13.74]],
  Texas: [["Houston", 29.76, -95.37], ["Dallas", 32.78, -96.8], ["El Paso", 31.76, -106.49],
          ["Amarillo", 35.22, -101.83], ["Brownsville", 25.9, -97.5], ["Laredo", 27.53, -99.48],
          ["Texarkana", 33.43, -94.05], ["Austin", 30.27, -97.74]],
};

// assertDistancesKept(stations, xy, scale, beyondKm): every pair of
// `stations` ([name, lat, lon]) more than beyondKm apart lies on the map
// (`xy`, their city-file records, `scale` km per map unit) within 3 % of
// its great-circle distance.
function assertDistancesKept(stations, xy, scale, beyondKm) {
  for (let i = 0; i < stations.length; ++i) {
    for (let j = i + 1; j < stations.length; ++j) {
      const km = greatCircle(stations[i].slice(1), stations[j].slice(1));
      const map = Math.hypot(xy[i][1] - xy[j][1], xy[i][2] - xy[j][2]) * scale;
      if (km > beyondKm) {
        assert.ok(Math.abs(map / km - 1) <= 0.03, `${xy[i][0]}-${xy[j][0]}: ${map} and ${km} km`);
      }
    }
  }
}

for (const [region, stations] of Object.entries(STATIONS)) {
  const outline = region === "Texas" ? usStates : worldAtlas;
  test(`${region}: map distances within 3 % of great-circle distances`,
       { skip: region === "Texas" ? noUs : noWorld }, () => {
    const dir = scratch();
    fs.writeFileSync(path.join(dir, "s.csv"),
      HEADER + stations.map(([n, lat, lon]) => `${n},${lat},${lon},5,data\n`).join(""));
    const r = run(dir, ["--outline", outline, region, "s.csv"]);
    assert.equal(r.status, 0, r.err);
    const xy = records(fs.readFileSync(path.join(dir, "initdata.dat"), "utf8"));
    assertDistancesKept(stations, xy, scaleOf(r.out), 200);
    for (const [, x, y] of xy) assert.ok(x >= 0 && x <= 9 && y >= -0.5 && y <= 16);
    if (region === "Norway") {
      // Svalbard and Jan Mayen are left out; the mainland ends below 72 N.
      assert.match(r.out, /left out: \d+ pieces, \d+ km and more from every station: \(78\.\d+, /);
      assert.match(r.out, /^Norway: \d+ of \d+ pieces, lat 5\d\.\d+\.\.7[01]\.\d+, /);
    }
  });
}

test("Antarctica: stations inland and on the coast, the map polar, no seam to the pole",
     { skip: noWorld }, () => {
  const stations = [["Vostok", -78.46, 106.84, -55.2], ["Dome C", -75.1, 123.35, -51.5],
                    ["Byrd", -80.01, -119.4, -27.9], ["McMurdo", -77.85, 166.67, -18],
                    ["Mawson", -67.6, 62.87, -11.2]];
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "s.csv"), HEADER +
    stations.map(([n, lat, lon, t]) => `${n},${lat},${lon},${t},data\n`).join("") +
    "South Pole,-90,0,-49.4,check\n");
  const r = run(dir, ["--outline", worldAtlas, "Antarctica", "s.csv"]);
  // Standard error may hold the warning of stations far apart, no refusal.
  assert.equal(r.status, 0, r.err);
  assert.match(r.err, /^(region\.mjs: warning: the stations fall into \d+ groups [^\n]*\n)?$/);
  assert.match(r.out, /^Antarctica: \d+ of \d+ pieces, lat -90\.00\.\.-6\d\.\d\d, /);
  assert.match(r.out, /^projection: polar stereographic, south pole, central meridian -?\d+, /m);
  const S = scaleOf(r.out);
  const xy = records(fs.readFileSync(path.join(dir, "initdata.dat"), "utf8"));
  assertDistancesKept(stations, xy, S, 0);
  // The coast is one ring around the pole, with no line running to it:
  // every vertex lies at least 500 km from the pole, and the ring winds
  // once around it.
  const [[, px, py]] = records(fs.readFileSync(path.join(dir, "resdata.dat"), "utf8"));
  const rings = fs.readFileSync(path.join(dir, "bordfin.dat"), "utf8").trim().split("\n\n")
    .map((b) => b.split("\n").map((l) => l.split(" ").map(Number)));
  assert.equal(rings.length, 1);
  let turn = 0;
  for (let i = 0; i + 1 < rings[0].length; ++i) {
    const [[x0, y0], [x1, y1]] = [rings[0][i], rings[0][i + 1]];
    assert.ok(Math.hypot(x0 - px, y0 - py) * S > 500, `vertex ${i}`);
    let d = Math.atan2(y1 - py, x1 - px) - Math.atan2(y0 - py, x0 - px);
    d -= 2 * Math.PI * Math.round(d / (2 * Math.PI));
    turn += d;
  }
  assert.ok(Math.abs(Math.abs(turn) - 2 * Math.PI) < 1e-6, String(turn));
});

test("world-atlas: neighbours refused, names matched loosely", { skip: noWorld }, () => {
  const dir = scratch();
  fs.writeFileSync(path.join(dir, "s.csv"),
    HEADER + "Oslo,59.91,10.75,6,data\nStockholm,59.33,18.07,7,data\n");
  const r = run(dir, ["--outline", worldAtlas, "Norway", "s.csv"]);
  assert.equal(r.status, 1);
  assert.match(r.err, new RegExp("^region\\.mjs: s\\.csv, line 3: Stockholm " +
    "\\(59\\.33, 18\\.07\\) lies in Sweden, \\d+ km from Norway's outline; "));
  // The station lies in Germany: another region found says so.
  const found = (name) => new RegExp(`^${name}: |from ${name}'s outline`);
  const names = [
    // [given, the region it finds or the suggestion]
    ["germany", found("Germany")],
    ["Germny", /did you mean "Germany"/],
    ["Norwey", /did you mean "Norway"/],
    ["USA", found("United States of America")],
    ["Czech Republic", found("Czechia")],
  ];
  fs.writeFileSync(path.join(dir, "s.csv"), HEADER + "Mid,50,10,6,data\n");
  for (const [given, expected] of names) {
    const m = run(dir, ["--outline", worldAtlas, given, "s.csv"]);
    assert.match(m.out + m.err, expected, given);
  }
});

for (const [folder, args] of [
  ["finland", ["--second", "Åland", "Finland"]],
  ["sweden", ["Sweden"]],
]) {
  test(`the ${folder} sample is what the tool makes of its stations`, { skip: noWorld }, () => {
    const dir = scratch();
    const sample = path.join(repo, "examples", folder);
    const r = run(dir, ["--atlas", worldAtlas, ...args, path.join(sample, "stations.csv"), "."]);
    assert.equal(r.status, 0, r.err);
    for (const f of OUTPUTS) {
      assert.equal(fs.readFileSync(path.join(dir, f), "utf8"),
                   fs.readFileSync(path.join(sample, f), "utf8"), `${folder}/${f}`);
    }
  });
}
