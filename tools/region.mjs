#!/usr/bin/env node
// varmik-region: makes varmik's input files for one region, the city files
// initdata.dat and resdata.dat from a CSV of stations and the border files
// bordfin.dat and bordala.dat from an outline: by default the Natural Earth
// country outlines of the npm package world-atlas, or any GeoJSON or
// TopoJSON file given with --outline.
//
// The map covers the pieces (polygons) of the region that hold a station or
// lie within 100 km of one; every station must lie inside a piece or within
// 25 km of its coast. The kept pieces are projected conformally (transverse
// Mercator about their central meridian, or conic conformal where that
// keeps the scale closer to true) and scaled to fill varmik's map box.
// docs/regions.md and the man page varmik-region(1) tell the whole story.

import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const VERSION = "0.1.0";
const TOOL = path.basename(process.argv[1] ?? "varmik-region");
const USAGE =
  `usage: ${TOOL} [--outline FILE] [--second NAME] [--all-pieces] REGION STATIONS.csv [OUTDIR]\n` +
  `       ${TOOL} --list [--outline FILE]\n` +
  `       ${TOOL} --help | --version`;
const HELP = `${USAGE}

Makes varmik's four input files for REGION in OUTDIR (default: the current
folder): initdata.dat and resdata.dat from the stations, bordfin.dat (the
largest kept piece) and bordala.dat (the other kept pieces, or the --second
region).

  REGION        the region's name in the outline; case and accents do not count
  STATIONS.csv  one station a line under a header naming the columns name,
                latitude, longitude, temperature and role (data or check);
                separated by commas, semicolons or tabs
  --outline FILE  a GeoJSON or TopoJSON file (default: world-atlas's
                countries-50m.json); --atlas FILE is the same
  --second NAME   a second region whose outline becomes bordala.dat
  --all-pieces    keep every piece, also those far from every station
  --list          print the names of the regions in the outline
  --help          print this text; --version prints the version

Status: 0 done, 1 a fault in the input or in writing, 2 a wrong command line.`;

// The map area varmik samples for its isotherms.
const BOX = { x0: 0, x1: 9, y0: -0.5, y1: 16 };
// Kept free on every side, so the outline stays off the frame that gnuplot
// draws along the box's edges; one step of varmik's 0.1 grid.
const MARGIN = 0.1;
// The Earth's mean radius (IUGG), km: distances are great-circle distances
// on the sphere of this radius.
const EARTH_RADIUS_KM = 6371.0088;
// A piece within this distance of a station is on the map: offshore islands
// and exclaves near the stations belong to the picture, far-off territories
// do not.
const PIECE_KEEP_KM = 100;
// A station this close to a kept piece's outline counts as inside it: the
// 1:50m outlines cut off headlands, skerries and small islands that hold
// coastal stations.
const COAST_ALLOWANCE_KM = 25;
// varmik keeps a name in a 20-byte record with its terminating NUL.
const MAX_NAME_BYTES = 19;
// Names are padded to this width at least, so short names line up.
const NAME_COLUMN = 14;
const TEMPERATURE_COLUMN = 5;
// The largest finite single-precision value: varmik reads temperatures and
// coordinates as floats, and a larger value is infinite there.
const FLOAT_MAX = 3.4028234663852886e38;
// What varmik's %s stops a name at.
const WHITE_SPACE = /[ \t\n\v\f\r]/g;
// What varmik reads as a control character in a name (after white space has
// become underscores): the other C0 bytes and DEL.
const CONTROL = /[\u0000-\u001f\u007f]/;
// What varmik's %f reads in full: a decimal number, optionally with exponent.
const DECIMAL = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
// The four files, in the order they are written and reported.
const OUTPUTS = ["initdata.dat", "resdata.dat", "bordfin.dat", "bordala.dat"];
// The npm packages the tool loads, as installed beside it or by scripts/deps.sh.
const D3_GEO = "d3-geo";
const TOPOJSON = "topojson-client";
const DEFAULT_OUTLINE = "world-atlas/countries-50m.json";

// ---- Failing ---------------------------------------------------------------

// Ends the run with status 1 and one line on standard error.
function fail(message) {
  process.stderr.write(`${TOOL}: ${message}\n`);
  process.exit(1);
}

// Ends the run with the usage on standard error and status 2.
function usage(message) {
  process.stderr.write((message ? `${TOOL}: ${message}\n` : "") + `${USAGE}\n`);
  process.exit(2);
}

// Text from a file or the command line as it may be shown on a terminal:
// control characters as \xNN, so that none reaches the terminal.
function shown(text) {
  return String(text).replace(/[\u0000-\u001f\u007f-\u009f]/g,
    (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, "0")}`);
}

// The system's reason for a failed file operation, as the C library words
// it ("No space left on device"), from a Node error's code.
const REASONS = {
  EACCES: "Permission denied", EEXIST: "File exists", EFBIG: "File too large",
  EDQUOT: "Disk quota exceeded", EIO: "Input/output error", EISDIR: "Is a directory",
  ELOOP: "Too many levels of symbolic links", EMFILE: "Too many open files",
  ENAMETOOLONG: "File name too long", ENOENT: "No such file or directory",
  ENOSPC: "No space left on device", ENOTDIR: "Not a directory",
  EPERM: "Operation not permitted", EROFS: "Read-only file system",
  EXDEV: "Invalid cross-device link",
};
function reason(e) {
  if (REASONS[e.code]) return REASONS[e.code];
  const m = /^[A-Z]+: ([^,]+)/.exec(e.message ?? "");
  return m ? m[1][0].toUpperCase() + m[1].slice(1) : String(e.message ?? e);
}

// ---- Command line ----------------------------------------------------------

// The options and positional arguments; a wrong command line ends with the
// usage and status 2.
function parseArguments(argv) {
  const o = { outline: null, second: null, allPieces: false, list: false, positional: [] };
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    if (a === "--help" || a === "-h") {
      process.stdout.write(`${HELP}\n`);
      process.exit(0);
    } else if (a === "--version") {
      process.stdout.write(`${TOOL} (numsuite) ${VERSION}\n`);
      process.exit(0);
    } else if (a === "--outline" || a === "--atlas" || a === "--second") {
      if (i + 1 >= argv.length) usage(`${a} needs a value`);
      const key = a === "--second" ? "second" : "outline";
      if (o[key] !== null) usage(`${key === "second" ? "--second" : "--outline"} given twice`);
      o[key] = argv[++i];
    } else if (a === "--all-pieces") {
      o.allPieces = true;
    } else if (a === "--list") {
      o.list = true;
    } else if (a === "--") {
      o.positional.push(...argv.slice(i + 1, i + 4));
      if (argv.length - i - 1 > 3) usage("too many arguments");
      break;
    } else if (a.startsWith("-") && a !== "-") {
      usage(`unknown option ${shown(a)}`);
    } else {
      o.positional.push(a);
    }
  }
  const n = o.positional.length;
  if (o.list ? n !== 0 : n < 2 || n > 3) usage();
  return o;
}

// ---- npm packages ----------------------------------------------------------

// The folders a package is looked up in, first to last: node_modules beside
// this file (the installed tool), the cache scripts/deps.sh installs into,
// then node's own lookup from the current folder and from this file's.
function packageBases() {
  const here = path.dirname(fs.realpathSync(fileURLToPath(import.meta.url)));
  const cache = process.env.NMS_NPM_CACHE ||
    path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), ".cache"), "numsuite-npm");
  return [here, cache, process.cwd(), path.dirname(here)];
}

// The path of SPECIFIER (a package or a file in one), or null.
function resolvePackage(specifier) {
  for (const base of packageBases()) {
    try {
      return createRequire(path.join(base, "noop.js")).resolve(specifier);
    } catch {
      // try the next folder
    }
  }
  return null;
}

// Ends the run saying that the npm package NAME cannot be found and how to
// install it.
function missingPackage(name) {
  fail(`cannot find the npm package ${name}; install the tool with its packages ` +
       `(cmake --install, or the Debian package), or run scripts/deps.sh's ` +
       `nms_ensure_npm_packages, or npm install ${name} where node finds packages`);
}

// The d3-geo module, or the end of the run without it.
async function loadD3Geo() {
  const file = resolvePackage(D3_GEO);
  if (!file) missingPackage(D3_GEO);
  return import(pathToFileURL(file).href);
}

// The topojson-client module, or the end of the run without it.
function loadTopojson() {
  const file = resolvePackage(TOPOJSON);
  if (!file) missingPackage(TOPOJSON);
  return createRequire(import.meta.url)(file);
}

// ---- Outlines --------------------------------------------------------------

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const isFiniteNumber = (v) => typeof v === "number" && Number.isFinite(v);

// A position as both formats have it: [lon, lat, ...] with finite numbers.
function isPosition(p) {
  return Array.isArray(p) && p.length >= 2 && isFiniteNumber(p[0]) && isFiniteNumber(p[1]);
}

// The outline file's regions: [{ name, object, polygons }], each polygon a
// list of rings (the outer one, then holes), each ring a list of [lon, lat].
// A malformed file ends the run naming what is wrong.
function loadOutline(file) {
  let text;
  try {
    text = fs.readFileSync(file, "utf8");
  } catch (e) {
    fail(`cannot read ${shown(file)}: ${reason(e)}`);
  }
  let json;
  try {
    json = JSON.parse(text);
  } catch (e) {
    fail(`${shown(file)} is not a JSON file: ${e.message}`);
  }
  const bad = (what) => fail(`${shown(file)}: ${what}`);
  if (!isObject(json)) bad("not a GeoJSON or TopoJSON object");
  const stem = path.basename(file).replace(/\.(geo|topo)?json$/i, "");
  const regions = json.type === "Topology" ? topologyRegions(json, bad)
                                           : geojsonRegions(json, bad, stem);
  for (const r of regions) {
    for (const polygon of r.polygons) {
      for (const ring of polygon) {
        for (const p of ring) {
          if (!(Math.abs(p[1]) <= 90) || !(Math.abs(p[0]) <= 540)) {
            bad(`${shown(r.name)} has the position (${p[0]}, ${p[1]}), ` +
                "not a longitude and latitude in degrees");
          }
        }
      }
    }
  }
  return regions;
}

// A feature's name: its "name" property, or `fallback` without one.
function featureName(properties, where, bad, fallback) {
  const name = isObject(properties) ? properties.name : undefined;
  if (name === undefined || name === null) return fallback;
  if (typeof name !== "string") bad(`${where}: the name is not text`);
  return name;
}

// The regions of a TopoJSON topology: every Polygon and MultiPolygon in
// every object, its arcs checked and then decoded by topojson-client.
function topologyRegions(topology, bad) {
  if (!isObject(topology.objects)) bad("a TopoJSON file without objects");
  if (!Array.isArray(topology.arcs)) bad("a TopoJSON file whose arcs are not a list");
  const t = topology.transform;
  if (t !== undefined) {
    const pair = (v, nonzero) => Array.isArray(v) && v.length === 2 &&
      v.every((x) => isFiniteNumber(x) && (!nonzero || x !== 0));
    if (!isObject(t) || !pair(t.scale, true) || !pair(t.translate, false)) {
      bad("the transform needs a scale and a translate of two finite numbers each");
    }
  }
  const arcs = topology.arcs;
  for (let i = 0; i < arcs.length; ++i) {
    const arc = arcs[i];
    if (!Array.isArray(arc) || arc.length < 2) bad(`arc ${i} is not a list of 2 or more positions`);
    for (let k = 0; k < arc.length; ++k) {
      if (!isPosition(arc[k])) bad(`arc ${i}, position ${k} is not two finite numbers`);
    }
  }
  const arcIndex = (i, where) => {
    if (!Number.isInteger(i) || (i < 0 ? ~i : i) >= arcs.length) {
      bad(`${where}: the arc index ${shown(JSON.stringify(i))} is not one of the ` +
          `${arcs.length} arcs`);
    }
  };
  const ringsOf = (rings, where) => {
    if (!Array.isArray(rings)) bad(`${where}: its arcs are not a list of rings`);
    for (const ring of rings) {
      if (!Array.isArray(ring) || ring.length === 0) bad(`${where}: a ring is not a list of arcs`);
      for (const i of ring) arcIndex(i, where);
    }
  };
  const topojson = loadTopojson();
  const regions = [];
  const stack = Object.entries(topology.objects).map(([key, o]) => ({ o, object: key, where: key }))
    .reverse();
  while (stack.length > 0) {
    const { o, object, where } = stack.pop();
    if (!isObject(o)) bad(`${shown(where)} is not a geometry object`);
    if (o.type === "GeometryCollection") {
      if (!Array.isArray(o.geometries)) bad(`${shown(where)}: its geometries are not a list`);
      for (let i = o.geometries.length - 1; i >= 0; --i) {
        stack.push({ o: o.geometries[i], object, where: `${where}, geometry ${i + 1}` });
      }
      continue;
    }
    if (o.type !== "Polygon" && o.type !== "MultiPolygon") continue;
    if (o.type === "Polygon") {
      ringsOf(o.arcs, shown(where));
    } else {
      if (!Array.isArray(o.arcs)) bad(`${shown(where)}: its arcs are not a list of polygons`);
      for (const polygon of o.arcs) ringsOf(polygon, shown(where));
    }
    const name = featureName(o.properties, shown(where), bad, null);
    const geometry = topojson.feature(topology, o).geometry;
    const polygons = geometry.type === "Polygon" ? [geometry.coordinates] : geometry.coordinates;
    regions.push({ name, object, polygons });
  }
  return regions;
}

// The regions of a GeoJSON file: its Polygons and MultiPolygons, bare, in
// Features, FeatureCollections or GeometryCollections. A geometry without a
// name is known by the file's name without its extension.
function geojsonRegions(json, bad, stem) {
  const regions = [];
  const polygonOf = (rings, where) => {
    if (!Array.isArray(rings) || rings.length === 0) {
      bad(`${where}: a polygon is not a list of rings`);
    }
    return rings.map((ring) => {
      if (!Array.isArray(ring) || ring.length < 3) {
        bad(`${where}: a ring has fewer than 3 positions`);
      }
      const out = new Array(ring.length);
      for (let k = 0; k < ring.length; ++k) {
        if (!isPosition(ring[k])) {
          bad(`${where}: position ${k + 1} of a ring is not two finite numbers`);
        }
        out[k] = [ring[k][0], ring[k][1]];
      }
      const [first, last] = [out[0], out[out.length - 1]];
      if (first[0] !== last[0] || first[1] !== last[1]) out.push([first[0], first[1]]);
      return out;
    });
  };
  const stack = [{ o: json, name: stem, where: "the file" }];
  while (stack.length > 0) {
    const { o, name, where } = stack.pop();
    if (o === null) continue;  // a Feature without a geometry
    if (!isObject(o)) bad(`${where} is not a GeoJSON object`);
    if (o.type === "FeatureCollection") {
      if (!Array.isArray(o.features)) bad(`${where}: its features are not a list`);
      for (let i = o.features.length - 1; i >= 0; --i) {
        stack.push({ o: o.features[i], name, where: `feature ${i + 1}` });
      }
    } else if (o.type === "Feature") {
      const own = featureName(o.properties, where, bad, name);
      stack.push({ o: o.geometry ?? null, name: own, where });
    } else if (o.type === "GeometryCollection") {
      if (!Array.isArray(o.geometries)) bad(`${where}: its geometries are not a list`);
      for (let i = o.geometries.length - 1; i >= 0; --i) {
        stack.push({ o: o.geometries[i], name, where: `${where}, geometry ${i + 1}` });
      }
    } else if (o.type === "Polygon") {
      regions.push({ name, object: "", polygons: [polygonOf(o.coordinates, where)] });
    } else if (o.type === "MultiPolygon") {
      if (!Array.isArray(o.coordinates)) {
        bad(`${where}: its coordinates are not a list of polygons`);
      }
      regions.push({ name, object: "", polygons: o.coordinates.map((p) => polygonOf(p, where)) });
    } else if (typeof o.type !== "string") {
      bad(`${where} has no GeoJSON type`);
    }
  }
  return regions;
}

// ---- Names of regions ------------------------------------------------------

// A name as matching compares it: accents off, lower case, blanks single.
function comparable(name) {
  return name.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase().replace(/\s+/g, " ").trim();
}

// Other names people use for Natural Earth's countries, by comparable form.
const OTHER_NAMES = {
  "usa": "United States of America", "us": "United States of America",
  "united states": "United States of America", "america": "United States of America",
  "uk": "United Kingdom", "great britain": "United Kingdom", "britain": "United Kingdom",
  "czech republic": "Czechia", "ivory coast": "Côte d'Ivoire", "cote divoire": "Côte d'Ivoire",
  "burma": "Myanmar", "holland": "Netherlands", "the netherlands": "Netherlands",
  "russian federation": "Russia", "korea": "South Korea", "republic of korea": "South Korea",
  "swaziland": "eSwatini", "eswatini": "eSwatini", "macedonia": "North Macedonia",
  "east timor": "Timor-Leste", "bosnia": "Bosnia and Herz.",
  "bosnia and herzegovina": "Bosnia and Herz.", "drc": "Dem. Rep. Congo",
  "dr congo": "Dem. Rep. Congo", "democratic republic of the congo": "Dem. Rep. Congo",
  "republic of the congo": "Congo", "central african republic": "Central African Rep.",
  "dominican republic": "Dominican Rep.", "south sudan": "S. Sudan",
  "equatorial guinea": "Eq. Guinea", "solomon islands": "Solomon Is.",
  "falkland islands": "Falkland Is.", "western sahara": "W. Sahara", "uae": "United Arab Emirates",
  "vatican city": "Vatican", "cape verde": "Cabo Verde", "turkiye": "Turkey",
};

// The edit distance (insertions, deletions, substitutions) of a and b.
function editDistance(a, b) {
  let row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; ++i) {
    const next = [i];
    for (let j = 1; j <= b.length; ++j) {
      next[j] = Math.min(row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
    }
    row = next;
  }
  return row[b.length];
}

// The regions named NAME (case and accents aside, or by another common
// name), from one object: where several objects have it (a county and a
// state of one name), the one of fewest regions, the coarsest division.
// A miss ends the run suggesting the nearest names.
function findRegion(regions, name, file) {
  const wanted = comparable(name);
  const byName = (n) => regions.filter((r) => r.name !== null && comparable(r.name) === n);
  let found = byName(wanted);
  if (found.length === 0 && OTHER_NAMES[wanted.replace(/[.']/g, "")]) {
    found = byName(comparable(OTHER_NAMES[wanted.replace(/[.']/g, "")]));
  }
  if (found.length > 0) {
    const sizes = new Map();
    for (const r of regions) sizes.set(r.object, (sizes.get(r.object) ?? 0) + 1);
    const object = found.map((r) => r.object)
      .reduce((best, o) => (sizes.get(o) < sizes.get(best) ? o : best));
    const chosen = found.filter((r) => r.object === object);
    return { name: chosen[0].name, polygons: chosen.flatMap((r) => r.polygons) };
  }
  const names = [...new Set(regions.map((r) => r.name).filter((n) => n !== null))];
  const scored = names.map((n) => {
    const c = comparable(n);
    const near = c.includes(wanted) || wanted.includes(c);
    return { n, d: near && wanted.length >= 3 ? 0 : editDistance(wanted, c) };
  });
  const limit = Math.max(2, Math.floor(wanted.length / 3));
  const near = scored.filter((s) => s.d <= limit).sort((a, b) => a.d - b.d || (a.n < b.n ? -1 : 1))
    .slice(0, 3);
  const suggestions = near.map((s) => `"${shown(s.n)}"`).join(", ");
  fail(`no region named "${shown(name)}" in ${shown(file)}` +
       (near.length > 0 ? ` (did you mean ${suggestions}?)` : "") +
       `; ${TOOL} --list prints the names`);
}

// ---- Stations --------------------------------------------------------------

// The header names each column is known by (compared in lower case).
const COLUMNS = [
  { key: "name", names: ["name", "station", "city"] },
  { key: "latitude", names: ["latitude", "lat"] },
  { key: "longitude", names: ["longitude", "lon", "lng", "long"] },
  { key: "temperature", names: ["temperature", "temp", "t"] },
  { key: "role", names: ["role", "type"] },
];
const SEPARATORS = [",", ";", "\t"];
const separatorName = (s) => (s === "\t" ? "tab" : `'${s}'`);

// One CSV line into fields at SEP; a field in double quotes may hold the
// separator, and "" inside it stands for one double quote. Null where a
// quoted field is left open or followed by more than blanks.
function csvFields(line, sep) {
  const fields = [];
  let i = 0;
  for (;;) {
    let field = "";
    while (line[i] === " ") ++i;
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
      const rest = line.indexOf(sep, i);
      if (line.slice(i, rest < 0 ? line.length : rest).trim() !== "") return null;
      i = rest < 0 ? line.length : rest;
    } else {
      const end = line.indexOf(sep, i);
      field = line.slice(i, end < 0 ? line.length : end);
      i = end < 0 ? line.length : end;
    }
    fields.push(field.trim());
    if (i >= line.length) return fields;
    ++i;
  }
}

// The lines of FILE as text with their numbers, blank ones left out; input
// that is not UTF-8 ends the run naming its first such line.
function csvLines(file) {
  let bytes;
  try {
    bytes = fs.readFileSync(file);
  } catch (e) {
    fail(`cannot read ${shown(file)}: ${reason(e)}`);
  }
  const decoder = new TextDecoder("utf-8", { fatal: true, ignoreBOM: false });
  const lines = [];
  let start = 0;
  for (let number = 1; start <= bytes.length; ++number) {
    let end = bytes.indexOf(0x0a, start);
    if (end < 0) end = bytes.length;
    let text;
    try {
      text = decoder.decode(bytes.subarray(start, end));
    } catch {
      fail(`${shown(file)}, line ${number}: the text is not UTF-8; save the file as UTF-8 ` +
           "(in a spreadsheet: CSV UTF-8)");
    }
    if (number === 1) text = text.replace(/^\uFEFF/, "");
    text = text.replace(/\r$/, "");
    if (text.trim() !== "") lines.push({ number, text });
    start = end + 1;
  }
  return lines;
}

// The column of each field the header names; the separator is the one of
// comma, semicolon and tab that makes the header name the most columns.
function readHeader(first, file) {
  const where = `${shown(file)}, line ${first.number}`;
  let best = null;
  for (const sep of SEPARATORS) {
    const fields = csvFields(first.text, sep) ?? [first.text];
    const columns = {};
    let known = 0;
    fields.forEach((f, i) => {
      const c = COLUMNS.find((col) => col.names.includes(f.toLowerCase()));
      if (c && columns[c.key] === undefined) {
        columns[c.key] = i;
        ++known;
      } else if (c) {
        fail(`${where}: the header names the ${c.key} twice, in columns ` +
             `${columns[c.key] + 1} and ${i + 1}`);
      }
    });
    if (!best || known > best.known) best = { sep, fields, columns, known };
  }
  if (best.known === COLUMNS.length) return best;
  const { fields } = best;
  const quoted = (f) => `'${shown(f.length > 40 ? `${f.slice(0, 40)}…` : f)}'`;
  if (best.known === 0) {
    const numbers = fields.filter((f) => /^[-+]?\d/.test(f)).length;
    if (numbers >= 2) {
      fail(`${where}: the first line ${quoted(first.text)} seems to be a station, not a header; ` +
           "begin the file with the line name,latitude,longitude,temperature,role");
    }
    const guess = SEPARATORS.filter((s) => s !== best.sep && first.text.includes(s));
    fail(`${where}: the header's ${fields.length} field${fields.length === 1 ? " is" : "s are"} ` +
         `${fields.map(quoted).join(", ")}: no column is named name, latitude, longitude, ` +
         "temperature or role" +
         (guess.length > 0 ? `; the separator seems to be ${separatorName(guess[0])}` : ""));
  }
  const missing = COLUMNS.filter((c) => best.columns[c.key] === undefined)
    .map((c) => `${c.key} (or ${c.names.filter((n) => n !== c.key).join(", ")})`);
  fail(`${where}: the header's ${fields.length} fields are ${fields.map(quoted).join(", ")} ` +
       `(separated by ${separatorName(best.sep)}): no column for ${missing.join(" or ")}`);
}

// The stations of FILE: [{ name, lat, lon, temperature (the text written),
// role, line }]. Every fault ends the run naming the line and what it holds.
function readStations(file) {
  const lines = csvLines(file);
  if (lines.length === 0) fail(`${shown(file)} is empty`);
  const { sep, columns } = readHeader(lines[0], file);
  const decimalComma = sep !== ",";
  const need = Math.max(...Object.values(columns)) + 1;
  const stations = [];
  for (let l = 1; l < lines.length; ++l) {
    const { number, text } = lines[l];
    const where = `${shown(file)}, line ${number}`;
    const fields = csvFields(text, sep);
    if (!fields) fail(`${where}: a field in double quotes is not closed where it should be`);
    if (fields.length < need) {
      const absent = COLUMNS.filter((c) => columns[c.key] >= fields.length).map((c) => c.key);
      const other = SEPARATORS.find((x) => x !== sep && text.includes(x));
      fail(`${where}: ${fields.length} field${fields.length === 1 ? "" : "s"} ` +
           `(separated by ${separatorName(sep)}), so the ${absent.join(" and the ")} ` +
           `${absent.length === 1 ? "is" : "are"} missing` +
           (other ? `; the line seems to be separated by ${separatorName(other)}` : ""));
    }
    const field = (key) => fields[columns[key]];
    const name = field("name").replace(WHITE_SPACE, "_");
    if (name === "") fail(`${where}: the name is empty`);
    if (CONTROL.test(name)) fail(`${where}: the name "${shown(name)}" holds a control character`);
    const bytes = Buffer.byteLength(name, "utf8");
    if (bytes > MAX_NAME_BYTES) {
      fail(`${where}: the name "${name}" is ${bytes} bytes long; ` +
           `varmik keeps at most ${MAX_NAME_BYTES}`);
    }
    const number_ = (key, limit) => {
      const given = field(key);
      const t = decimalComma ? given.replace(",", ".") : given;
      const v = Number(t);
      if (!DECIMAL.test(t)) {
        const hint = /^[-+]?\d*,\d+$/.test(given)
          ? " (a decimal comma: write a decimal point, or separate the fields with ';')" : "";
        fail(`${where}: the ${key} "${shown(given)}" is not a number` +
             (limit < Infinity ? ` from -${limit} to ${limit}` : "") + hint);
      }
      if (Math.abs(v) > limit) {
        fail(`${where}: the ${key} "${given}" is not from -${limit} to ${limit}`);
      }
      if (!Number.isFinite(Math.fround(v)) || Math.abs(v) > FLOAT_MAX) {
        fail(`${where}: the ${key} "${given}" is not a finite number in single precision, ` +
             "as varmik reads it");
      }
      return { v, t };
    };
    const lat = number_("latitude", 90).v;
    const lon = number_("longitude", 180).v;
    const temperature = number_("temperature", Infinity).t;
    const role = field("role").toLowerCase();
    if (role !== "data" && role !== "check") {
      fail(`${where}: the role "${shown(field("role"))}" is neither data nor check`);
    }
    stations.push({ name, lat, lon, temperature, role, line: number, where });
  }
  return stations;
}

// ---- The sphere ------------------------------------------------------------

const RAD = Math.PI / 180;

// The unit vector of a longitude and latitude in degrees.
function unit(lon, lat) {
  const c = Math.cos(lat * RAD);
  return [c * Math.cos(lon * RAD), c * Math.sin(lon * RAD), Math.sin(lat * RAD)];
}
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                         a[0] * b[1] - a[1] * b[0]];
const norm = (a) => Math.hypot(a[0], a[1], a[2]);
// The angle between unit vectors, accurate at every size.
const angle = (a, b) => Math.atan2(norm(cross(a, b)), dot(a, b));

// The angle from unit vector P to the great-circle arc from A to B.
function arcAngle(p, a, b) {
  const n = cross(a, b);
  const len = norm(n);
  if (len > 1e-15) {
    const m = [n[0] / len, n[1] / len, n[2] / len];
    const s = dot(p, m);
    // The foot of P on the great circle lies within the arc when it is on
    // the inner side of both end points.
    const foot = [p[0] - s * m[0], p[1] - s * m[1], p[2] - s * m[2]];
    if (dot(cross(a, foot), m) >= 0 && dot(cross(foot, b), m) >= 0 && norm(foot) > 0) {
      return Math.abs(Math.asin(Math.max(-1, Math.min(1, s))));
    }
  }
  return Math.min(angle(p, a), angle(p, b));
}

// ---- Pieces ----------------------------------------------------------------

// A longitude mapping that keeps a region across the date line together:
// west longitudes counted on from 180 to 360 when that makes the range of
// all the given rings' longitudes narrower and less than half the globe
// (a ring around a pole spans every longitude either way).
function longitudeWrap(polygons) {
  let [lo, hi, loEast, hiEast] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const polygon of polygons) {
    for (const [lon] of polygon[0]) {
      const east = lon < 0 ? lon + 360 : lon;
      if (lon < lo) lo = lon;
      if (lon > hi) hi = lon;
      if (east < loEast) loEast = east;
      if (east > hiEast) hiEast = east;
    }
  }
  const across = hiEast - loEast < hi - lo && hiEast - loEast < 180;
  return (lon) => (across && lon < 0 ? lon + 360 : lon);
}

// A piece: one polygon with its rings in wrapped [lon, lat], the unit
// vectors of its outer ring, its bounding cap (centre and angular radius)
// and the latitude bands of its edges for the inside test.
function makePiece(rings, owner, wrap) {
  const wrapped = rings.map((ring) => ring.map(([lon, lat]) => [wrap(lon), lat]));
  const vectors = wrapped.map((ring) => ring.map(([lon, lat]) => unit(lon, lat)));
  let c = [0, 0, 0];
  for (const v of vectors[0]) c = [c[0] + v[0], c[1] + v[1], c[2] + v[2]];
  const len = norm(c);
  c = len > 1e-12 ? [c[0] / len, c[1] / len, c[2] / len] : vectors[0][0];
  let radius = 0;
  for (const ring of vectors) for (const v of ring) radius = Math.max(radius, angle(c, v));
  let [south, north, west, east] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const [lon, lat] of wrapped[0]) {
    south = Math.min(south, lat); north = Math.max(north, lat);
    west = Math.min(west, lon); east = Math.max(east, lon);
  }
  return { rings: wrapped, vectors, owner, centre: c, radius, south, north, west, east,
           bands: edgeBands(wrapped, south, north) };
}

// The edges of the rings sorted into latitude bands, so that a horizontal
// ray meets only the edges of its band. The band count shrinks until every
// edge is listed in few bands, so long edges cannot make the index large.
function edgeBands(rings, south, north) {
  const edges = [];
  for (const ring of rings) {
    for (let i = 0; i + 1 < ring.length; ++i) edges.push([ring[i], ring[i + 1]]);
  }
  const span = north - south;
  let count = Math.max(1, Math.min(4096, Math.ceil(edges.length / 4)));
  const bandOf = (lat, n) => Math.min(n - 1, Math.max(0, Math.floor(((lat - south) / span) * n)));
  for (;;) {
    let total = 0;
    for (const [a, b] of edges) {
      total += bandOf(Math.max(a[1], b[1]), count) - bandOf(Math.min(a[1], b[1]), count) + 1;
    }
    if (count === 1 || total <= 8 * edges.length) break;
    count = Math.max(1, Math.floor(count / 4));
  }
  const bands = Array.from({ length: count }, () => []);
  for (const e of edges) {
    const lo = bandOf(Math.min(e[0][1], e[1][1]), count);
    const hi = bandOf(Math.max(e[0][1], e[1][1]), count);
    for (let k = lo; k <= hi; ++k) bands[k].push(e);
  }
  return { bands, bandOf: (lat) => (span > 0 ? bandOf(lat, count) : 0) };
}

// Whether (lon, lat), wrapped, lies inside the piece: even-odd over its
// rings in longitude and latitude.
function insidePiece(piece, lon, lat) {
  if (lat < piece.south || lat > piece.north || lon < piece.west || lon > piece.east) return false;
  let inside = false;
  for (const [a, b] of piece.bands.bands[piece.bands.bandOf(lat)]) {
    if ((a[1] > lat) !== (b[1] > lat)) {
      const x = a[0] + ((lat - a[1]) / (b[1] - a[1])) * (b[0] - a[0]);
      if (x > lon) inside = !inside;
    }
  }
  return inside;
}

// The great-circle distance in km from unit vector P to the piece's
// outline, or a lower bound of it no smaller than `enough` once that is
// certain.
function distanceToPiece(piece, p, enough = 0) {
  const bound = angle(p, piece.centre) - piece.radius;
  if (bound * EARTH_RADIUS_KM >= enough && enough > 0) return bound * EARTH_RADIUS_KM;
  let best = Infinity;
  for (const ring of piece.vectors) {
    for (let i = 0; i + 1 < ring.length; ++i) {
      best = Math.min(best, arcAngle(p, ring[i], ring[i + 1]));
    }
  }
  return best * EARTH_RADIUS_KM;
}

// The distance in km from a station to the piece: 0 inside it.
function stationToPiece(piece, s, enough = 0) {
  if (insidePiece(piece, s.wlon, s.lat)) return 0;
  return distanceToPiece(piece, s.vector, enough);
}

// The smallest distance in km from any station to the piece: 0 when one
// lies inside it, otherwise the distance to its outline, the stations
// nearest its bounding cap first until the cap bound passes the best.
function nearestStation(piece, stations) {
  for (const s of stations) if (insidePiece(piece, s.wlon, s.lat)) return 0;
  const order = stations.map((s) => ({ s, bound: angle(s.vector, piece.centre) - piece.radius }))
    .sort((a, b) => a.bound - b.bound);
  let best = Infinity;
  for (const { s, bound } of order) {
    if (bound * EARTH_RADIUS_KM >= best) break;
    best = Math.min(best, distanceToPiece(piece, s.vector));
  }
  return best;
}

// ---- Projection ------------------------------------------------------------

const round2 = (v) => Math.round(v * 100) / 100;
// Upwards to two decimals. A value that has two decimals already may come
// out a hair above the whole number when multiplied by 100
// (1.1 * 100 = 110.00000000000001) and must not be raised to the next one.
const ceil2 = (v) => Math.ceil(v * 100 - 1e-6) / 100;

// The two projections of the kept pieces: transverse Mercator about their
// central meridian and latitude, and conic conformal with standard
// parallels a sixth of the latitude range inside its ends. Parameters are
// rounded to two decimals, so the printed ones are those used.
function candidateProjections(d3, bounds) {
  const lon0 = round2((bounds.west + bounds.east) / 2);
  const lat0 = round2((bounds.south + bounds.north) / 2);
  const list = [{
    name: "transverse Mercator",
    params: `central meridian ${lon0}, latitude of origin ${lat0}`,
    raw: d3.geoTransverseMercator().rotate([-lon0, -lat0]).scale(1).translate([0, 0]),
  }];
  const span = bounds.north - bounds.south;
  const p1 = round2(bounds.south + span / 6);
  const p2 = round2(bounds.north - span / 6);
  if (span > 0 && Math.abs(bounds.north) < 89 && Math.abs(bounds.south) < 89 &&
      Math.abs(p1 + p2) > 1) {
    list.push({
      name: "conic conformal",
      params: `standard parallels ${p1} and ${p2}, central meridian ${lon0}`,
      raw: d3.geoConicConformal().parallels([p1, p2]).rotate([-lon0, 0]).scale(1)
        .translate([0, 0]),
    });
  }
  return list;
}

// A step in latitude for the numerical scale factor, in degrees: small
// against the region, large against rounding in the projected values.
const SCALE_STEP_DEG = 1e-4;

// The conformal scale factor of projection P at (lon, lat): projected
// length of a short meridian step over its length on the unit sphere.
function scaleFactor(p, lon, lat) {
  const step = lat > 0 ? -SCALE_STEP_DEG : SCALE_STEP_DEG;
  const a = p([lon, lat]);
  const b = p([lon, lat + step]);
  return Math.hypot(b[0] - a[0], b[1] - a[1]) / (Math.abs(step) * RAD);
}

// The projection of the kept pieces whose scale factor varies least over
// their points and the stations, fitted to varmik's box: a function from
// [lon, lat] to map [x, y], the km per map unit S, and what to print. S is
// true at the geometric mean of the smallest and largest scale factor, so
// map distances err as much above as below; the scale factor printed is
// the projection's own at its true-scale line relative to that.
function fitProjection(d3, pieces, stations, bounds, regionName) {
  const points = [];
  for (const piece of pieces) for (const ring of piece.rings) for (const p of ring) points.push(p);
  const stationPoints = stations.map((s) => [s.wlon, s.lat]);
  let best = null;
  for (const c of candidateProjections(d3, bounds)) {
    let [kmin, kmax, ok] = [Infinity, 0, true];
    for (const list of [points, stationPoints]) {
      for (const [lon, lat] of list) {
        const k = scaleFactor(c.raw, lon, lat);
        if (!Number.isFinite(k) || k <= 0) { ok = false; break; }
        if (k < kmin) kmin = k;
        if (k > kmax) kmax = k;
      }
    }
    if (ok && (!best || kmax / kmin < best.kmax / best.kmin - 1e-12)) best = { ...c, kmin, kmax };
  }
  if (!best) fail(`${shown(regionName)} cannot be projected: it spans too much of the globe`);
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const list of [points, stationPoints]) for (const p of list) {
    const [x, y] = best.raw(p);
    x0 = Math.min(x0, x); x1 = Math.max(x1, x);
    y0 = Math.min(y0, y); y1 = Math.max(y1, y);
  }
  const kRef = Math.sqrt(best.kmin * best.kmax);
  // Extent below this, in km, is no area to map.
  const NO_EXTENT_KM = 1e-3;
  if (Math.max(x1 - x0, y1 - y0) * EARTH_RADIUS_KM / kRef < NO_EXTENT_KM) {
    fail(`the outline of ${shown(regionName)} has no extent: all its points are one place`);
  }
  const room = { x: BOX.x1 - BOX.x0 - 2 * MARGIN, y: BOX.y1 - BOX.y0 - 2 * MARGIN };
  const fit = Math.min(room.x / (x1 - x0 || Infinity), room.y / (y1 - y0 || Infinity));
  const kmPerUnit = ceil2(EARTH_RADIUS_KM / (fit * kRef));
  const u = EARTH_RADIUS_KM / (kmPerUnit * kRef);
  const [xc, yc] = [(BOX.x0 + BOX.x1) / 2, (BOX.y0 + BOX.y1) / 2];
  const [mx, my] = [(x0 + x1) / 2, (y0 + y1) / 2];
  return {
    kmPerUnit,
    project: (lon, lat) => {
      const [x, y] = best.raw([lon, lat]);
      return [xc + (x - mx) * u, yc - (y - my) * u];
    },
    text: `${best.name}, ${best.params}, scale factor ${(1 / kRef).toFixed(4)}`,
  };
}

// ---- Output ----------------------------------------------------------------

// A city file's text: the count, then one record a line with the name
// padded to a common width, x and y to two decimals and the temperature as
// given.
function cityFile(stations, projection) {
  let width = NAME_COLUMN;
  for (const s of stations) width = Math.max(width, [...s.name].length);
  const lines = [`${stations.length}\n`];
  for (const s of stations) {
    const [x, y] = projection.project(s.wlon, s.lat);
    const pad = " ".repeat(width - [...s.name].length);
    lines.push(`${s.name}${pad} ${x.toFixed(2).padStart(5)} ${y.toFixed(2).padStart(5)} ` +
               `${s.temperature.padStart(TEMPERATURE_COLUMN)}\n`);
  }
  return lines.join("");
}

// gnuplot line data: one "x y" line a vertex, an empty line after each ring.
function borderFile(rings, projection) {
  const lines = [];
  for (const ring of rings) {
    for (const [lon, lat] of ring) {
      const [x, y] = projection.project(lon, lat);
      lines.push(`${x.toFixed(3)} ${y.toFixed(3)}\n`);
    }
    lines.push("\n");
  }
  return lines.join("");
}

// The map extent of RINGS as the report states it, "" for no ring.
function mapBounds(rings, projection) {
  if (rings.length === 0) return "";
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const ring of rings) {
    for (const [lon, lat] of ring) {
      const [x, y] = projection.project(lon, lat);
      x0 = Math.min(x0, x); y0 = Math.min(y0, y);
      x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
  }
  return `, x ${x0.toFixed(2)}..${x1.toFixed(2)}, y ${y0.toFixed(2)}..${y1.toFixed(2)}`;
}

// The folder the files go to, made when missing; anything that cannot be
// a folder ends the run.
function prepareFolder(outDir) {
  if (outDir === "") fail('the output folder "" is no folder name; give "." for the current one');
  let st = null;
  try {
    st = fs.lstatSync(outDir);
  } catch (e) {
    if (e.code !== "ENOENT") fail(`cannot use the output folder ${shown(outDir)}: ${reason(e)}`);
  }
  if (st && st.isSymbolicLink()) {
    try {
      st = fs.statSync(outDir);
    } catch (e) {
      fail(`the output folder ${shown(outDir)} is a link to nothing usable: ${reason(e)}`);
    }
  }
  if (st && !st.isDirectory()) fail(`the output folder ${shown(outDir)} is not a folder`);
  if (!st) {
    try {
      fs.mkdirSync(outDir, { recursive: true });
    } catch (e) {
      fail(`cannot make the output folder ${shown(outDir)}: ${reason(e)}`);
    }
  }
}

// Refuses, before anything is written, an output name that is the same
// file as an input (itself, by a link or a hard link) or is a folder.
function checkOutputs(outDir, inputs) {
  const ids = [];
  for (const file of inputs) {
    const st = fs.statSync(file);
    ids.push({ file, dev: st.dev, ino: st.ino });
  }
  for (const name of OUTPUTS) {
    const target = path.join(outDir, name);
    let st;
    try {
      st = fs.statSync(target);
    } catch {
      continue;  // missing, or a link to nothing: replaced by the new file
    }
    const same = ids.find((id) => id.dev === st.dev && id.ino === st.ino);
    if (same) {
      fail(`${shown(target)} is the same file as the input ${shown(same.file)}; ` +
           "give another output folder");
    }
    if (st.isDirectory() && !fs.lstatSync(target).isSymbolicLink()) {
      fail(`cannot write ${shown(target)}: ${REASONS.EISDIR}`);
    }
  }
}

// Writes the four files: each to a temporary name in OUTDIR, every write
// checked, and all renamed over their names only when all are complete. A
// link at a name is replaced, not written through. A failure removes the
// temporary files, so the older set stays whole, and ends the run.
function writeOutputs(outDir, texts) {
  const temps = [];
  const cleanUp = () => {
    for (const t of temps) {
      try { fs.unlinkSync(t); } catch { /* already gone */ }
    }
  };
  for (const name of OUTPUTS) {
    const target = path.join(outDir, name);
    let temp = null;
    let fd = null;
    try {
      for (let attempt = 0; fd === null; ++attempt) {
        temp = path.join(outDir, `.${name}.${process.pid}.${attempt}`);
        try {
          fd = fs.openSync(temp, "wx", 0o666);
        } catch (e) {
          if (e.code !== "EEXIST" || attempt > 100) throw e;
        }
      }
      temps.push(temp);
      fs.writeFileSync(fd, texts[name]);
      fs.fsyncSync(fd);
      const closing = fd;
      fd = null;
      fs.closeSync(closing);
    } catch (e) {
      if (fd !== null) {
        try { fs.closeSync(fd); } catch { /* the write's error is the one told */ }
      }
      cleanUp();
      fail(`cannot write ${shown(target)}: ${reason(e)}; the older files are left as they were`);
    }
  }
  OUTPUTS.forEach((name, i) => {
    try {
      fs.renameSync(temps[i], path.join(outDir, name));
    } catch (e) {
      cleanUp();
      fail(`cannot write ${shown(path.join(outDir, name))}: ${reason(e)}` +
           (i > 0 ? `; ${OUTPUTS.slice(0, i).join(", ")} are new already` : ""));
    }
  });
}

// TEXT quoted for a POSIX shell: in single quotes, each single quote
// written as '\''; control characters dropped.
function shellQuote(text) {
  return `'${text.replace(/[\u0000-\u001f\u007f-\u009f]/g, "").replace(/'/g, "'\\''")}'`;
}

// ---- The run ---------------------------------------------------------------

// Prints the names of the outline file's regions, sorted as compared, one
// a line.
function listRegions(outlineFile) {
  const names = new Set();
  for (const r of loadOutline(outlineFile)) if (r.name !== null) names.add(r.name);
  const sorted = [...names].sort((a, b) => comparable(a).localeCompare(comparable(b)));
  process.stdout.write(sorted.map((n) => `${shown(n)}\n`).join(""));
}

// The pieces to map, with a note of those left out: the pieces within
// PIECE_KEEP_KM of a station, or all of them.
function choosePieces(pieces, stations, all) {
  if (all) return { kept: pieces, note: null };
  const kept = [];
  const left = [];
  for (const piece of pieces) {
    const d = nearestStation(piece, stations);
    (d <= PIECE_KEEP_KM ? kept : left).push({ piece, d });
  }
  if (left.length === 0) return { kept: kept.map((k) => k.piece), note: null };
  let largest = left[0];
  let nearest = Infinity;
  for (const l of left) {
    if (l.piece.radius > largest.piece.radius) largest = l;
    nearest = Math.min(nearest, l.d);
  }
  const p = largest.piece;
  const where = `the piece around (${((p.south + p.north) / 2).toFixed(2)}, ` +
                `${(((p.west + p.east) / 2 + 540) % 360 - 180).toFixed(2)})`;
  const more = left.length - 1;
  const note = `left out: ${where}` +
    (more > 0 ? ` and ${more} more piece${more === 1 ? "" : "s"}` : "") +
    `, ${Math.floor(nearest)} km and more from every station; --all-pieces keeps them`;
  return { kept: kept.map((k) => k.piece), note };
}

// Ends the run when a station lies neither inside a piece nor within the
// coast allowance of one, naming the region it lies in where the outline
// file has one.
function checkStationsInside(stations, pieces, regions, wrap, regionText) {
  for (const s of stations) {
    let nearest = Infinity;
    for (const piece of pieces) {
      nearest = Math.min(nearest, stationToPiece(piece, s, COAST_ALLOWANCE_KM));
      if (nearest <= COAST_ALLOWANCE_KM) break;
    }
    if (nearest <= COAST_ALLOWANCE_KM) continue;
    let exact = Infinity;
    for (const piece of pieces) exact = Math.min(exact, stationToPiece(piece, s));
    const home = homeRegion(regions, s, wrap);
    fail(`${s.where}: ${s.name} (${s.lat.toFixed(2)}, ${s.lon.toFixed(2)}) lies ` +
         (home ? `in ${shown(home.name)}, ` : "") +
         `${Math.round(exact)} km from ${regionText}; a station must lie inside it ` +
         `or within ${COAST_ALLOWANCE_KM} km of its coast`);
  }
}

// The region of the outline file that holds station S, or failing that
// the nearest one within the coast allowance; null where there is none.
function homeRegion(regions, s, wrap) {
  let best = null;
  let nearest = COAST_ALLOWANCE_KM;
  for (const r of regions) {
    if (r.name === null) continue;
    for (const polygon of r.polygons) {
      const d = stationToPiece(makePiece(polygon, 0, wrap), s, nearest);
      if (d === 0) return r;
      if (d < nearest) [best, nearest] = [r, d];
    }
  }
  return best;
}

// The run: the stations, the outline, the pieces and the projection, then
// the four files and the report on standard output.
async function main() {
  const options = parseArguments(process.argv.slice(2));
  const outlineFile = options.outline ?? resolvePackage(DEFAULT_OUTLINE);
  if (!outlineFile) missingPackage("world-atlas");
  if (options.list) return listRegions(outlineFile);
  const [regionArg, stationsFile, outDir = "."] = options.positional;

  const stations = readStations(stationsFile);
  const data = stations.filter((s) => s.role === "data");
  const check = stations.filter((s) => s.role === "check");
  if (data.length === 0) {
    fail(`${shown(stationsFile)} has no data station; varmik needs at least one`);
  }
  const dataLines = new Map(data.map((s) => [s.name, s]));
  const both = check.find((s) => dataLines.has(s.name));
  if (both) {
    fail(`${shown(stationsFile)}, lines ${dataLines.get(both.name).line} and ${both.line}: ` +
         `${both.name} is both a data and a check station`);
  }

  const regions = loadOutline(outlineFile);
  const region = findRegion(regions, regionArg, outlineFile);
  const second = options.second ? findRegion(regions, options.second, outlineFile) : null;
  const allPolygons = [...region.polygons, ...(second?.polygons ?? [])];
  if (allPolygons.length === 0) {
    fail(`${shown(region.name)} has no outline in ${shown(outlineFile)}`);
  }
  const wrap = longitudeWrap(allPolygons);
  const pieces = [
    ...region.polygons.map((p) => makePiece(p, 0, wrap)),
    ...(second?.polygons ?? []).map((p) => makePiece(p, 1, wrap)),
  ];
  for (const s of stations) {
    s.wlon = wrap(s.lon);
    s.vector = unit(s.lon, s.lat);
  }
  const regionText = second ? `the outlines of ${shown(region.name)} and ${shown(second.name)}`
                            : `${shown(region.name)}'s outline`;
  checkStationsInside(stations, pieces, regions, wrap, regionText);
  const { kept, note } = choosePieces(pieces, stations, options.allPieces);

  const bounds = { west: Infinity, east: -Infinity, south: Infinity, north: -Infinity };
  for (const p of kept) {
    bounds.west = Math.min(bounds.west, p.west); bounds.east = Math.max(bounds.east, p.east);
    bounds.south = Math.min(bounds.south, p.south); bounds.north = Math.max(bounds.north, p.north);
  }
  // Pieces all west of the date line when counted on past 180 (Alaska
  // left out of the United States) are stated in ordinary longitudes.
  if (bounds.west >= 180) {
    bounds.west -= 360;
    bounds.east -= 360;
  }
  const d3 = await loadD3Geo();
  const projection = fitProjection(d3, kept, stations, bounds, region.name);

  let mainland;
  let islands;
  if (second) {
    mainland = kept.filter((p) => p.owner === 0).flatMap((p) => p.rings);
    islands = kept.filter((p) => p.owner === 1).flatMap((p) => p.rings);
  } else {
    const area = (piece) => {
      const q = piece.rings[0].map(([lon, lat]) => projection.project(lon, lat));
      let sum = 0;
      for (let i = 0; i + 1 < q.length; ++i) sum += q[i][0] * q[i + 1][1] - q[i + 1][0] * q[i][1];
      return Math.abs(sum);
    };
    let largest = 0;
    const areas = kept.map(area);
    areas.forEach((a, i) => { if (a > areas[largest]) largest = i; });
    mainland = kept[largest].rings;
    islands = kept.filter((_, i) => i !== largest).flatMap((p) => p.rings);
  }

  prepareFolder(outDir);
  checkOutputs(outDir, [stationsFile, outlineFile]);
  writeOutputs(outDir, {
    "initdata.dat": cityFile(data, projection),
    "resdata.dat": cityFile(check, projection),
    "bordfin.dat": borderFile(mainland, projection),
    "bordala.dat": borderFile(islands, projection),
  });

  const span = (lo, hi) => `${lo.toFixed(2)}..${hi.toFixed(2)}`;
  const out = [
    `${shown(region.name)}: ${kept.length} of ${pieces.length} pieces, ` +
    `lat ${span(bounds.south, bounds.north)}, lon ${span(bounds.west, bounds.east)}`,
  ];
  if (note) out.push(note);
  out.push(`projection: ${projection.text}`);
  out.push(`scale: ${projection.kmPerUnit} km per map unit`);
  out.push(`initdata.dat: ${data.length} data stations`);
  out.push(`resdata.dat: ${check.length} check stations`);
  out.push(`bordfin.dat: ${mainland.length} rings${mapBounds(mainland, projection)}`);
  out.push(`bordala.dat: ${islands.length} rings${mapBounds(islands, projection)}`);
  const folder = outDir.startsWith("-") ? `./${outDir}` : outDir;
  const cd = outDir === "." ? "" : `cd ${shellQuote(folder)} && `;
  out.push(`draw the map: ${cd}varmik --picture map.png --title ${shellQuote(region.name)} ` +
           `--km-per-unit ${projection.kmPerUnit}`);
  process.stdout.write(out.map((l) => `${l}\n`).join(""));
}

await main();
