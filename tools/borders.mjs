#!/usr/bin/env node
// Writes the border files bordfin.dat (mainland Finland) and bordala.dat
// (the Aland islands) from a TopoJSON country file such as world-atlas's
// countries-50m.json (Natural Earth outlines).
//
// Usage: node tools/borders.mjs COUNTRIES.json [OUTDIR]
//   OUTDIR defaults to examples/finland beside this script.
//
// Output is gnuplot line data: one "x y" line per vertex, one empty line
// after each ring, in the same map coordinates as tools/make_cities.py:
//   x = (lon - 19.3) * cos(65 deg) * 111.32 / 72
//   y = (lat - 59.75) * 111.32 / 72
//
// topojson-client is looked up from the input file's folder first (so a
// file inside an npm scratch folder finds the package installed there),
// then from the current folder, then from this script's folder.

import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const LON0 = 19.3;
const LAT0 = 59.75;
const KM_PER_DEGREE = 111.32;
const KM_PER_UNIT = 72;
const COS_REF = Math.cos((65 * Math.PI) / 180);

// Where the Aland islands lie when the file folds them into Finland.
const ALAND_MAX_LON = 21.5;
const ALAND_MAX_LAT = 60.6;

function loadTopojson(inputFile) {
  const scriptDir = path.dirname(fileURLToPath(import.meta.url));
  const bases = [path.dirname(path.resolve(inputFile)), process.cwd(), scriptDir];
  for (const base of bases) {
    try {
      return createRequire(path.join(base, "noop.js"))("topojson-client");
    } catch {
      // try the next folder
    }
  }
  console.error("borders.mjs: cannot find the npm package topojson-client");
  process.exit(1);
}

function project([lon, lat]) {
  return [
    ((lon - LON0) * COS_REF * KM_PER_DEGREE) / KM_PER_UNIT,
    ((lat - LAT0) * KM_PER_DEGREE) / KM_PER_UNIT,
  ];
}

// All rings (outer and holes) of a Polygon or MultiPolygon geometry,
// as lists of [lon, lat].
function ringsOf(geometry) {
  if (geometry === null) return [];
  if (geometry.type === "Polygon") return geometry.coordinates;
  if (geometry.type === "MultiPolygon") return geometry.coordinates.flat();
  return [];
}

function isAlandRing(ring) {
  return ring.every(([lon, lat]) => lon < ALAND_MAX_LON && lat < ALAND_MAX_LAT);
}

function format(rings) {
  let text = "";
  for (const ring of rings) {
    for (const point of ring) {
      const [x, y] = project(point);
      text += `${x.toFixed(3)} ${y.toFixed(3)}\n`;
    }
    text += "\n";
  }
  return text;
}

function bounds(rings) {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const ring of rings) {
    for (const point of ring) {
      const [x, y] = project(point);
      x0 = Math.min(x0, x); y0 = Math.min(y0, y);
      x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
  }
  return `x ${x0.toFixed(2)}..${x1.toFixed(2)}, y ${y0.toFixed(2)}..${y1.toFixed(2)}`;
}

function main() {
  const [inputFile, outArg] = process.argv.slice(2);
  if (!inputFile) {
    console.error("usage: node tools/borders.mjs COUNTRIES.json [OUTDIR]");
    process.exit(2);
  }
  const scriptDir = path.dirname(fileURLToPath(import.meta.url));
  const outDir = outArg ?? path.join(scriptDir, "..", "examples", "finland");

  const topojson = loadTopojson(inputFile);
  const topology = JSON.parse(fs.readFileSync(inputFile, "utf8"));
  const objectName = topology.objects.countries ? "countries" : Object.keys(topology.objects)[0];
  const countries = topojson.feature(topology, topology.objects[objectName]).features;

  const named = (re) => countries.filter((f) => re.test(f.properties?.name ?? ""));
  const finland = named(/^Finland$/);
  if (finland.length !== 1) {
    console.error(`borders.mjs: expected one feature named Finland, found ${finland.length}`);
    process.exit(1);
  }
  const finlandRings = ringsOf(finland[0].geometry);
  const alandFeatures = named(/^(Aland|Åland)( Islands)?$/);

  let mainland;
  let aland;
  if (alandFeatures.length > 0) {
    aland = alandFeatures.flatMap((f) => ringsOf(f.geometry));
    mainland = finlandRings;
  } else {
    aland = finlandRings.filter(isAlandRing);
    mainland = finlandRings.filter((r) => !isAlandRing(r));
  }

  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, "bordfin.dat"), format(mainland));
  fs.writeFileSync(path.join(outDir, "bordala.dat"), format(aland));
  console.log(`bordfin.dat: ${mainland.length} rings, ${bounds(mainland)}`);
  console.log(`bordala.dat: ${aland.length} rings, ${bounds(aland)}`);
}

main();
