#!/usr/bin/env node
// Makes varmik's input files for one country: the city files initdata.dat
// and resdata.dat from a CSV of stations, and the border files bordfin.dat
// (the mainland) and bordala.dat (the islands, or a second feature) from the
// Natural Earth outlines of the npm package world-atlas.
//
// Usage: node tools/region.mjs [--atlas FILE] [--second NAME] COUNTRY STATIONS.csv [OUTDIR]
//
//   COUNTRY   the country's name as Natural Earth spells it ("Finland", "Sweden")
//   STATIONS  CSV with the header name,latitude,longitude,temperature,role and
//             one station a line; role is data (fitted) or check (compared)
//   OUTDIR    where the four files go (default: the current folder)
//   --atlas   the TopoJSON file (default: world-atlas's countries-50m.json,
//             found as an npm package from the current folder or this one)
//   --second  a second feature whose outline becomes bordala.dat ("Åland");
//             bordfin.dat then holds every part of COUNTRY
//
// Without --second, bordfin.dat holds the country's largest polygon and
// bordala.dat all the others (empty when there are none).
//
// Projection: equirectangular about the middle of the outline's latitude
// range, scaled so the outline fills varmik's map box less a margin, and
// centred in it. docs/regions.md states it in full; the run prints its
// constants and the scale in km per map unit.

import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TOOL = "region.mjs";
const USAGE =
  "usage: node tools/region.mjs [--atlas FILE] [--second NAME] COUNTRY STATIONS.csv [OUTDIR]";

// The map area varmik samples for its isotherms.
const BOX = { x0: 0, x1: 9, y0: -0.5, y1: 16 };
// Kept free on every side, so the outline stays off the frame that gnuplot
// draws along the box's edges; one step of varmik's 0.1 grid.
const MARGIN = 0.1;
// Length of one degree of latitude (and of longitude on the equator).
const KM_PER_DEGREE = 111.32;
// varmik keeps a name in a 20-byte record with its terminating NUL.
const MAX_NAME_BYTES = 19;
// Names are padded to this width at least, so short names line up.
const NAME_COLUMN = 14;
const TEMPERATURE_COLUMN = 5;
const HEADER = ["name", "latitude", "longitude", "temperature", "role"];
// What varmik's %s stops a name at.
const WHITE_SPACE = /[ \t\n\v\f\r]/g;
// What varmik's %f reads in full: a decimal number, optionally with exponent.
const DECIMAL = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;

function fail(message) {
  console.error(`${TOOL}: ${message}`);
  process.exit(1);
}

function parseArguments(argv) {
  const options = { atlas: null, second: null, positional: [] };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === "--atlas" || a === "--second") {
      if (i + 1 >= argv.length) usage();
      options[a.slice(2)] = argv[++i];
    } else if (a.startsWith("--")) {
      usage();
    } else {
      options.positional.push(a);
    }
  }
  if (options.positional.length < 2 || options.positional.length > 3) usage();
  return options;
}

function usage() {
  console.error(USAGE);
  process.exit(2);
}

// world-atlas's countries-50m.json, looked up as node looks up a package:
// from the current folder upwards, then from this tool's folder upwards.
function findAtlas() {
  const toolDir = path.dirname(fileURLToPath(import.meta.url));
  for (const base of [process.cwd(), toolDir]) {
    try {
      return createRequire(path.join(base, "noop.js")).resolve("world-atlas/countries-50m.json");
    } catch {
      // try the next folder
    }
  }
  fail("cannot find the npm package world-atlas; install it where node finds packages " +
       "(a node_modules folder here or above, or NODE_PATH), or give --atlas FILE");
}

// ---- TopoJSON --------------------------------------------------------------

// The arcs of a quantized topology as lists of [lon, lat]: each arc is
// stored as a first position and then differences, in units of the
// transform's scale.
function decodeArcs(topology) {
  const t = topology.transform;
  return topology.arcs.map((arc) => {
    if (!t) return arc.map((p) => [p[0], p[1]]);
    let qx = 0;
    let qy = 0;
    return arc.map((p) => {
      qx += p[0];
      qy += p[1];
      return [qx * t.scale[0] + t.translate[0], qy * t.scale[1] + t.translate[1]];
    });
  });
}

// One ring from its arc indices; ~i stands for arc i walked backwards.
// Consecutive arcs share their end point, which is kept once.
function ringOf(indices, arcs) {
  const ring = [];
  for (const i of indices) {
    const arc = i < 0 ? arcs[~i].slice().reverse() : arcs[i];
    if (ring.length > 0) ring.pop();
    ring.push(...arc);
  }
  return ring;
}

// A feature's polygons, each a list of rings (the outer ring, then holes).
function polygonsOf(geometry, arcs) {
  const polygon = (rings) => rings.map((r) => ringOf(r, arcs));
  if (geometry.type === "Polygon") return [polygon(geometry.arcs)];
  if (geometry.type === "MultiPolygon") return geometry.arcs.map(polygon);
  return [];
}

function loadFeatures(atlasFile) {
  let topology;
  try {
    topology = JSON.parse(fs.readFileSync(atlasFile, "utf8"));
  } catch (e) {
    fail(`cannot read ${atlasFile}: ${e.message}`);
  }
  const objects = topology.objects ?? {};
  const object = objects.countries ?? Object.values(objects)[0];
  if (!object || !Array.isArray(object.geometries) || !Array.isArray(topology.arcs)) {
    fail(`${atlasFile} is not a TopoJSON file of countries`);
  }
  return { arcs: decodeArcs(topology), geometries: object.geometries };
}

function findFeature(features, name, atlasFile) {
  const found = features.geometries.filter((g) => g.properties?.name === name);
  if (found.length === 1) return polygonsOf(found[0], features.arcs);
  if (found.length > 1) fail(`${atlasFile} has ${found.length} features named "${name}"`);
  const lower = name.toLowerCase();
  const near = features.geometries
    .map((g) => g.properties?.name ?? "")
    .filter((n) => n && (n.toLowerCase().includes(lower) || lower.includes(n.toLowerCase())));
  fail(`no country named "${name}" in ${atlasFile}` +
       (near.length > 0 ? ` (did you mean ${near.map((n) => `"${n}"`).join(", ")}?)` : ""));
}

// ---- Projection ------------------------------------------------------------

// A country across the date line has longitudes near both -180 and 180;
// counting west longitudes from 180 to 360 instead keeps its parts together.
// Taken whenever it makes the longitude range narrower.
function longitudeWrap(rings) {
  let [lo, hi, loEast, hiEast] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const ring of rings) {
    for (const [lon] of ring) {
      const east = lon < 0 ? lon + 360 : lon;
      lo = Math.min(lo, lon); hi = Math.max(hi, lon);
      loEast = Math.min(loEast, east); hiEast = Math.max(hiEast, east);
    }
  }
  const across = hiEast - loEast < hi - lo;
  return (lon) => (across && lon < 0 ? lon + 360 : lon);
}

function lonLatBounds(rings, wrap) {
  const b = { west: Infinity, east: -Infinity, south: Infinity, north: -Infinity };
  for (const ring of rings) {
    for (const [lon, lat] of ring) {
      const l = wrap(lon);
      b.west = Math.min(b.west, l); b.east = Math.max(b.east, l);
      b.south = Math.min(b.south, lat); b.north = Math.max(b.north, lat);
    }
  }
  return b;
}

const round2 = (v) => Math.round(v * 100) / 100;
// Upwards to two decimals. A value that has two decimals already may come
// out a hair above the whole number when multiplied by 100
// (1.1 * 100 = 110.00000000000001) and must not be raised to the next one.
const ceil2 = (v) => Math.ceil(v * 100 - 1e-6) / 100;

// "- v" as a formula writes it: "+ 17.09" for v = -17.09.
const minus = (v) => (v < 0 ? `+ ${-v}` : `- ${v}`);

// The projection of the outline's bounds into the box. Its constants are
// rounded to two decimals (the scale upwards, so the outline still fits) so
// that the printed formula is the one used.
function makeProjection(bounds) {
  const lon0 = round2((bounds.west + bounds.east) / 2);
  const lat0 = round2((bounds.south + bounds.north) / 2);
  const cosLat0 = Math.cos((lat0 * Math.PI) / 180);
  const widthKm = (bounds.east - bounds.west) * cosLat0 * KM_PER_DEGREE;
  const heightKm = (bounds.north - bounds.south) * KM_PER_DEGREE;
  const room = { x: BOX.x1 - BOX.x0 - 2 * MARGIN, y: BOX.y1 - BOX.y0 - 2 * MARGIN };
  const kmPerUnit = ceil2(Math.max(widthKm / room.x, heightKm / room.y));
  const xc = (BOX.x0 + BOX.x1) / 2;
  const yc = (BOX.y0 + BOX.y1) / 2;
  return {
    lon0, lat0, kmPerUnit, xc, yc,
    project: (lon, lat) => [
      xc + ((lon - lon0) * cosLat0 * KM_PER_DEGREE) / kmPerUnit,
      yc + ((lat - lat0) * KM_PER_DEGREE) / kmPerUnit,
    ],
    formula:
      `x = ${xc} + (lon ${minus(lon0)}) * cos(${lat0} deg) * ${KM_PER_DEGREE} / ${kmPerUnit}, ` +
      `y = ${yc} + (lat ${minus(lat0)}) * ${KM_PER_DEGREE} / ${kmPerUnit}`,
  };
}

// Twice the area of a projected ring, by the shoelace formula.
function ringArea(ring, projection, wrap) {
  let sum = 0;
  const p = ring.map(([lon, lat]) => projection.project(wrap(lon), lat));
  for (let i = 0; i < p.length; ++i) {
    const [x0, y0] = p[i];
    const [x1, y1] = p[(i + 1) % p.length];
    sum += x0 * y1 - x1 * y0;
  }
  return Math.abs(sum);
}

// ---- Stations --------------------------------------------------------------

// One CSV line into fields; a field in double quotes may hold commas, and
// "" inside it stands for one double quote.
function csvFields(line) {
  const fields = [];
  let i = 0;
  for (;;) {
    let field = "";
    if (line[i] === '"') {
      for (++i; ; ++i) {
        if (i >= line.length) return null;
        if (line[i] === '"') {
          if (line[i + 1] !== '"') break;
          ++i;
        }
        field += line[i];
      }
      ++i;
      const rest = line.indexOf(",", i);
      if (line.slice(i, rest < 0 ? line.length : rest).trim() !== "") return null;
      i = rest < 0 ? line.length : rest;
    } else {
      const end = line.indexOf(",", i);
      field = line.slice(i, end < 0 ? line.length : end);
      i = end < 0 ? line.length : end;
    }
    fields.push(field.trim());
    if (i >= line.length) return fields;
    ++i;
  }
}

// The single word varmik reads as a name: each white-space character becomes
// an underscore.
function mapName(name) {
  return name.replace(WHITE_SPACE, "_");
}

function readStations(file) {
  let text;
  try {
    // Spreadsheets often save UTF-8 with a byte order mark first.
    text = fs.readFileSync(file, "utf8").replace(/^\uFEFF/, "");
  } catch (e) {
    fail(`cannot read ${file}: ${e.message}`);
  }
  const stations = [];
  let header = false;
  text.split("\n").forEach((raw, index) => {
    const line = raw.replace(/\r$/, "");
    const where = `${file}, line ${index + 1}`;
    if (line.trim() === "") return;
    const fields = csvFields(line);
    if (!header) {
      if (!fields || fields.join(",").toLowerCase() !== HEADER.join(",")) {
        fail(`${where}: expected the header ${HEADER.join(",")}`);
      }
      header = true;
      return;
    }
    if (!fields || fields.length !== HEADER.length) {
      fail(`${where}: expected ${HEADER.length} fields: ${HEADER.join(",")}`);
    }
    const [given, latText, lonText, temperature, role] = fields;
    const name = mapName(given);
    if (name === "") fail(`${where}: the name is empty`);
    const bytes = Buffer.byteLength(name, "utf8");
    if (bytes > MAX_NAME_BYTES) {
      fail(`${where}: the name "${name}" is ${bytes} bytes long; ` +
           `varmik keeps at most ${MAX_NAME_BYTES}`);
    }
    const number = (t, what, limit) => {
      const v = Number(t);
      if (!DECIMAL.test(t) || !Number.isFinite(v) || Math.abs(v) > limit) {
        fail(`${where}: the ${what} "${t}" is not a number` +
             (limit < Infinity ? ` from -${limit} to ${limit}` : ""));
      }
      return v;
    };
    const lat = number(latText, "latitude", 90);
    const lon = number(lonText, "longitude", 180);
    number(temperature, "temperature", Infinity);
    if (role !== "data" && role !== "check") {
      fail(`${where}: the role "${role}" is neither data nor check`);
    }
    stations.push({ name, lat, lon, temperature, role, where });
  });
  if (!header) fail(`${file} is empty`);
  return stations;
}

// ---- Output ----------------------------------------------------------------

function cityFile(stations, projection, wrap) {
  const width = Math.max(NAME_COLUMN, ...stations.map((s) => [...s.name].length));
  let text = `${stations.length}\n`;
  for (const s of stations) {
    const [x, y] = projection.project(wrap(s.lon), s.lat);
    const pad = " ".repeat(width - [...s.name].length);
    text += `${s.name}${pad} ${x.toFixed(2).padStart(5)} ${y.toFixed(2).padStart(5)} ` +
            `${s.temperature.padStart(TEMPERATURE_COLUMN)}\n`;
  }
  return text;
}

// gnuplot line data: one "x y" line a vertex, an empty line after each ring.
function borderFile(rings, projection, wrap) {
  let text = "";
  for (const ring of rings) {
    for (const [lon, lat] of ring) {
      const [x, y] = projection.project(wrap(lon), lat);
      text += `${x.toFixed(3)} ${y.toFixed(3)}\n`;
    }
    text += "\n";
  }
  return text;
}

function mapBounds(rings, projection, wrap) {
  if (rings.length === 0) return "";
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const ring of rings) {
    for (const [lon, lat] of ring) {
      const [x, y] = projection.project(wrap(lon), lat);
      x0 = Math.min(x0, x); y0 = Math.min(y0, y);
      x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
  }
  return `, x ${x0.toFixed(2)}..${x1.toFixed(2)}, y ${y0.toFixed(2)}..${y1.toFixed(2)}`;
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const [country, stationsFile, outDir = "."] = options.positional;
  const atlasFile = options.atlas ?? findAtlas();
  const stations = readStations(stationsFile);
  const features = loadFeatures(atlasFile);

  const countryPolygons = findFeature(features, country, atlasFile);
  const secondPolygons = options.second ? findFeature(features, options.second, atlasFile) : null;
  const allRings = [...countryPolygons, ...(secondPolygons ?? [])].flat();
  if (allRings.length === 0) fail(`"${country}" has no outline in ${atlasFile}`);

  const wrap = longitudeWrap(allRings);
  const bounds = lonLatBounds(allRings, wrap);
  const projection = makeProjection(bounds);

  let mainland;
  let islands;
  if (secondPolygons) {
    mainland = countryPolygons.flat();
    islands = secondPolygons.flat();
  } else {
    let largest = 0;
    countryPolygons.forEach((p, i) => {
      if (ringArea(p[0], projection, wrap) > ringArea(countryPolygons[largest][0], projection, wrap)) {
        largest = i;
      }
    });
    mainland = countryPolygons[largest];
    islands = countryPolygons.filter((_, i) => i !== largest).flat();
  }

  const span = (lo, hi) => `${lo.toFixed(2)}..${hi.toFixed(2)}`;
  const within = `lat ${span(bounds.south, bounds.north)}, lon ${span(bounds.west, bounds.east)}`;
  for (const s of stations) {
    const lon = wrap(s.lon);
    if (s.lat < bounds.south || s.lat > bounds.north || lon < bounds.west || lon > bounds.east) {
      fail(`${s.where}: ${s.name} (lat ${s.lat}, lon ${s.lon}) lies outside the bounds ` +
           `of ${country} (${within})`);
    }
  }
  const data = stations.filter((s) => s.role === "data");
  const check = stations.filter((s) => s.role === "check");
  if (data.length === 0) fail(`${stationsFile} has no data station; varmik needs at least one`);
  const checkNames = new Set(check.map((s) => s.name));
  const both = data.find((s) => checkNames.has(s.name));
  if (both) fail(`${both.where}: ${both.name} is both a data and a check station`);

  fs.mkdirSync(outDir, { recursive: true });
  const write = (name, text) => fs.writeFileSync(path.join(outDir, name), text);
  write("initdata.dat", cityFile(data, projection, wrap));
  write("resdata.dat", cityFile(check, projection, wrap));
  write("bordfin.dat", borderFile(mainland, projection, wrap));
  write("bordala.dat", borderFile(islands, projection, wrap));

  console.log(`${country}: ${within}`);
  console.log(`projection: ${projection.formula}`);
  console.log(`scale: ${projection.kmPerUnit} km per map unit`);
  console.log(`initdata.dat: ${data.length} data stations`);
  console.log(`resdata.dat: ${check.length} check stations`);
  console.log(`bordfin.dat: ${mainland.length} rings${mapBounds(mainland, projection, wrap)}`);
  console.log(`bordala.dat: ${islands.length} rings${mapBounds(islands, projection, wrap)}`);
}

main();
