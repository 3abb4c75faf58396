// Where the region tool finds its npm packages, for the tool and its tests
// alike.

import { createRequire } from "node:module";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { fail } from "./messages.mjs";

// The npm packages the tool loads, as installed beside it or by scripts/deps.sh.
export const D3_GEO = "d3-geo";
export const TOPOJSON = "topojson-client";
export const DEFAULT_OUTLINE = "world-atlas/countries-50m.json";

// The folder of the tool's entry point: the one above this module's folder.
const TOOL_DIR = path.dirname(path.dirname(fs.realpathSync(fileURLToPath(import.meta.url))));

// The folders a package is looked up in, first to last: node_modules beside
// the tool's entry point (the installed tool), the cache scripts/deps.sh
// installs into (NMS_NPM_CACHE, else numsuite-npm in the user's cache
// folder), then node's own lookup from the current folder and from the
// folder above the tool's.
export function packageBases() {
  const cache = process.env.NMS_NPM_CACHE ||
    path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), ".cache"), "numsuite-npm");
  return [TOOL_DIR, cache, process.cwd(), path.dirname(TOOL_DIR)];
}

// The path of SPECIFIER (a package, or a file in one such as
// "world-atlas/countries-50m.json") from the first of packageBases() that
// has it, or null where none has.
export function resolvePackage(specifier) {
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
// install it: throws a RegionError.
export function missingPackage(name) {
  fail(`cannot find the npm package ${name}; install the tool with its packages ` +
       `(cmake --install, or the Debian package), or run scripts/deps.sh's ` +
       `nms_ensure_npm_packages, or npm install ${name} where node finds packages`);
}

// The d3-geo module; throws missingPackage's error without it.
export async function loadD3Geo() {
  const file = resolvePackage(D3_GEO);
  if (!file) missingPackage(D3_GEO);
  return import(pathToFileURL(file).href);
}

// The topojson-client module; throws missingPackage's error without it.
export function loadTopojson() {
  const file = resolvePackage(TOPOJSON);
  if (!file) missingPackage(TOPOJSON);
  return createRequire(import.meta.url)(file);
}
