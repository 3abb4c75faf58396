// What the region tool's tests share: scratch folders, removed when the
// test process ends, the npm packages' presence, and made-up pieces and
// stations.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { resolvePackage } from "./packages.mjs";
import { makePiece } from "./pieces.mjs";
import { unit } from "./sphere.mjs";

const scratchDirs = [];
process.on("exit", () => {
  for (const dir of scratchDirs) fs.rmSync(dir, { recursive: true, force: true });
});

// A new empty folder under the system's temporary folder, removed at exit.
export function scratchDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "region-test-"));
  scratchDirs.push(dir);
  return dir;
}

// A skip reason when the npm packages every run loads are missing, else false.
export const noPackages = resolvePackage("d3-geo") && resolvePackage("topojson-client") ? false
  : "the npm packages d3-geo and topojson-client are not installed (scripts/deps.sh)";

// rectangle(west, south, east, north): a lon-lat rectangle as a piece, its
// edges sampled every degree.
export function rectangle(west, south, east, north) {
  const ring = [];
  for (let lon = west; lon < east; ++lon) ring.push([lon, south]);
  for (let lat = south; lat < north; ++lat) ring.push([east, lat]);
  for (let lon = east; lon > west; --lon) ring.push([lon, north]);
  for (let lat = north; lat > south; --lat) ring.push([west, lat]);
  ring.push([west, south]);
  return makePiece([ring], 0, (lon) => lon);
}

// station(lon, lat): a station as the pieces and the projection take it.
export const station = (lon, lat) => ({ lon, lat, wlon: lon, vector: unit(lon, lat) });
