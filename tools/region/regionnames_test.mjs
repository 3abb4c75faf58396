// Finding a region by the name a user gives.

import { test } from "node:test";
import assert from "node:assert/strict";

import { RegionError } from "./messages.mjs";
import { findRegion } from "./regionnames.mjs";

const REGIONS = [
  { name: "Åland", object: "countries", polygons: [["a"]] },
  { name: "United States of America", object: "countries", polygons: [["us"]] },
  { name: "Georgia", object: "countries", polygons: [["ge"]] },
  { name: "Georgia", object: "states", polygons: [["ga"]] },
  { name: "Texas", object: "states", polygons: [["tx"]] },
  { name: "Utah", object: "states", polygons: [["ut"]] },
  { name: "Georgia", object: "counties", polygons: [["c1"]] },
  { name: "Georgia", object: "counties", polygons: [["c2"]] },
  { name: "Other", object: "counties", polygons: [["o"]] },
];

test("names match without case or accents, by other names, in the coarsest division", () => {
  const cases = [
    // [name given, name found, its polygons]
    ["aland", "Åland", [["a"]]],
    ["  ÅLAND ", "Åland", [["a"]]],
    ["U.S.A.", "United States of America", [["us"]]],
    // Three objects hold Georgia: the one of fewest regions is taken.
    ["georgia", "Georgia", [["ge"]]],
  ];
  for (const [given, name, polygons] of cases) {
    assert.deepEqual(findRegion(REGIONS, given, "f.json"), { name, polygons }, given);
  }
});

test("a name not found ends the run with the nearest names", () => {
  const cases = [
    ["Texsa", 'no region named "Texsa" in f.json (did you mean "Texas"?); '],
    ["Nowhere", 'no region named "Nowhere" in f.json; '],
    ["Georgai\x07", 'no region named "Georgai\\x07" in f.json (did you mean "Georgia"?); '],
    // Names that are keys of every object are names like any other.
    ["__proto__", 'no region named "__proto__" in f.json; '],
    ["constructor", 'no region named "constructor" in f.json; '],
    ["toString", 'no region named "toString" in f.json; '],
    ["hasOwnProperty", 'no region named "hasOwnProperty" in f.json; '],
  ];
  for (const [given, start] of cases) {
    assert.throws(() => findRegion(REGIONS, given, "f.json"),
      (e) => e instanceof RegionError && e.message.startsWith(start) &&
             e.message.endsWith(" --list prints the names"), given);
  }
});
