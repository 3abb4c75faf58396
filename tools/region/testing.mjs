// What the region tool's tests share: scratch folders, removed when the
// test process ends, and the npm packages' presence.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { resolvePackage } from "./packages.mjs";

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
