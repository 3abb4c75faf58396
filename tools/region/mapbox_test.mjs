// The tool's map box, grid step and name length are varmik's: read from
// the C++ header that defines them.

import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { MAX_NAME_BYTES } from "./csv.mjs";
import { BOX, GRID_STEP } from "./mapbox.mjs";

const temperature = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..",
                              "temperature");

// The value of each `constexpr TYPE NAME = VALUE;` in TEXT, by name.
function constants(text) {
  const found = {};
  for (const m of text.matchAll(/^constexpr (?:double|int) (k\w+) = ([-+0-9.eE]+);/gm)) {
    found[m[1]] = Number(m[2]);
  }
  return found;
}

test("the map box, the grid step and the name record agree with varmik's", () => {
  // mapbox.h holds them all; before it, warnings.h held the box alone.
  const mapbox = path.join(temperature, "mapbox.h");
  const header = fs.existsSync(mapbox) ? mapbox : path.join(temperature, "warnings.h");
  const c = constants(fs.readFileSync(header, "utf8"));
  assert.deepEqual({ x0: c.kMapXMin, x1: c.kMapXMax, y0: c.kMapYMin, y1: c.kMapYMax }, BOX,
                   header);
  if (header === mapbox) {
    assert.equal(c.kMapGridStep, GRID_STEP, header);
    assert.equal(c.kNameRecordSize - 1, MAX_NAME_BYTES, header);
  }
});
